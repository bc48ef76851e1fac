/*
 * Tests the library's lookup services against the demo database, through both drivers, and the
 * pure text helpers. The lookup tests run a TraceRecorder to check the exact SQL sent, the type
 * each parameter is bound as, and that some answers need no query at all. They also change server
 * state, such as the current company or the config table, and read the effect back. The
 * text-helper tests are tables of edge cases for replacing, joining lines and right-aligning.
 */
#include "data/data_services.h"
#include "data/text_helpers.h"
#include "library_fixture.h"

using namespace vorna;
using vorna::test::LibraryTest;

namespace {

// Through both drivers: the host hands the library an embedded connection,
// or one through ODBC. The parameter comes first, so that it is there when
// the library's fixture opens the connection.
class DataServicesTest : public testing::WithParamInterface<bool>, public LibraryTest {
protected:
    // DBSync runs in every construction, so each test uses the host's handle already adopted by
    // the library.
    DataServicesTest() : LibraryTest(GetParam()) { library::DBSync(handle()); }
};
INSTANTIATE_TEST_SUITE_P(Drivers, DataServicesTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Odbc" : "Embedded"; });

} // namespace

TEST_P(DataServicesTest, CompanyNameInCapitalsOfAToZOnly) {
    test::TraceRecorder trace;
    // Only the letters A to Z are made capital; the accented í stays as stored.
    EXPECT_EQ(NomeEmpresa(1), QStringLiteral("FRIGORíFICO SERRA AZUL LTDA"));
    // An unknown code gives a null string but still costs one query, hence two events.
    EXPECT_EQ(NomeEmpresa(99), QString());
    ASSERT_EQ(trace.events.size(), 2u);
    EXPECT_EQ(trace.events[0].sql,
              QStringLiteral("select RAZAO_SOCIAL NOME from VORNA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"));
    // The company code is bound as a float.
    EXPECT_EQ(trace.events[0].params[0].type, TFieldType::ftFloat);
}

TEST_P(DataServicesTest, AllCompaniesNeedNoQuery) {
    test::TraceRecorder trace;
    // Zero and negative codes mean all companies and are answered with a fixed text, without a
    // query.
    EXPECT_EQ(NomeEmpresa(0), QStringLiteral("<Todas>"));
    EXPECT_EQ(NomeEmpresa(-1), QStringLiteral("<Todas>"));
    EXPECT_TRUE(trace.events.empty());
}

TEST_P(DataServicesTest, BuscaCampoAddsTheConditionOnItsOwnLine) {
    test::TraceRecorder trace;
    // An empty condition adds nothing. A given condition is appended on a line of its own inside
    // AND (...), so it cannot merge with the key clause. A missing row gives an invalid QVariant.
    EXPECT_EQ(BuscaCampo("vorna_fis.empresa", "razao_social", "codigo_empresa", 2.0, QString()).toString(),
              QStringLiteral("Distribuidora de Carnes Vale do Taquari S.A."));
    EXPECT_FALSE(BuscaCampo("vorna_fis.empresa", "razao_social", "codigo_empresa", 2.0, "codigo_empresa = 3").isValid());
    EXPECT_FALSE(BuscaCampo("vorna_fis.empresa", "razao_social", "codigo_empresa", 77.0, QString()).isValid());
    ASSERT_EQ(trace.events.size(), 3u);
    EXPECT_EQ(trace.events[0].sql, QStringLiteral("SELECT razao_social FROM vorna_fis.empresa WHERE codigo_empresa = :1"));
    EXPECT_EQ(trace.events[1].sql, QStringLiteral("SELECT razao_social FROM vorna_fis.empresa WHERE codigo_empresa = :1\n"
                                                  "AND (codigo_empresa = 3)"));
    // The key value always travels as a bound text.
    EXPECT_EQ(trace.events[0].params[0].type, TFieldType::ftString);
    // The double 2.0 is sent as the text "2".
    EXPECT_EQ(trace.events[0].params[0].value.toString(), QStringLiteral("2"));
}

TEST_P(DataServicesTest, ServerLookups) {
    // The company is set on the server directly; EmpresaAtual must read it back.
    handle()->execute(QStringLiteral("BEGIN VORNA.PKG_VORNA.SET_EMPRESA(3); END;"), {});
    EXPECT_EQ(EmpresaAtual(), QVariant(3));
    EXPECT_EQ(RamoAtividadeEmpresa(3), QStringLiteral("SOAP"));
    EXPECT_EQ(RamoAtividadeEmpresa(42), QString());
    const QDateTime server = DataHoraServidor();
    // The server time must be within five seconds of the local clock.
    EXPECT_LE(std::llabs(server.secsTo(QDateTime::currentDateTime())), 5);
    EXPECT_FALSE(ValorConfiguracao(QStringLiteral("calculo_faturamento")).toString().isEmpty());
    handle()->execute(QStringLiteral("delete from vorna.config_vorna"), {});
    // With the configuration rows gone, the answer is an invalid QVariant rather than an empty
    // text.
    EXPECT_FALSE(ValorConfiguracao(QStringLiteral("calculo_faturamento")).isValid());
}

TEST_P(DataServicesTest, LogoOfTheCurrentCompanyOrNothing) {
    handle()->execute(QStringLiteral("BEGIN VORNA.PKG_VORNA.SET_EMPRESA(2); END;"), {});
    std::unique_ptr<QImage> logo = LogotipoEmpresa();
    ASSERT_NE(logo, nullptr);
    EXPECT_FALSE(logo->isNull());
    handle()->execute(QStringLiteral("BEGIN VORNA.PKG_VORNA.SET_EMPRESA(4); END;"), {});
    // Company 4 has no logo, and that gives nullptr rather than an error.
    EXPECT_EQ(LogotipoEmpresa(), nullptr);
    // An unreadable picture is no error either.
    handle()->execute(QStringLiteral("update vorna_fis.empresa set logotipo = x'00010203' where codigo_empresa = 4"), {});
    EXPECT_EQ(LogotipoEmpresa(), nullptr);
}

TEST(TextHelpers, SubstituiTexto) {
    const std::vector<std::tuple<QString, QString, QString, QString>> cases = {
        {"aaa", "aa", "b", "ba"},  // occurrences never overlap
        {"linha1\nlinha2", "\n", " ", "linha1 linha2"},
        {"abc", "", "x", "abc"},
        {"ABC abc", "abc", "x", "ABC x"},  // letter case exact
        {"aXa", "a", "aa", "aaXaa"},  // replaced text is not searched again
    };
    // Each tuple holds the text, the text to find, its replacement and the expected result.
    for (const auto& [text, from, to, expected] : cases)
        EXPECT_EQ(SubstituiTexto(text, from, to), expected) << text.toStdString();
}

TEST(TextHelpers, TextoEmUmaLinha) {
    // Ends are trimmed, and each line break of any style becomes one space, so the blank line
    // leaves two spaces between the words.
    EXPECT_EQ(TextoEmUmaLinha(QStringLiteral("  um\r\n\r\ndois  ")), QStringLiteral("um  dois"));
    EXPECT_EQ(TextoEmUmaLinha(QStringLiteral("a\rb\nc\r\n")), QStringLiteral("a b c"));
    // Both the tab and the control character at the ends are dropped.
    EXPECT_EQ(TextoEmUmaLinha(QStringLiteral("\ttab\x01")), QStringLiteral("tab"));
    EXPECT_EQ(TextoEmUmaLinha(QString()), QString());
}

TEST(TextHelpers, AlinhaDireita) {
    // Pads on the left with spaces up to the width; a width at or below the length leaves the text
    // as it is, never cut.
    EXPECT_EQ(AlinhaDireita(QStringLiteral("123"), 7), QStringLiteral("    123"));
    EXPECT_EQ(AlinhaDireita(QStringLiteral("123"), 2), QStringLiteral("123"));
    EXPECT_EQ(AlinhaDireita(QStringLiteral("123"), 3), QStringLiteral("123"));
}
