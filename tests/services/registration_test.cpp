/*
 * Checks what vorna::services::RegisterAll leaves in the invoke and type registries. The checks
 * cover the five interfaces in order with their namespace, encoding, SOAP action and options, then
 * operations and parameter details, enumerations and their members, and classes and global
 * elements per namespace. They also cover the per-contract type tables from the generated
 * contracts header. SetUp calls RegisterAll before each test, so every check runs after at least
 * one registration, and one test confirms that a further call adds nothing.
 */
#include "services/gen/contracts.h"
#include "services/registration.h"

#include "platform/soap/invoke_registry.h"
#include "platform/soap/type_registry.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <map>

using namespace vorna::soap;

namespace {

class Registration : public ::testing::Test {
protected:
    void SetUp() override { vorna::services::RegisterAll(); }
};

// Linear search by name alone, ignoring the namespace. It returns the first match, or null when no
// enumeration has that name.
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
    // The hard assertion guards the indexing into expected below.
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
        // Each endorsement operation starts with usuario, and its third parameter is codatm.
        EXPECT_EQ(op.params.at(0).name, QStringLiteral("usuario"));
        EXPECT_EQ(op.params.at(2).name, QStringLiteral("codatm"));
    }
    EXPECT_EQ(names, QStringList({"averbaCTe", "averbaCTe20", "averbaNFe", "averbaNFe20", "averbaATM", "listaErros",
                                  "AddBackMail"}));
    // The three common parameters, then the 46 declaration fields in wire order.
    const QStringList fields = {
        "usuario", "senha", "codatm", "Serie", "Numero", "UFOrigem", "UFDestino", "Urbano", "TipoMercadoria",
        "ValorMercadoria", "Placa", "CodigoLiberacao", "CPFMotorista", "CNPJEmissor", "OCD", "IC", "RI",
        "TranspProprio", "DataEmissao", "TipoDocto", "TipoTransporte", "TipoMovimento", "TaxaRCFDC",
        "PercursoComplementar", "PercursoComplementarTransporte", "PercursoComplementarUFOrigem",
        "PercursoComplementarUFDestino", "RGMotorista", "Ramo", "Filial", "Rastreado", "Escolta", "Observacoes",
        "ValorContainner", "ValorAcessorios", "MeiosProprios", "DataEmbarque", "ValorFrete", "ValorDespesas",
        "ValorImpostos", "ValorLucrosEsperados", "ValorAvarias", "CodigoDaMercadoria", "HoraEmbarque", "CEPOrigem",
        "CEPDestino", "CNPJDDR", "MercadoriaNova", "TipoDeViagem"};
    // Guards the hand-written list: 3 common parameters plus 46 fields make 49.
    ASSERT_EQ(fields.size(), 3 + 46);
    QStringList actual;
    for (const ParamInfo& p : atm->operation(QStringLiteral("averbaATM"))->params) {
        actual << p.name;
        // Every parameter of averbaATM is a string.
        EXPECT_EQ(p.type.kind, Kind::String) << p.name.toStdString();
    }
    EXPECT_EQ(actual, fields);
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
        // Members are indexed by ordinal and compared as UTF-8 bytes, so names with a cedilla must
        // match exactly.
        EXPECT_STREQ(e->members[c.ordinal], c.member) << c.name;
    }
}

TEST_F(Registration, SecondRunDoesNothing)
{
    // These counts are taken after SetUp's registration.
    const size_t enums = TypeRegistry::instance().enums().size();
    const size_t classes = TypeRegistry::instance().classes().size();
    // A repeated registration must neither throw nor add enumerations, classes or interfaces.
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
    // The list member Itens is named int on the wire, the item name seen in the generated-types
    // test.
    EXPECT_EQ(TypeRegistry::instance().externalPropName(*page, "Itens"), QStringLiteral("int"));
    EXPECT_NE(TypeRegistry::instance().findList(QString::fromLatin1(ns::kArrays), QStringLiteral("ArrayOfint")), nullptr);
}

const vorna::services::contracts::ContractTypes& typesOf(const char* contract)
{
    // Linear search of the generated contract tables by interface name.
    for (const auto* t : vorna::services::contracts::kAllContractTypes)
        if (QLatin1StringView(t->interfaceName) == QLatin1StringView(contract))
            return *t;
    ADD_FAILURE() << "no types for " << contract;
    // On a miss the failure is recorded and an empty entry with zero counts is returned, so
    // callers loop over nothing instead of crashing.
    static const vorna::services::contracts::ContractTypes none{"", nullptr, 0, nullptr, 0};
    return none;
}

// The common prefix of the data-contract namespaces. Stripping it leaves keys like
// "SGT.WebService".
const QString kBase = QStringLiteral("http://schemas.datacontract.org/2004/07/");

// Operations and record types each contract declares. The counts are the
// contracts' own: 42/119, 11/47, 34/87, 101/234, 7 operations without types.
TEST_F(Registration, OperationAndRecordCountsPerContract)
{
    struct Expected {
        const char* name;
        size_t operations;
        int records;
        int enums;
    } expected[] = {
        {"ATMWebSvrPortType", 7, 0, 0}, {"ICTe", 42, 119, 105}, {"IMDFe", 11, 47, 105},
        {"INFe", 34, 87, 105},          {"ICargas", 101, 234, 105},
    };
    for (const Expected& e : expected) {
        const InterfaceInfo* i = InvokeRegistry::instance().find(QString::fromLatin1(e.name));
        ASSERT_NE(i, nullptr) << e.name;
        EXPECT_EQ(i->operations.size(), e.operations) << e.name;
        const auto& types = typesOf(e.name);
        EXPECT_EQ(types.recordCount, e.records) << e.name;
        EXPECT_EQ(types.enumCount, e.enums) << e.name;
        // Each declared record is registered with its global element.
        for (int k = 0; k < types.recordCount; ++k) {
            const ClassInfo* c = types.records[k];
            // Pointer equality shows that the registry holds the very class table the contract
            // lists.
            EXPECT_EQ(TypeRegistry::instance().findClass(QString::fromUtf8(c->ns), QString::fromUtf8(c->name)), c)
                << e.name << ' ' << c->name;
            EXPECT_NE(TypeRegistry::instance().findElement(QString::fromUtf8(c->ns), QString::fromUtf8(c->name)),
                      nullptr)
                << c->name;
        }
    }
}

// Record types and enumerations per data-contract namespace; a type shared by
// several contracts is one registration.
TEST_F(Registration, RecordCountsPerNamespace)
{
    // Maps each namespace, minus kBase, to its pair of record and enumeration counts.
    const std::map<QString, std::pair<int, int>> expected = {
        {"Dominio.Enumeradores", {0, 24}},
        {"Dominio.ObjetosDeValor", {5, 0}},
        {"Dominio.ObjetosDeValor.CTe", {1, 0}},
        {"Dominio.ObjetosDeValor.Embarcador.CTe", {34, 0}},
        {"Dominio.ObjetosDeValor.Embarcador.Carga", {33, 0}},
        {"Dominio.ObjetosDeValor.Embarcador.Carga.MontagemCarga", {1, 0}},
        {"Dominio.ObjetosDeValor.Embarcador.ConfiguracaoContabil", {2, 0}},
        {"Dominio.ObjetosDeValor.Embarcador.Documentos", {2, 0}},
        {"Dominio.ObjetosDeValor.Embarcador.Enumeradores", {0, 80}},
        {"Dominio.ObjetosDeValor.Embarcador.Escrituracao", {1, 0}},
        {"Dominio.ObjetosDeValor.Embarcador.Filial", {1, 0}},
        {"Dominio.ObjetosDeValor.Embarcador.Financeiro", {3, 0}},
        {"Dominio.ObjetosDeValor.Embarcador.Frete", {4, 0}},
        {"Dominio.ObjetosDeValor.Embarcador.Frota", {8, 0}},
        {"Dominio.ObjetosDeValor.Embarcador.ICMS", {1, 0}},
        {"Dominio.ObjetosDeValor.Embarcador.ISS", {1, 0}},
        {"Dominio.ObjetosDeValor.Embarcador.Localidade", {4, 0}},
        {"Dominio.ObjetosDeValor.Embarcador.Logistica", {2, 0}},
        {"Dominio.ObjetosDeValor.Embarcador.NFe", {9, 0}},
        {"Dominio.ObjetosDeValor.Embarcador.Pedido", {12, 0}},
        {"Dominio.ObjetosDeValor.Embarcador.Pessoas", {6, 0}},
        {"Dominio.ObjetosDeValor.Embarcador.Produtos", {1, 0}},
        {"Dominio.ObjetosDeValor.Embarcador.Usuarios", {1, 0}},
        {"Dominio.ObjetosDeValor.Enumerador", {0, 1}},
        {"Dominio.ObjetosDeValor.MDFe", {2, 0}},
        {"Dominio.ObjetosDeValor.WebService", {5, 0}},
        {"Dominio.ObjetosDeValor.WebService.CTe", {17, 0}},
        {"Dominio.ObjetosDeValor.WebService.Carga", {40, 0}},
        {"Dominio.ObjetosDeValor.WebService.Carga.Agrupamento", {3, 0}},
        {"Dominio.ObjetosDeValor.WebService.Carga.Resumo", {3, 0}},
        {"Dominio.ObjetosDeValor.WebService.CargaCancelamento", {5, 0}},
        {"Dominio.ObjetosDeValor.WebService.Carregamento.EncaixeRetira", {3, 0}},
        {"Dominio.ObjetosDeValor.WebService.GestaoPatio", {1, 0}},
        {"Dominio.ObjetosDeValor.WebService.MDFe", {4, 0}},
        {"Dominio.ObjetosDeValor.WebService.NFe", {1, 0}},
        {"Dominio.ObjetosDeValor.WebService.Ocorrencia", {2, 0}},
        {"Dominio.ObjetosDeValor.WebService.Pedido", {4, 0}},
        {"Dominio.ObjetosDeValor.WebService.Rest", {3, 0}},
        {"Dominio.ObjetosDeValor.WebService.Rest.Unilever", {2, 0}},
        {"SGT.WebService", {68, 0}},
    };
    std::map<QString, std::pair<int, int>> actual;
    for (const ClassInfo* c : TypeRegistry::instance().classes())
        ++actual[QString::fromUtf8(c->ns).mid(kBase.size())].first;
    for (const EnumInfo* e : TypeRegistry::instance().enums())
        ++actual[QString::fromUtf8(e->ns).mid(kBase.size())].second;
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(TypeRegistry::instance().classes().size(), 295u);  // 227 records and 68 wrappers
}

// A type that several contracts declare is one class: the same table in all
// of them.
TEST_F(Registration, SharedTypesAreOneClass)
{
    // Looks in one contract's record table for a record with the given namespace and name, and
    // returns null if that contract does not declare it.
    auto find = [](const char* contract, const char* ns, const char* name) -> const ClassInfo* {
        const auto& t = typesOf(contract);
        for (int k = 0; k < t.recordCount; ++k)
            if (QString::fromUtf8(t.records[k]->ns) == kBase + QLatin1StringView(ns) &&
                QLatin1StringView(t.records[k]->name) == QLatin1StringView(name))
                return t.records[k];
        return nullptr;
    };
    const char* pessoas = "Dominio.ObjetosDeValor.Embarcador.Pessoas";
    const ClassInfo* pessoa = find("ICTe", pessoas, "Pessoa");
    ASSERT_NE(pessoa, nullptr);
    for (const char* contract : {"IMDFe", "INFe", "ICargas"})
        EXPECT_EQ(find(contract, pessoas, "Pessoa"), pessoa) << contract;
    // The same wrapper class appears in two contracts as one pointer.
    EXPECT_EQ(find("ICTe", "SGT.WebService", "RetornoOfboolean"), find("ICargas", "SGT.WebService", "RetornoOfboolean"));
    // Only the contracts that use it declare it.
    EXPECT_EQ(find("IMDFe", "Dominio.ObjetosDeValor.Embarcador.CTe", "CTe"), nullptr);
    EXPECT_NE(find("IMDFe", "Dominio.ObjetosDeValor.MDFe", "ValePedagio"), nullptr);
    EXPECT_EQ(find("ICargas", "Dominio.ObjetosDeValor.MDFe", "ValePedagio"), nullptr);
}

// Parameter information as the contracts give it: names exactly as declared,
// namespaces of record, enumeration and list parameters, item names, nillable
// flags, and the result element.
TEST_F(Registration, ParameterInformation)
{
    const QString arrays = QString::fromLatin1(ns::kArrays);
    const QString carga = kBase + QStringLiteral("Dominio.ObjetosDeValor.WebService.Carga");
    const QString ecte = kBase + QStringLiteral("Dominio.ObjetosDeValor.Embarcador.CTe");
    const QString enums = kBase + QStringLiteral("Dominio.ObjetosDeValor.Embarcador.Enumeradores");
    struct Case {
        const char* contract;
        const char* operation;
        int index;
        const char* name;
        Kind kind;
        QString ns;
        const char* item;
        bool nillable;
    } cases[] = {
        {"ICTe", "AnularCTe", 0, "protocoloCTe", Kind::Int, {}, "", false},
        {"ICTe", "AnularCTe", 1, "dataEventoDesacordo", Kind::String, {}, "", true},
        {"ICTe", "AnularCTe", 2, "valorCTeSustituicao", Kind::Decimal, {}, "", false},
        {"ICTe", "AnularCTe", 3, "cnpjTomador", Kind::String, {}, "", true},
        {"ICTe", "AnularCTe", 4, "observacaoCTeAnulacao", Kind::String, {}, "", true},
        {"ICTe", "AnularCTe", 5, "observacaoCTeSustituicao", Kind::String, {}, "", true},
        {"ICTe", "IntegrarDadosCTesAnteriores", 0, "protocolo", Kind::Record, carga, "", true},
        {"ICTe", "IntegrarDadosCTesAnteriores", 1, "Ctes", Kind::List, ecte, "CTe", true},
        {"ICTe", "IntegrarCTesAnteriores", 1, "TokensXMLCtes", Kind::List, ecte, "TokenCte", true},
        {"ICTe", "VerificarSituacaoCTe", 0, "chavesCTe", Kind::List, arrays, "string", true},
        {"ICTe", "BuscarCTes", 1, "tipoDocumentoRetorno", Kind::Enum, enums, "", false},
        {"ICTe", "BuscarCTesTk", 2, "token", Kind::String, {}, "", true},
        {"ICTe", "BuscarCTesPorPeriodoTk", 7, "token", Kind::String, {}, "", true},
        {"ICTe", "EnviarArquivoXMLCTe", 0, "arquivo", Kind::StreamBody, {}, "", false},
        {"IMDFe", "AtualizarSituacaoMDFeAquaviario", 3, "dataEvento", Kind::DateTime, {}, "", false},
        {"INFe", "EnviarImagemCanhoto", 5, "dataEntregaNotaCliente", Kind::DateTime, {}, "", true},
        {"INFe", "IntegrarNotasFiscaisComAverbacaoeValePedagio", 3, "ValePedagio", Kind::Record,
         kBase + QStringLiteral("Dominio.ObjetosDeValor.MDFe"), "", true},
        {"INFe", "EnvioNFeColeta", 3, "listaLacres", Kind::List, arrays, "string", true},
        {"ICargas", "AgruparCargas", 0, "ProtocoloCargas", Kind::List, arrays, "int", true},
        {"ICargas", "AverbarCarga", 4, "numeroOrgemServico", Kind::String, {}, "", true},
        {"ICargas", "BuscarCargasPorTransportadorV2", 0, "naoRetornarCargasComplementares", Kind::Boolean, {}, "", true},
        {"ICargas", "AtualizarFaixaTemperatura", 3, "faixaFinal", Kind::Decimal, {}, "", true},
        {"ICargas", "CriarFaixaTemperatura", 3, "faixaFinal", Kind::Decimal, {}, "", false},
        {"ICargas", "BuscarDocumentacao", 0, "protocolo", Kind::Record,
         kBase + QStringLiteral("Dominio.ObjetosDeValor.Embarcador.Documentos"), "", true},
    };
    for (const Case& c : cases) {
        const OperationInfo* op =
            InvokeRegistry::instance().find(QString::fromLatin1(c.contract))->operation(QString::fromLatin1(c.operation));
        ASSERT_NE(op, nullptr) << c.operation;
        // Checks that the index is in range before the parameter is taken.
        ASSERT_GT(int(op->params.size()), c.index) << c.operation;
        const ParamInfo& p = op->params[size_t(c.index)];
        EXPECT_EQ(p.name, QLatin1StringView(c.name)) << c.operation;
        EXPECT_EQ(p.type.kind, c.kind) << c.operation << '.' << c.name;
        EXPECT_EQ(p.ns, c.ns) << c.operation << '.' << c.name;
        EXPECT_EQ(p.itemName, QLatin1StringView(c.item)) << c.operation << '.' << c.name;
        EXPECT_EQ(p.nillable, c.nillable) << c.operation << '.' << c.name;
        EXPECT_TRUE(p.registered) << c.operation << '.' << c.name;
        EXPECT_TRUE(op->hasMethodInfo);
        // The result element is named after the operation with Result appended.
        EXPECT_EQ(op->result.name, QLatin1StringView(c.operation) + QStringLiteral("Result"));
        EXPECT_EQ(op->result.ns, kBase + QStringLiteral("SGT.WebService"));
        // Each operation checked above carries exactly the optional and nillable flags.
        EXPECT_EQ(op->flags, unsigned(mfOptional | mfNillable));
    }
    const InterfaceInfo* cargas = InvokeRegistry::instance().find(QStringLiteral("ICargas"));
    // These four ICargas operations take no parameters.
    for (const char* none : {"BuscarCargasPorTransportador", "BuscarCargasAgrupadasAguardandoIntegracao",
                             "BuscarCargasCanceladasPorTransportador", "BuscarCargaPedidoDestinado"})
        EXPECT_TRUE(cargas->operation(QString::fromLatin1(none))->params.empty()) << none;
}

// The two queries of one CT-e answer with different CT-e records.
TEST_F(Registration, CTeByKeyAndByProtocolAnswerWithDifferentRecords)
{
    const InterfaceInfo* cte = InvokeRegistry::instance().find(QStringLiteral("ICTe"));
    auto objeto = [&](const char* operation) {
        // CodigoMensagem, DataRetorno, Mensagem, Objeto, Status
        const ClassInfo* wrapper = cte->operation(QString::fromLatin1(operation))->result.type.recordType;
        // Objeto is fourth in the wrapper's member order, at index 3.
        EXPECT_STREQ(wrapper->members[3].name, "Objeto");
        return std::pair{wrapper, wrapper->members[3].type.recordType};
    };
    const auto [byKey, cteByKey] = objeto("BuscarCTePorChave");
    const auto [byProtocol, cteByProtocol] = objeto("BuscarCTePorProtocolo");
    EXPECT_STREQ(byKey->name, "RetornoOfCTe_S2VakUsz");
    EXPECT_STREQ(byProtocol->name, "RetornoOfCTepIzbOyUQ");
    // The cancelled-CT-e query shares the by-protocol wrapper class.
    EXPECT_EQ(objeto("BuscarCTeCanceladoPorProtocolo").first, byProtocol);
    EXPECT_STREQ(cteByKey->name, "CTe");
    EXPECT_STREQ(cteByProtocol->name, "CTe");
    EXPECT_EQ(QString::fromUtf8(cteByKey->ns), kBase + QStringLiteral("Dominio.ObjetosDeValor.Embarcador.CTe"));
    EXPECT_EQ(QString::fromUtf8(cteByProtocol->ns), kBase + QStringLiteral("Dominio.ObjetosDeValor.WebService.CTe"));
    // Both records are named CTe but live in different namespaces, so they are distinct classes.
    EXPECT_NE(cteByKey, cteByProtocol);
}

} // namespace
