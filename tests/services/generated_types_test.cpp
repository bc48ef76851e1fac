#include "services/gen/dominio_enumeradores.h"
#include "services/gen/embarcador_enumeradores.h"
#include "services/gen/sgt_web_service.h"

#include "platform/soap/xml_reader.h"
#include "platform/soap/xml_writer.h"

#include <gtest/gtest.h>

using namespace vorna::soap;
using namespace vorna::services;

namespace {

QByteArray body(const TRemotable& obj, Encoding enc = Encoding::Utf8)
{
    const QByteArray xml = WriteDocument(obj, enc);
    return xml.mid(xml.indexOf("?>") + 2);
}

const QByteArray kSgt = "http://schemas.datacontract.org/2004/07/SGT.WebService";

TEST(GeneratedTypes, FreshResultWrapperHasNoChildren)
{
    SGT_WebService::RetornoOfboolean r;
    EXPECT_EQ(body(r), "<q1:RetornoOfboolean xmlns:q1=\"" + kSgt + "\"/>");
    EXPECT_FALSE(r.Status_Specified());
    EXPECT_FALSE(r.Objeto_Specified());
}

TEST(GeneratedTypes, SettersMarkMembersSpecified)
{
    SGT_WebService::RetornoOfStatusMDFeCgwIm_SdB r;
    r.setStatus(false);
    r.setObjeto(Dominio_Enumeradores::StatusMDFe::Todos);  // the first member
    EXPECT_TRUE(r.Status_Specified());
    EXPECT_EQ(body(r), "<q1:RetornoOfStatusMDFeCgwIm_SdB xmlns:q1=\"" + kSgt +
                           "\"><q1:Objeto>Todos</q1:Objeto><q1:Status>false</q1:Status>"
                           "</q1:RetornoOfStatusMDFeCgwIm_SdB>");
}

TEST(GeneratedTypes, NestedPageInsideAResult)
{
    SGT_WebService::RetornoOfPaginacaoOfint51p1vPsU r;
    auto page = std::make_unique<SGT_WebService::PaginacaoOfint>();
    auto items = std::make_unique<TArray<qint32>>();
    items->append(10);
    items->append(-3);
    page->setItens(std::move(items));
    page->setNumeroTotalDeRegistro(2);
    r.setObjeto(std::move(page));
    r.setMensagem(QStringLiteral("Consulta concluída"));
    r.setStatus(true);
    const QByteArray expected =
        "<q1:RetornoOfPaginacaoOfint51p1vPsU xmlns:q1=\"" + kSgt +
        "\"><q1:Mensagem>Consulta concluída</q1:Mensagem><q1:Objeto><q1:Itens "
        "xmlns:q2=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\"><q2:int>10</q2:int>"
        "<q2:int>-3</q2:int></q1:Itens><q1:NumeroTotalDeRegistro>2</q1:NumeroTotalDeRegistro></q1:Objeto>"
        "<q1:Status>true</q1:Status></q1:RetornoOfPaginacaoOfint51p1vPsU>";
    EXPECT_EQ(body(r), expected);

    const auto back = ReadDocument(WriteDocument(r), SGT_WebService::RetornoOfPaginacaoOfint51p1vPsU::staticInfo());
    const auto& typed = static_cast<const SGT_WebService::RetornoOfPaginacaoOfint51p1vPsU&>(*back);
    ASSERT_NE(typed.Objeto(), nullptr);
    ASSERT_NE(typed.Objeto()->Itens(), nullptr);
    EXPECT_EQ(typed.Objeto()->Itens()->at(1), -3);
    EXPECT_EQ(typed.Mensagem(), QStringLiteral("Consulta concluída"));
    EXPECT_FALSE(typed.CodigoMensagem_Specified());

    r.setObjeto(nullptr);  // opt,nil record set to no object
    EXPECT_TRUE(body(r).contains("<q1:Objeto xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\" i:nil=\"true\"/>"));
}

// A record of this test with one member of the generated enumeration, to see
// the member name with its cedilla travel in both message encodings.
const MemberInfo kContaMembers[] = {
    {"Tipo", TypeRef{Kind::Enum, &Embarcador_Enumeradores::meta::TipoContaBanco}, Occurs::Opt},
};
const ClassInfo kConta{"urn:test", "Conta", "test::Conta", kContaMembers, 1,
                       [] { return new TRemotable(kConta); }};

TEST(GeneratedTypes, PoupancaRoundTripsInUtf8AndLatin1)
{
    struct Case {
        Encoding enc;
        QByteArray bytes;
    } cases[] = {{Encoding::Utf8, "Poupan\xc3\xa7" "a"}, {Encoding::Latin1, "Poupan\xe7" "a"}};
    for (const Case& c : cases) {
        std::unique_ptr<TRemotable> conta(kConta.create());
        conta->slot(0).v.i = int(Embarcador_Enumeradores::TipoContaBanco::Poupança);
        conta->markSpecified(0);
        const QByteArray xml = WriteDocument(*conta, c.enc);
        EXPECT_TRUE(xml.contains("<q1:Tipo>" + c.bytes + "</q1:Tipo>")) << xml.constData();
        ReadReport report;
        const auto back = ReadDocument(xml, kConta, {}, &report);
        EXPECT_TRUE(back->IsSpecified(0));
        EXPECT_EQ(back->slot(0).v.i, 2);
        EXPECT_TRUE(report.warnings.isEmpty());
    }
}

} // namespace
