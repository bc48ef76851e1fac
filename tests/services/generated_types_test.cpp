/*
 * Checks the generated SOAP record, result-wrapper and enumeration types against the XML the
 * writer produces and the values the reader returns. The cases cover fresh objects, setters that
 * mark members specified, nested records and lists, nil records, required members, member order,
 * and a record carried from one service contract to another through JSON, response building and
 * request building. Most tests compare the output of the local body helper with exact text, so
 * prefixes, namespace bindings and child order are all part of what is checked.
 */
#include "services/gen/dominio_enumeradores.h"
#include "services/gen/dominio_objetos_de_valor.h"
#include "services/gen/embarcador_cte.h"
#include "services/gen/embarcador_enumeradores.h"
#include "services/gen/embarcador_frete.h"
#include "services/gen/embarcador_pessoas.h"
#include "services/gen/sgt_web_service.h"
#include "services/gen/web_service_carga.h"
#include "services/gen/web_service_cte.h"
#include "services/registration.h"
#include "services/request_params.h"

#include "platform/soap/invoke_registry.h"
#include "platform/soap/soap_error.h"
#include "platform/soap/soap_message.h"
#include "platform/soap/xml_reader.h"
#include "platform/soap/xml_writer.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace vorna::soap;
using namespace vorna::services;

namespace {

// Returns what follows the closing ?> of the XML declaration, so the comparisons start at the root
// element.
QByteArray body(const TRemotable& obj, Encoding enc = Encoding::Utf8)
{
    const QByteArray xml = WriteDocument(obj, enc);
    return xml.mid(xml.indexOf("?>") + 2);
}

// The data-contract namespace of the result wrappers, which the writer binds to the prefix q1 on
// the root.
const QByteArray kSgt = "http://schemas.datacontract.org/2004/07/SGT.WebService";

TEST(GeneratedTypes, FreshResultWrapperHasNoChildren)
{
    SGT_WebService::RetornoOfboolean r;
    // A fresh wrapper writes only a self-closing root element with its namespace binding.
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
    // Status is set before Objeto, yet Objeto is written first, so child order follows the member
    // table and not the order of the setter calls.
    EXPECT_EQ(body(r), "<q1:RetornoOfStatusMDFeCgwIm_SdB xmlns:q1=\"" + kSgt +
                           "\"><q1:Objeto>Todos</q1:Objeto><q1:Status>false</q1:Status>"
                           "</q1:RetornoOfStatusMDFeCgwIm_SdB>");
}

TEST(GeneratedTypes, NestedPageInsideAResult)
{
    SGT_WebService::RetornoOfPaginacaoOfint51p1vPsU r;
    auto page = std::make_unique<SGT_WebService::PaginacaoOfint>();
    // The list of ints is written in the serialization arrays namespace under its own prefix q2,
    // with int as the item element name.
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

    // Reads the full document back. ReadDocument returns a base-type owner, so the next line casts
    // it to the concrete wrapper.
    const auto back = ReadDocument(WriteDocument(r), SGT_WebService::RetornoOfPaginacaoOfint51p1vPsU::staticInfo());
    const auto& typed = static_cast<const SGT_WebService::RetornoOfPaginacaoOfint51p1vPsU&>(*back);
    ASSERT_NE(typed.Objeto(), nullptr);
    ASSERT_NE(typed.Objeto()->Itens(), nullptr);
    EXPECT_EQ(typed.Objeto()->Itens()->at(1), -3);
    EXPECT_EQ(typed.Mensagem(), QStringLiteral("Consulta concluída"));
    // CodigoMensagem was never set, so it is still unspecified after the round trip.
    EXPECT_FALSE(typed.CodigoMensagem_Specified());

    r.setObjeto(nullptr);  // opt,nil record set to no object
    // A null object on this optional, nillable member is written as an explicit nil element rather
    // than left out.
    EXPECT_TRUE(body(r).contains("<q1:Objeto xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\" i:nil=\"true\"/>"));
}

// A record of this test with one member of the generated enumeration, to see
// the member name with its cedilla travel in both message encodings.
const MemberInfo kContaMembers[] = {
    {"Tipo", TypeRef{Kind::Enum, &Embarcador_Enumeradores::meta::TipoContaBanco}, Occurs::Opt},
};
// A hand-built class table with one optional enumeration member in the namespace urn:test. Its
// factory makes a plain TRemotable driven by this table, so no generated class is needed.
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
        // Stores the ordinal straight into the slot and marks it specified, so the writer emits
        // the member.
        conta->slot(0).v.i = int(Embarcador_Enumeradores::TipoContaBanco::Poupança);
        conta->markSpecified(0);
        const QByteArray xml = WriteDocument(*conta, c.enc);
        EXPECT_TRUE(xml.contains("<q1:Tipo>" + c.bytes + "</q1:Tipo>")) << xml.constData();
        ReadReport report;
        const auto back = ReadDocument(xml, kConta, {}, &report);
        EXPECT_TRUE(back->IsSpecified(0));
        // Ordinal 2 is the Poupança member of TipoContaBanco, which the registration test also
        // checks.
        EXPECT_EQ(back->slot(0).v.i, 2);
        // No warnings means the name read back matched a member exactly in both encodings.
        EXPECT_TRUE(report.warnings.isEmpty());
    }
}

// The tail of a nil element, binding the schema-instance prefix locally. It is appended after
// "<q1:Name ".
const QByteArray kXsiNil = "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\" i:nil=\"true\"/>";

// Every member of the booking family is required: a fresh Booking writes all
// eight members, in the order of its table, the three records nil.
TEST(GeneratedTypes, FreshBookingWritesAllMembers)
{
    WebService_Carga::Booking b;
    // Unset required strings still appear as empty elements and the two numeric members as 0, so
    // nothing is dropped.
    const QByteArray expected = "<q1:Booking xmlns:q1=\"http://schemas.datacontract.org/2004/07/Dominio.ObjetosDeValor."
                                "WebService.Carga\"><q1:ProtocolReferenceIntegration/><q1:ClientReference/>"
                                "<q1:Reference/><q1:ModeOfTransport>0</q1:ModeOfTransport>"
                                "<q1:TypeOfTransport>0</q1:TypeOfTransport><q1:Status " + kXsiNil +
                                "<q1:Portage " + kXsiNil + "<q1:Container " + kXsiNil + "</q1:Booking>";
    EXPECT_EQ(body(b), expected);
}

// A required date-time must hold a value when its record is written.
TEST(GeneratedTypes, BookingDateTimesAreRequired)
{
    WebService_Carga::Booking b;
    auto container = std::make_unique<WebService_Carga::BookingContainer>();
    // The details record is present but none of its required date-times holds a value.
    container->setContainerDetails(std::make_unique<WebService_Carga::BookingContainerDetails>());
    b.setContainer(std::move(container));
    try {
        // Writing has to throw ESoapError. If it returns instead, ADD_FAILURE records the failure.
        WriteDocument(b);
        ADD_FAILURE() << "a required date-time without a value was written";
    } catch (const ESoapError& e) {
        // The error names EmptyGate, which is the first required date-time in member order.
        EXPECT_EQ(e.message(), QStringLiteral("Element EmptyGate requires a value"));
    }
    // The container stays owned by b. This pointer only lets the test fill in the details
    // afterwards.
    auto* details = b.Container()->ContainerDetails();
    details->setEmptyGate(std::make_unique<TXSDateTime>(QDateTime(QDate(2024, 5, 2), QTime(8, 30))));
    details->setContainerAtCY(std::make_unique<TXSDateTime>(QDateTime(QDate(2024, 5, 3), QTime(9, 0))));
    details->setEmptyGateInDestination(std::make_unique<TXSDateTime>(QDateTime(QDate(2024, 6, 1), QTime(17, 0))));
    details->setContainerNumber(QStringLiteral("MSKU1234565"));
    const QByteArray xml = body(b);
    // TerminalName was never set but is written as an empty element between the two date-times,
    // which are written without a time-zone offset.
    EXPECT_TRUE(xml.contains("<q1:ContainerDetails><q1:EmptyGate>2024-05-02T08:30:00</q1:EmptyGate><q1:TerminalName/>"
                             "<q1:ContainerAtCY>2024-05-03T09:00:00</q1:ContainerAtCY>"
                             "<q1:ContainerNumber>MSKU1234565</q1:ContainerNumber>"))
        << xml.constData();
}

// Cliente.Cidades is a list of anyType: each item is an anyType element in the
// arrays namespace carrying its own schema type, and reads back with it.
TEST(GeneratedTypes, ClienteCidadesCarryTheirOwnTypes)
{
    Dominio_ObjetosDeValor::Cliente c;
    auto cidades = std::make_unique<TArray<QVariant>>();
    cidades->append(QVariant(qint32(3550308)));
    cidades->append(QVariant(QStringLiteral("São Paulo")));
    cidades->append(QVariant(2.5));
    cidades->append(QVariant(true));
    // An invalid QVariant stands for an item with no value, and it is written as a nil element.
    cidades->append(QVariant());
    c.setCidades(std::move(cidades));
    const QByteArray xml = body(c);
    // Standing alone, each item binds the schema namespaces it uses; inside an
    // envelope they are bound once on the envelope.
    const QByteArray bind = "xmlns:d=\"http://www.w3.org/2001/XMLSchema\" "
                            "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"";
    // Each item declares its schema type in i:type, so the reader can rebuild the matching
    // QVariant type.
    EXPECT_TRUE(xml.contains("<q1:Cidades xmlns:q2=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\">"
                             "<q2:anyType " + bind + " i:type=\"d:int\">3550308</q2:anyType>"
                             "<q2:anyType " + bind + " i:type=\"d:string\">São Paulo</q2:anyType>"
                             "<q2:anyType " + bind + " i:type=\"d:double\">2.5</q2:anyType>"
                             "<q2:anyType " + bind + " i:type=\"d:boolean\">true</q2:anyType>"
                             "<q2:anyType " + kXsiNil + "</q1:Cidades>"))
        << xml.constData();

    const auto back = ReadDocument(WriteDocument(c), Dominio_ObjetosDeValor::Cliente::staticInfo());
    const auto* read = static_cast<const Dominio_ObjetosDeValor::Cliente*>(back.get());
    ASSERT_NE(read->Cidades(), nullptr);
    ASSERT_EQ(read->Cidades()->size(), 5);
    // The Qt type of each item is restored from its i:type attribute.
    EXPECT_EQ(read->Cidades()->at(0).typeId(), QMetaType::Int);
    EXPECT_EQ(read->Cidades()->at(0).toInt(), 3550308);
    EXPECT_EQ(read->Cidades()->at(1).typeId(), QMetaType::QString);
    EXPECT_EQ(read->Cidades()->at(2).typeId(), QMetaType::Double);
    EXPECT_EQ(read->Cidades()->at(3).typeId(), QMetaType::Bool);
    // The nil item reads back as an invalid QVariant.
    EXPECT_FALSE(read->Cidades()->at(4).isValid());
}

// Ordinal order puts every upper-case name before the lower-case ones.
TEST(GeneratedTypes, MemberOrderIsOrdinal)
{
    Embarcador_Frete::FreteRota rota;
    rota.settabelas(QVariant(QStringLiteral("T1")));
    rota.setsituacao(Embarcador_Enumeradores::SituacaoRetornoFreteRota{});
    rota.setrotaSemFrete(QVariant(false));
    // Built from text, so the trailing zero of 12.30 survives into the output.
    rota.setValorPedagio(std::make_unique<TXSDecimal>(u"12.30"));
    rota.setCodigo(QStringLiteral("R7"));
    const QByteArray xml = body(rota);
    // The tags that end in a space belong to the QVariant members, whose elements carry
    // attributes.
    const QList<QByteArray> order = {"<q1:Codigo>", "<q1:ValorPedagio>12.30<", "<q1:rotaSemFrete ", "<q1:situacao>",
                                     "<q1:tabelas "};
    // Starting at -1 means the first tag only has to be found, and a missing tag gives -1, which
    // fails the comparison.
    qsizetype last = -1;
    for (const QByteArray& tag : order) {
        const qsizetype at = xml.indexOf(tag);
        EXPECT_GT(at, last) << tag.constData() << " in " << xml.constData();
        last = at;
    }

    Embarcador_CTe::CTe cte;
    cte.setChave(QStringLiteral("35190000000000000000000000000000000000000000"));
    cte.setCTeAnulacao(std::make_unique<Embarcador_CTe::CTeAnulacao>());
    const QByteArray doc = body(cte);
    // Ordinal comparison puts CTeAnulacao before Chave because the second letters compare as 'T'
    // (0x54) below 'h' (0x68).
    EXPECT_LT(doc.indexOf("<q1:CTeAnulacao"), doc.indexOf("<q1:Chave>")) << doc.constData();
}

// The same element, with its prefixes numbered in document order replaced.
QByteArray elementText(const QByteArray& xml, const char* name)
{
    // Matches the first opening tag of name under any qN prefix through the closing tag with the
    // same prefix, found by the \1 backreference. The greedy .* runs to the last such closing tag.
    const QRegularExpression re(QStringLiteral("<(q\\d+):%1[ >].*</\\1:%1>").arg(QLatin1StringView(name)));
    QString found = re.match(QString::fromUtf8(xml)).captured(0);
    // Every qN used as a prefix or in an xmlns:qN= binding becomes plain q, so documents that
    // number their prefixes differently compare equal.
    found.replace(QRegularExpression(QStringLiteral("\\bq\\d+(?=[:=])")), QStringLiteral("q"));
    // The outer element's own name becomes X, so elements named Remetente and Favorecido can be
    // compared. Without a match the result is empty.
    found.replace(QRegularExpression(QStringLiteral("(</?q:)%1\\b").arg(QLatin1StringView(name))), QStringLiteral("\\1X"));
    return found.toUtf8();
}

// A Pessoa received from the CT-e service and sent to the cargo integration
// service is one type, written identically.
TEST(GeneratedTypes, PessoaTravelsUnchangedBetweenServices)
{
    // Fills the registries so that the interface lookups below find ICTe and ICargas. The lookups
    // are dereferenced without a null check.
    vorna::services::RegisterAll();
    const InterfaceInfo& cte = *InvokeRegistry::instance().find(QStringLiteral("ICTe"));
    const InterfaceInfo& cargas = *InvokeRegistry::instance().find(QStringLiteral("ICargas"));

    // The CT-e service answers with an invoice whose payee is a Pessoa.
    const QJsonObject pessoa = QJsonDocument::fromJson(R"({
        "CPFCNPJ": "12345678000195", "RazaoSocial": "Frigorífico Vale & Cia", "Cliente": true,
        "Endereco": {"Bairro": "Centro", "CEP": "01001000", "Numero": "100"},
        "GrupoPessoa": null, "RaioEmMetros": 0, "IndicadorIE": "ContribuinteICMS"})").object();
    Slot answer;
    // Builds the answer slot from JSON according to the operation's result type, here a wrapper
    // whose Objeto holds a Favorecido.
    vorna::services::SlotFromJson(cte.operation(QStringLiteral("BuscarFaturasCTePorProtocolo"))->result.type,
                                  QJsonObject{{"Status", true}, {"Objeto", QJsonObject{{"Favorecido", pessoa}}}},
                                  answer, QStringLiteral("answer"));
    // Turns the answer into a SOAP response, and ReadResponse parses that response back into a
    // fresh slot, as a client would receive it.
    const QByteArray response = BuildResponse(cte, QStringLiteral("BuscarFaturasCTePorProtocolo"), answer);
    Slot received;
    ASSERT_TRUE(ReadResponse(response, cte, QStringLiteral("BuscarFaturasCTePorProtocolo"), received));

    // The payee is handed over to a load sent to the cargo service.
    auto* faturas = static_cast<SGT_WebService::RetornoOfFaturasCTepIzbOyUQ*>(received.obj.get())->Objeto();
    ASSERT_NE(faturas, nullptr);
    // The member is looked up by name in the record's table, not by a fixed index.
    Slot& favorecido = faturas->slot(faturas->memberIndex("Favorecido"));
    // Ownership moves out of the slot into payee, and then into the load, so the Pessoa object
    // that was read is the one sent.
    std::unique_ptr<Embarcador_Pessoas::Pessoa> payee(
        static_cast<Embarcador_Pessoas::Pessoa*>(static_cast<TRemotable*>(favorecido.obj.release())));
    ASSERT_NE(payee, nullptr);
    EXPECT_EQ(payee->RazaoSocial(), QStringLiteral("Frigorífico Vale & Cia"));
    auto carga = std::make_unique<WebService_Carga::CargaIntegracao>();
    carga->setRemetente(std::move(payee));
    // The operation takes a single argument, the load.
    std::vector<Slot> args(1);
    args[0].obj = std::move(carga);
    const QByteArray request = BuildRequest(cargas, QStringLiteral("AdicionarCarga"), args);

    const QByteArray sent = elementText(request, "Remetente");
    EXPECT_FALSE(sent.isEmpty()) << request.constData();
    EXPECT_TRUE(sent.contains("<q:RazaoSocial>Frigorífico Vale &amp; Cia</q:RazaoSocial>")) << sent.constData();
    // The null GrupoPessoa is written as nil. Inside the envelope its i prefix needs no local
    // binding.
    EXPECT_TRUE(sent.contains("<q:GrupoPessoa i:nil=\"true\"/>")) << sent.constData();
    // After prefix normalisation the sent element matches the received one exactly.
    EXPECT_EQ(sent, elementText(response, "Favorecido"));
}

} // namespace
