// What a driver's diagnostic record becomes as the layer's message: the
// server's ORA- text first and whole, any other text after its SQLSTATE and
// native code, and never a password.

#include "platform/db/drivers/odbc/odbc_support.h"

#include <gtest/gtest.h>

using namespace vorna;

// Bracketed driver tags such as [Oracle][ODBC][Ora] are dropped. If the text holds ORA-, the
// message begins there, with no SQLSTATE prefix and with the trailing newline removed; otherwise
// "[SQLSTATE s, native n] " is put first. For an SQLite back end, a trailing " (n)" is removed,
// but the same tail from another driver stays.
TEST(OdbcMessages, TheServersTextComesFirstAndSecretsNever) {
    const struct {
        const char* state;
        int native;
        const char* text;
        bool sqlite;
        const char* secret;
        // The expected message after passwords are masked. A PWD= value, a "Password =" value, an
        // IDENTIFIED BY value and the explicit secret all become eight asterisks.
        const char* message;
    } cases[] = {
        {"23000", 1, "[Oracle][ODBC][Ora]ORA-00001: unique constraint (VORNA.PK_EMPRESA) violated\n", false, "",
         "ORA-00001: unique constraint (VORNA.PK_EMPRESA) violated"},
        {"HY000", 20001, "[Oracle][ODBC][Ora]ORA-20001: Empresa sem permissão\nORA-06512: at line 1", false, "",
         "ORA-20001: Empresa sem permissão\nORA-06512: at line 1"},
        {"HY000", 1, "[SQLite]ORA-20001: falhou com 7 (1)", true, "", "ORA-20001: falhou com 7"},
        {"HY000", 19, "[SQLite]UNIQUE constraint failed: UNICOS.K (19)", true, "",
         "[SQLSTATE HY000, native 19] UNIQUE constraint failed: UNICOS.K"},
        {"42000", 19, "[Outro]Error (19)", false, "", "[SQLSTATE 42000, native 19] Error (19)"},
        {"IM002", 0, "[unixODBC][Driver Manager]Data source name not found and no default driver specified", false, "",
         "[SQLSTATE IM002, native 0] Data source name not found and no default driver specified"},
        {"28000", 1017, "[Oracle][ODBC]Login failed: DSN=vorna;UID=demo;PWD={a;b};Server=x", false, "",
         "[SQLSTATE 28000, native 1017] Login failed: DSN=vorna;UID=demo;PWD=********;Server=x"},
        // A braced value holds its own closing brace doubled.
        {"28000", 1017, "[Oracle][ODBC]Login failed: DSN=vorna;PWD={a}};b};Server=x", false, "",
         "[SQLSTATE 28000, native 1017] Login failed: DSN=vorna;PWD=********;Server=x"},
        {"28000", 0, "[Outro]cannot log in with Password = s3nha", false, "",
         "[SQLSTATE 28000, native 0] cannot log in with Password = ********"},
        {"28000", 1017, "[Oracle][ODBC][Ora]ORA-01017: invalid password Segredo42", false, "Segredo42",
         "ORA-01017: invalid password ********"},
        {"HY000", 1, "[SQLite]near \"IDENTIFIED\": syntax error in SET ROLE R IDENTIFIED BY certa (1)", true, "",
         "[SQLSTATE HY000, native 1] near \"IDENTIFIED\": syntax error in SET ROLE R IDENTIFIED BY ********"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // In "PWD={a}};b}", the braced value ends at the first } not followed by another }, so
        // a}};b is masked whole and ";Server=x" is kept.
        EXPECT_EQ(FormatOdbcMessage(QString::fromLatin1(c.state), c.native, QString::fromUtf8(c.text), c.sqlite,
                                    QString::fromUtf8(c.secret)),
                  QString::fromUtf8(c.message));
    }
}
