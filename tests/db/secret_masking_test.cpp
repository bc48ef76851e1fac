// A role password never shows: the masker reads a role change as the
// adapter reads it (comments between the words, quoted passwords, an
// unclosed quote, a role change quoted inside a message), and a bound value
// named as a secret is masked in traces.

#include "adapter_fuzz_case.h"
#include "platform/db/database_error.h"
#include "platform/db/drivers/sqlite/oracle_adapter.h"
#include "platform/db/role_statement.h"
#include "platform/db/session.h"

#include <gtest/gtest.h>

using namespace vorna;

namespace {

const auto routines = test::DemoRoutineLookup;

TEST(SecretMasking, HidesWhatTheAdapterReadsAsAPassword) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"SET ROLE VORNA_USER IDENTIFIED BY S3CR3T", "SET ROLE VORNA_USER IDENTIFIED BY ********"},
        {"set role vorna_user identified by \"S3CR3T\";", "set role vorna_user identified by ********;"},
        // Comments between the words: the adapter runs it, so it is read.
        {"SET/**/ROLE VORNA_USER IDENTIFIED/**/BY \"pw\"", "SET ROLE VORNA_USER IDENTIFIED BY ********"},
        {"SET -- o papel\nROLE VORNA_USER /* x */ IDENTIFIED\n--\nBY\tsegredo", "SET ROLE VORNA_USER IDENTIFIED BY ********"},
        // An unclosed quote runs to the end.
        {"set role vorna_user identified by \"pw", "set role vorna_user identified by ********"},
        {"SET ROLE \"VORNA_USER IDENTIFIED BY pw", "SET ROLE ********"},
        // What the adapter refuses is hidden from the role on.
        {"SET ROLE VORNA_USER IDENTIFED BY ERRADA77", "SET ROLE VORNA_USER ********"},
        {"SET ROLE VORNA_USER IDENTIFIED BY ERRADA77 ERRADA78", "SET ROLE VORNA_USER IDENTIFIED BY ********"},
        {"SET ROLE VORNA_USER IDENTIFIED ERRADA77", "SET ROLE VORNA_USER IDENTIFIED ********"},
        {"SET ROLE 'ERRADA77'", "SET ROLE ********"},
        // A role change without a password has nothing to hide.
        {"SET ROLE VORNA_USER", "SET ROLE VORNA_USER"},
        {"SET ROLE", "SET ROLE"},
        // Inside a message, a literal or a comment.
        {"near \"IDENTIFIED\": syntax error in SET ROLE R IDENTIFIED BY certa (1)",
         "near \"IDENTIFIED\": syntax error in SET ROLE R IDENTIFIED BY ********"},
        {"can't run SET ROLE R IDENTIFIED BY certa", "can't run SET ROLE R IDENTIFIED BY ********"},
        {"\"SET ROLE R IDENTIFIED BY certa\" follows", "\"SET ROLE R IDENTIFIED BY ********\" follows"},
        {"select 1 from dual /* set role r identified by certa */", "select 1 from dual /* set role r identified by ******** */"},
        {"alter user x identified by certa", "alter user x identified by ********"},
        // Text before a role change stays; a statement after it is more
        // than the adapter runs, so it goes with the password.
        {"delete from t; SET ROLE R IDENTIFIED BY certa", "delete from t; SET ROLE R IDENTIFIED BY ********"},
        {"delete from t; SET ROLE R IDENTIFIED BY certa; select 1", "delete from t; SET ROLE R IDENTIFIED BY ********"},
        // The role routine's arguments, though the adapter refuses the call.
        {"select sys.set_role('R', 'certa') from dual", "select sys.set_role(********) from dual"},
        {"select SYS . SET_ROLE ( 'R', f('certa') ) x, SYS__SET_ROLE('R', 'certa')",
         "select SYS . SET_ROLE(********) x, SYS__SET_ROLE(********)"},
        {"select x.set_role('R', 'y') from t", "select x.set_role('R', 'y') from t"},
        // Nothing else changes.
        {"update t set role = 'x', identified = 1", "update t set role = 'x', identified = 1"},
        {"select papel from t where role = :role", "select papel from t where role = :role"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MaskSecrets(QString::fromUtf8(c.text)).toStdString(), c.shown);
    }
}

TEST(SecretMasking, EveryRoleChangeTheAdapterRunsIsMasked) {
    // Spelled every way the adapter takes; the password never shows.
    const char* const statements[] = {
        "SET ROLE VORNA_USER IDENTIFIED BY Zq9segredo",
        "  set\nrole\tVORNA_USER\nidentified\nby\nZq9segredo ;  ",
        "SET/*a*/ROLE/*b*/VORNA_USER/*c*/IDENTIFIED/*d*/BY/*e*/\"Zq9segredo\"/*f*/",
        "SET ROLE \"Vorna User\" IDENTIFIED BY \"Zq9 segredo\"",
        "SET ROLE VORNA_USER IDENTIFIED BY \"Zq9\"\"segredo\"",
        "--x\nSET--y\nROLE--z\nVORNA_USER--w\nIDENTIFIED--v\nBY--u\nZq9segredo--t",
    };
    for (const char* s : statements) {
        SCOPED_TRACE(s);
        const QString statement = QString::fromUtf8(s);
        const AdaptedSql a = AdaptOracleSql(statement, routines);
        ASSERT_EQ(a.statements.size(), 1);
        EXPECT_TRUE(a.statements.first().contains(QStringLiteral("Zq9"))) << "the routine gets the password";
        EXPECT_FALSE(MaskSecrets(statement).contains(QStringLiteral("Zq9"))) << MaskSecrets(statement).toStdString();
    }
}

TEST(SecretMasking, TheAdapterRefusesWhatItCannotReadAsOneRoleChange) {
    const struct {
        const char* statement;
        const char* error;
    } cases[] = {
        {"SET ROLE VORNA_USER IDENTIFIED BY \"pw", "ORA-01740"},
        {"SET ROLE \"VORNA_USER IDENTIFIED BY pw", "ORA-01740"},
        {"SET ROLE VORNA_USER IDENTIFIED BY 'pw'", "ORA-00988"},
        {"SET ROLE VORNA_USER IDENTIFIED BY ;", "ORA-00988"},
        {"SET ROLE VORNA_USER IDENTIFIED BY 123", "ORA-00988"},
        {"SET ROLE 'VORNA_USER'", "ORA-00990"},
        {"SET ROLE VORNA_USER IDENTIFIED pw", "ORA-00924"},
        {"SET ROLE VORNA_USER pw", "ORA-00933"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        try {
            AdaptOracleSql(QString::fromUtf8(c.statement), routines);
            ADD_FAILURE() << "accepted";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.error))) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QStringLiteral("pw"))) << e.message().toStdString();
        }
        EXPECT_FALSE(MaskSecrets(QString::fromUtf8(c.statement)).contains(QStringLiteral("pw")));
    }
}

TEST(SecretMasking, BoundValuesNamedAsSecretsAreMaskedInTraces) {
    TBoundParam marked{QStringLiteral("valor"), TFieldType::ftString, QStringLiteral("X1"), true};
    const QVector<TBoundParam> shown = MaskSecretParams({
        {QStringLiteral("PASSWORD"), TFieldType::ftString, QStringLiteral("A1")},
        {QStringLiteral("nova_senha"), TFieldType::ftString, QStringLiteral("B1")},
        {QStringLiteral("dbPwd"), TFieldType::ftFloat, 42.0},
        marked,
        {QStringLiteral("senha_vazia"), TFieldType::ftString, QVariant()},
        {QStringLiteral("empresa"), TFieldType::ftFloat, 1.0},
        {QStringLiteral("valor"), TFieldType::ftString, QStringLiteral("C1")},
    });
    ASSERT_EQ(shown.size(), 7);
    const QString hidden = QStringLiteral("********");
    EXPECT_EQ(shown[0].value, QVariant(hidden));
    EXPECT_EQ(shown[1].value, QVariant(hidden));
    EXPECT_EQ(shown[2].value, QVariant(hidden));
    EXPECT_EQ(shown[3].value, QVariant(hidden));
    EXPECT_TRUE(shown[4].value.isNull()) << "a null says nothing";
    EXPECT_EQ(shown[5].value.toDouble(), 1.0);
    EXPECT_EQ(shown[6].value, QVariant(QStringLiteral("C1")));
    for (const char* name : {"PASSWORD", "Senha", "pwd", "ROLE PASSWORD", "user_pwd_hash"})
        EXPECT_TRUE(NamesSecret(QString::fromUtf8(name))) << name;
    for (const char* name : {"valor", "SERVER NAME", "USER NAME", "pw", "passe"})
        EXPECT_FALSE(NamesSecret(QString::fromUtf8(name))) << name;
}

} // namespace
