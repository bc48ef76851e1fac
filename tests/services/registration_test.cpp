#include "services/registration.h"

#include "platform/soap/invoke_registry.h"
#include "platform/soap/type_registry.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace vorna::soap;

namespace {

class Registration : public ::testing::Test {
protected:
    void SetUp() override { vorna::services::RegisterAll(); }
};

const EnumInfo* findEnum(const char* name)
{
    for (const EnumInfo* e : TypeRegistry::instance().enums())
        if (QString::fromUtf8(e->name) == QLatin1StringView(name))
            return e;
    return nullptr;
}

TEST_F(Registration, FiveInterfacesInLoadOrder)
{
    struct Expected {
        const char* name;
        const char* ns;
        const char* encoding;
        const char* action;
        unsigned options;
    } expected[] = {
        {"ATMWebSvrPortType", "urn:ATMWebSvr", "ISO-8859-1", "urn:ATMWebSvr#%operationName%", 0},
        {"ICTe", "http://tempuri.org/", "utf-8", "http://tempuri.org/ICTe/%operationName%", ioDocument},
        {"IMDFe", "http://tempuri.org/", "utf-8", "http://tempuri.org/IMDFe/%operationName%", ioDocument},
        {"INFe", "http://tempuri.org/", "utf-8", "http://tempuri.org/INFe/%operationName%", ioDocument},
        {"ICargas", "http://tempuri.org/", "utf-8", "http://tempuri.org/ICargas/%operationName%", ioDocument},
    };
    const auto all = InvokeRegistry::instance().interfaces();
    ASSERT_EQ(all.size(), 5u);
    for (size_t k = 0; k < all.size(); ++k) {
        EXPECT_EQ(all[k]->name, QLatin1StringView(expected[k].name));
        EXPECT_EQ(all[k]->ns, QLatin1StringView(expected[k].ns));
        EXPECT_EQ(all[k]->encoding, QLatin1StringView(expected[k].encoding));
        EXPECT_EQ(all[k]->soapAction, QLatin1StringView(expected[k].action));
        EXPECT_EQ(all[k]->options, expected[k].options) << expected[k].name;
    }
}

TEST_F(Registration, EndorsementOperationsWithoutMethodInformation)
{
    const InterfaceInfo* atm = InvokeRegistry::instance().find(QStringLiteral("ATMWebSvrPortType"));
    ASSERT_NE(atm, nullptr);
    QStringList names;
    for (const OperationInfo& op : atm->operations) {
        names << op.name;
        EXPECT_FALSE(op.hasMethodInfo);
        EXPECT_EQ(op.params.at(0).name, QStringLiteral("usuario"));
        EXPECT_EQ(op.params.at(2).name, QStringLiteral("codatm"));
    }
    EXPECT_EQ(names, QStringList({"averbaCTe", "averbaCTe20", "averbaNFe", "averbaNFe20", "averbaATM", "listaErros",
                                  "AddBackMail"}));
    const OperationInfo* averbaATM = atm->operation(QStringLiteral("averbaATM"));
    ASSERT_EQ(averbaATM->params.size(), 49u);
    EXPECT_EQ(averbaATM->params[3].name, QStringLiteral("Serie"));
    EXPECT_EQ(averbaATM->params[33].name, QStringLiteral("ValorContainner"));
    EXPECT_EQ(averbaATM->params[48].name, QStringLiteral("TipoDeViagem"));
    EXPECT_EQ(atm->operation(QStringLiteral("AddBackMail"))->params.back().name, QStringLiteral("chaveresp"));
}

TEST_F(Registration, AllEnumerationsWithTheirMembers)
{
    const auto enums = TypeRegistry::instance().enums();
    EXPECT_EQ(enums.size(), 105u);
    int perNs[3] = {0, 0, 0};
    const char* suffixes[3] = {"/Dominio.Enumeradores", ".Embarcador.Enumeradores", ".ObjetosDeValor.Enumerador"};
    for (const EnumInfo* e : enums)
        for (int k = 0; k < 3; ++k)
            perNs[k] += QString::fromUtf8(e->ns).endsWith(QLatin1StringView(suffixes[k]));
    EXPECT_EQ(perNs[0], 24);
    EXPECT_EQ(perNs[1], 80);
    EXPECT_EQ(perNs[2], 1);

    struct Expected {
        const char* name;
        int count;
        int ordinal;
        const char* member;
    } cases[] = {
        {"TipoIntegracao", 117, 0, "NaoInformada"}, {"TipoIntegracao", 117, 116, "Deca"},
        {"TipoEmbarcacao", 56, 50, "LançamentoDeLinhas"}, {"TipoContaBanco", 4, 2, "Poupança"},
        {"TipoPagamento", 3, 1, "A_Pagar"}, {"UnidadeMedida", 7, 6, "M3_ST"},
        {"TipoSeguro", 6, 4, "Emitente_CTE"}, {"ParametroRateioFormula", 12, 0, "todos"},
    };
    for (const Expected& c : cases) {
        const EnumInfo* e = findEnum(c.name);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->count, c.count) << c.name;
        EXPECT_STREQ(e->members[c.ordinal], c.member) << c.name;
    }
}

TEST_F(Registration, SecondRunDoesNothing)
{
    const size_t enums = TypeRegistry::instance().enums().size();
    const size_t classes = TypeRegistry::instance().classes().size();
    EXPECT_NO_THROW(vorna::services::RegisterAll());
    EXPECT_EQ(TypeRegistry::instance().enums().size(), enums);
    EXPECT_EQ(TypeRegistry::instance().classes().size(), classes);
    EXPECT_EQ(InvokeRegistry::instance().interfaces().size(), 5u);
}

TEST_F(Registration, WrappersAndTheirElementsAreRegistered)
{
    const QString sgt = QStringLiteral("http://schemas.datacontract.org/2004/07/SGT.WebService");
    for (const char* name : {"RetornoOfboolean", "RetornoOfstring", "RetornoOfint", "PaginacaoOfint",
                             "RetornoOfPaginacaoOfint51p1vPsU", "RetornoOfArrayOfstringuHEDJ7Dj",
                             "RetornoOfRetornoSolicitacaoCancelamentoTRAZTvlX", "RetornoOfStatusMDFeCgwIm_SdB"}) {
        EXPECT_NE(TypeRegistry::instance().findClass(sgt, QString::fromLatin1(name)), nullptr) << name;
        EXPECT_NE(TypeRegistry::instance().findElement(sgt, QString::fromLatin1(name)), nullptr) << name;
    }
    const ClassInfo* page = TypeRegistry::instance().findClass(sgt, QStringLiteral("PaginacaoOfint"));
    EXPECT_EQ(TypeRegistry::instance().externalPropName(*page, "Itens"), QStringLiteral("int"));
    EXPECT_NE(TypeRegistry::instance().findList(QString::fromLatin1(ns::kArrays), QStringLiteral("ArrayOfint")), nullptr);
}

} // namespace
