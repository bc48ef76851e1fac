/*
 * Tests AdaptOracleSql, which turns one Oracle-dialect statement into a list of SQLite statements
 * and the ordered names of its parameters. It uses the demo routine lookup and session tables from
 * the fuzz-case helpers. A parameterised suite compares each rewrite and its parameter list
 * exactly. The other tests check that statements the engine would read otherwise, unknown
 * procedures, blocks without END and bad SET ROLE forms throw EDatabaseError with the server's
 * message, and that a role password never appears in that message.
 */
#include "adapter_fuzz_case.h"
#include "platform/db/database_error.h"
#include "platform/db/drivers/sqlite/oracle_adapter.h"

#include <gtest/gtest.h>

using namespace vorna;

namespace {

// Resolves a routine name to a RoutineRef or to nullopt, as the empty lambda near the end shows;
// the adapter turns only names it resolves into calls, so a dotted name it does not know stays a
// column or table name.
const auto lookup = test::DemoRoutineLookup;
// Given only to the parameterised rewrites; the refusal tests call AdaptOracleSql with the lookup
// alone. The clausula_in case shows one of these tables: vorna.clausula_in becomes
// temp."vorna_clausula_in_1".
const auto sessionTables = test::DemoSessionTables;

// One rewrite: the Oracle text, the SQLite statements expected in order (a BEGIN…END block can
// yield several), and the parameter names in the order of their ?N numbers, so params[0] is bound
// to ?1.
struct AdaptCase {
    const char* oracle;
    QStringList sqlite;
    QStringList params;
};

} // namespace

class OracleAdapterTest : public testing::TestWithParam<AdaptCase> {};

// Statements and names must both match exactly; on a mismatch the statements are printed joined by
// '|' so a wrong split is visible.
TEST_P(OracleAdapterTest, Rewrites) {
    const AdaptedSql a = AdaptOracleSql(QString::fromUtf8(GetParam().oracle), lookup, sessionTables);
    EXPECT_EQ(a.statements, GetParam().sqlite) << a.statements.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(a.paramNames, GetParam().params);
}

// A resolved dotted routine name becomes its parts upper-cased, joined by double underscores and
// quoted, and it is always called with brackets. For example, VORNA.PKG_VORNA.Get_Empresa becomes
// "VORNA__PKG_VORNA__GET_EMPRESA"(). Named markers become ?1, ?2 in the order they first appear,
// matched without regard to case, and the name list keeps the first spelling. For example,
// :tabela1 and :TABELA1 share ?1 and the list holds "tabela1".
INSTANTIATE_TEST_SUITE_P(
    Cases, OracleAdapterTest,
    testing::Values(
        // A package function without an argument list is called all the same.
        AdaptCase{"select VORNA.PKG_VORNA.Get_Empresa EMPRESA from dual",
                  {"select \"VORNA__PKG_VORNA__GET_EMPRESA\"() EMPRESA from dual"}, {}},
        AdaptCase{"SELECT LOGOTIPO FROM VORNA_FIS.EMPRESA\n WHERE CODIGO_EMPRESA = VORNA.PKG_VORNA.GET_EMPRESA",
                  {"SELECT LOGOTIPO FROM VORNA_FIS.EMPRESA\n WHERE CODIGO_EMPRESA = \"VORNA__PKG_VORNA__GET_EMPRESA\"()"}, {}},
        AdaptCase{"and VORNA.PERMISSAO_EMPRESA(emp.CODIGO_EMPRESA)=1",
                  {"and \"VORNA__PERMISSAO_EMPRESA\"(emp.CODIGO_EMPRESA)=1"}, {}},
        // Qualified column names are left alone.
        AdaptCase{"select emp.codigo_empresa from vorna_fis.empresa emp",
                  {"select emp.codigo_empresa from vorna_fis.empresa emp"}, {}},
        AdaptCase{"BEGIN VORNA.PKG_VORNA.SET_EMPRESA(:empresa); END;",
                  {"SELECT \"VORNA__PKG_VORNA__SET_EMPRESA\"(?1)"}, {"empresa"}},
        AdaptCase{"BEGIN VORNA.SET_NLS_PARAMETERS; END;",
                  {"SELECT \"VORNA__SET_NLS_PARAMETERS\"()"}, {}},
        // Lines joined with nothing between them still split at each semicolon.
        AdaptCase{"BEGIN  VORNA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE "
                  "VORNA_FIS.INCONSISTENCIA_CONTABILIZACAO;END;",
                  {"SELECT \"VORNA_FIS__PKG_INCONSISTENCIA_CONTABIL__ZERA_INCONSISTENCIA\"()",
                   "DELETE FROM VORNA_FIS.INCONSISTENCIA_CONTABILIZACAO"}, {}},
        AdaptCase{"delete vorna.vorna_session where name like '*BDE*%'",
                  {"delete FROM vorna.vorna_session where name like '*BDE*%'"}, {}},
        AdaptCase{"delete from t", {"delete from t"}, {}},
        AdaptCase{"SELECT SYSDATE \"Data\" FROM DUAL", {"SELECT vorna_sysdate() \"Data\" FROM DUAL"}, {}},
        AdaptCase{"select trim(USER) u from dual", {"select trim(vorna_user()) u from dual"}, {}},
        AdaptCase{"select S.PESO from TABLE(VORNA_MAT.PKG_SALDO_ESTOQUE.PPL_SALDO_ESTOQUE_ATUAL(:a, :b, 3, trunc(sysdate))) S",
                  {"select S.PESO from \"VORNA_MAT__PKG_SALDO_ESTOQUE__PPL_SALDO_ESTOQUE_ATUAL\"(?1, ?2, 3, trunc(vorna_sysdate())) S"},
                  {"a", "b"}},
        // One number per name, however often and in whatever case it appears.
        AdaptCase{"where a = :tabela1 or b = :TABELA1 or c = :x",
                  {"where a = ?1 or b = ?1 or c = ?2"}, {"tabela1", "x"}},
        AdaptCase{"select ':x', \"Y\" from t -- :z\nwhere a = :w",
                  {"select ':x', \"Y\" from t -- :z\nwhere a = ?1"}, {"w"}},
        AdaptCase{"select a from t minus select a from u", {"select a from t EXCEPT select a from u"}, {}},
        // A parameter joined to a text is written as the server writes it;
        // the same parameter elsewhere stays as bound.
        AdaptCase{"select :EMPRESA || ' - ' || E.RAZAO_SOCIAL P from E where E.CODIGO = :EMPRESA",
                  {"select vorna_text(?1) || ' - ' || E.RAZAO_SOCIAL P from E where E.CODIGO = ?1"}, {"EMPRESA"}},
        AdaptCase{"select 'Tabela '||:n||:m x from dual",
                  {"select 'Tabela '||vorna_text(?1)||vorna_text(?2) x from dual"}, {"n", "m"}},
        AdaptCase{"select a || b, :c from t", {"select a || b, ?1 from t"}, {"c"}},
        // A one-part name is a function only where it is called.
        AdaptCase{"select nvl(a, 0) nvl from t", {"select \"NVL\"(a, 0) nvl from t"}, {}},
        AdaptCase{"SET ROLE VORNA_USER IDENTIFIED BY ABC123",
                  {"SELECT \"SYS__SET_ROLE\"('VORNA_USER', 'ABC123')"}, {}},
        AdaptCase{"SET ROLE VORNA_USER IDENTIFIED BY \"it's\"",
                  {"SELECT \"SYS__SET_ROLE\"('VORNA_USER', 'it''s')"}, {}},
        AdaptCase{"SET/**/ROLE VORNA_USER IDENTIFIED/**/BY \"pw\";",
                  {"SELECT \"SYS__SET_ROLE\"('VORNA_USER', 'pw')"}, {}},
        // A dropped TABLE( or its ")" leaves its neighbours apart: two
        // literals stay two, and a marker does not take the digits after it.
        AdaptCase{"select 'a'TABLE('b') x from dual", {"select 'a' 'b' x from dual"}, {}},
        AdaptCase{"select :a, TABLE(:ne)1 x from dual", {"select ?1, ?2 1 x from dual"}, {"a", "ne"}},
        AdaptCase{"select x from TABLE(VORNA_MAT.PKG_SALDO_ESTOQUE.PPL_SALDO_ESTOQUE_ATUAL(1))S",
                  {"select x from \"VORNA_MAT__PKG_SALDO_ESTOQUE__PPL_SALDO_ESTOQUE_ATUAL\"(1)S"}, {}},
        // Where the rewrite ends in a bracket nothing can run into it, and
        // no blank is added; where it would, one is.
        AdaptCase{"select sysdate'x', VORNA.PKG_VORNA.GET_EMPRESA\"y\" from dual",
                  {"select vorna_sysdate()'x', \"VORNA__PKG_VORNA__GET_EMPRESA\"()\"y\" from dual"}, {}},
        AdaptCase{"update vorna.clausula_in\"x\" set a = 1", {"update temp.\"vorna_clausula_in_1\" \"x\" set a = 1"}, {}},
        // A '#' in a name would start one of the engine's own markers.
        AdaptCase{"select emp#, e.cod#x from t e", {"select \"EMP#\", e.\"COD#X\" from t e"}, {}}));

// Each statement must throw; reaching ADD_FAILURE means it was adapted, and the statements it was
// adapted to are printed.
TEST(OracleAdapter, RefusesWhatTheEngineWouldReadOtherwise) {
    const struct {
        const char* statement;
        const char* error;
    } cases[] = {
        // The engine's own markers would be bound by nothing the caller named.
        {"select ? from dual", "ORA-00911: invalid character '?'"},
        {"select a from t where b = ?1", "ORA-00911: invalid character '?'"},
        {"select @x from dual", "ORA-00911: invalid character '@'"},
        {"select $x from dual", "ORA-00911: invalid character '$'"},
        {"select #x from dual", "ORA-00911: invalid character '#'"},
        {"select :\u20ac from dual", "ORA-00911: invalid character ':'"},
        {"select [a] from t", "ORA-00911: invalid character '['"},
        {"select `a` from t", "ORA-00911: invalid character '`'"},
        {"BEGIN VORNA.PKG_VORNA.SET_EMPRESA(?); END;", "ORA-00911: invalid character '?'"},
        // The role routine takes a password: SET ROLE is its only way in.
        {"select sys.set_role('VORNA_USER', 'pw') from dual", "ORA-00904: SYS.SET_ROLE: invalid identifier"},
        {"select SYS.SET_ROLE from dual", "ORA-00904: SYS.SET_ROLE: invalid identifier"},
        {"select SYS__SET_ROLE('VORNA_USER', 'pw') from dual", "ORA-00904: SYS.SET_ROLE: invalid identifier"},
        {"select \"sys__set_role\"('VORNA_USER', 'pw') from dual", "ORA-00904: SYS.SET_ROLE: invalid identifier"},
        {"BEGIN SYS.SET_ROLE('VORNA_USER', 'pw'); END;", "ORA-00904: SYS.SET_ROLE: invalid identifier"},
    };
    // The password in these cases is "pw", so finding "pw" in a message means a refused role call
    // leaked it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        try {
            // Called without session tables, since none of these statements names one.
            const AdaptedSql a = AdaptOracleSql(QString::fromUtf8(c.statement), lookup);
            ADD_FAILURE() << "adapted to " << a.statements.join(QLatin1Char('|')).toStdString();
        } catch (const EDatabaseError& e) {
            // Only a prefix is compared, so the message may carry more text after the code and the
            // offending character or name.
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.error))) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QStringLiteral("pw")));
        }
    }
}

// A block calling a routine the lookup does not resolve gets the PL/SQL error, naming the routine
// dotted as written, not in its double-underscore form.
TEST(OracleAdapter, UnknownProcedureInBlockIsAnError) {
    try {
        AdaptOracleSql(QStringLiteral("BEGIN VORNA.NAO_EXISTE(1); END;"), lookup);
        FAIL() << "expected an error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("PLS-00201: identifier 'VORNA.NAO_EXISTE' must be declared"));
    }
}

// Only the exception type is checked: a block whose END is missing is not adapted.
TEST(OracleAdapter, BlockWithoutEndIsAnError) {
    EXPECT_THROW(AdaptOracleSql(QStringLiteral("BEGIN VORNA.SET_NLS_PARAMETERS;"), lookup), EDatabaseError);
}

// A password starting with a digit is read as two tokens here, the number 5 and the name ABC, so
// it is refused with the generic password error.
TEST(OracleAdapter, SetRoleWithAPasswordOfTwoTokensIsRefused) {
    try {
        AdaptOracleSql(QStringLiteral("SET ROLE VORNA_USER IDENTIFIED BY 5ABC"), lookup);
        FAIL() << "expected an error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("ORA-00988: missing or invalid password(s)"));
    }
}

// With a lookup that resolves nothing, SYS.SET_ROLE has no routine, so SET ROLE fails with
// ORA-01924.
TEST(OracleAdapter, SetRoleWithoutRoutineIsRefused) {
    try {
        AdaptOracleSql(QStringLiteral("SET ROLE VORNA_USER IDENTIFIED BY X"),
                       [](const QString&) -> std::optional<RoutineRef> { return std::nullopt; });
        FAIL() << "expected an error";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("ORA-01924")));
        // The check is for " X" with its leading blank, so that an X inside other words of the
        // message does not fail the test.
        EXPECT_FALSE(e.message().contains(QStringLiteral(" X")));
    }
}
