/*
 * Tests what the library's data module does on a connection it opens itself. It enables role
 * VORNA_USER with the password from VORNA_ROLE_PASSWORD, sets NLS parameters, and chooses the
 * company from DEFAULT COMPANY, or company 1 when none is given. Each test sets the parameters,
 * starts a TraceRecorder and reads EmpresaAtual, then checks the statements and bound parameters
 * sent, their order, and that the password appears in none of them. Adopting the host's handle
 * through DBSync must skip these steps. The last tests load a control-text translation file and
 * check which language ControlText answers in.
 */
#include "data/data_services.h"
#include "host/database/role_password.h"
#include "library_fixture.h"
#include "platform/db/database_error.h"
#include "platform/lang/cx_localizer.h"

#include <QFile>
#include <QTemporaryDir>

using namespace vorna;
using vorna::test::LibraryTest;

namespace {

class AfterConnectTest : public LibraryTest {
protected:
    // The data module connects by itself with these parameters.
    void useOwnConnection(const QStringList& extra) {
        // The demo folder is the server, the user is DEMO, and any extra lines such as DEFAULT
        // COMPANY follow.
        TStrings p{QStringLiteral("SERVER NAME=") + demo.folder(), QStringLiteral("USER NAME=DEMO")};
        for (const QString& l : extra)
            p.Add(l);
        database1().setParams(p);
    }
    // Makes `password` the one the demo database's role VORNA_USER accepts,
    // and the library's setting.
    void useRolePassword(const QString& password) {
        // The stored hash is derived from the row's salt, so the salt is read first, and exactly
        // one row must exist.
        const QStringList salt = hostRows(QStringLiteral("select sal from vorna.papel_banco where papel = 'VORNA_USER'"));
        ASSERT_EQ(salt.size(), 1);
        handle()->execute(QStringLiteral("update vorna.papel_banco set hash_senha = :h where papel = 'VORNA_USER'"),
                          {TBoundParam{"h", TFieldType::ftString, demo::rolePasswordHash(salt.first(), password)}});
        // The hash and the variable must change together: the variable holds what the module
        // sends, the hash what the role accepts.
        qputenv("VORNA_ROLE_PASSWORD", password.toUtf8());
    }
};

} // namespace

TEST_F(AfterConnectTest, SetsRoleNlsAndCompanyOneWhenNoneIsGiven) {
    useOwnConnection({});
    test::TraceRecorder trace;
    EXPECT_EQ(EmpresaAtual().toInt(), 1);
    // No host handle was adopted, so the module opened the connection itself and owns it.
    EXPECT_TRUE(database1().ownsHandle());
    const QStringList sent = trace.statements();
    ASSERT_GE(sent.size(), 4);
    // Role first, then NLS, then company. The trace shows the password masked as asterisks.
    EXPECT_EQ(sent.mid(0, 3), (QStringList{"SET ROLE VORNA_USER IDENTIFIED BY ********",
                                           "BEGIN VORNA.SET_NLS_PARAMETERS; END;",
                                           "BEGIN VORNA.PKG_VORNA.SET_EMPRESA(:empresa); END;"}));
    ASSERT_EQ(trace.events[2].params.size(), 1);
    EXPECT_EQ(trace.events[2].params[0].type, TFieldType::ftFloat);
    // The company travels as a bound float, 1 when no DEFAULT COMPANY is given.
    EXPECT_EQ(trace.events[2].params[0].value.toDouble(), 1.0);
    // The password is in no trace.
    for (const auto& e : trace.events)
        EXPECT_FALSE(e.sql.contains(test::DemoDatabase::rolePassword()));
}

TEST_F(AfterConnectTest, TakesTheDefaultCompanyFromTheParameters) {
    useOwnConnection({QStringLiteral("DEFAULT COMPANY=2")});
    EXPECT_EQ(EmpresaAtual().toInt(), 2);
    // SetEmpresa replaces the company chosen at connect; a later EmpresaAtual reads 3.
    DataModule_Library->SetEmpresa(3);
    EXPECT_EQ(EmpresaAtual().toInt(), 3);
}

TEST_F(AfterConnectTest, WrongRolePasswordFailsTheOpenAndKeepsTheConnection) {
    useOwnConnection({});
    qputenv("VORNA_ROLE_PASSWORD", "WRONG");
    try {
        EmpresaAtual();
        FAIL() << "expected the role to be refused";
    } catch (const EDatabaseError& e) {
        // The refusal must not echo the password it was given.
        EXPECT_FALSE(e.message().contains(QStringLiteral("WRONG")));
    }
    // A refused role fails the read, but the connection stays open.
    EXPECT_TRUE(database1().Connected());
}

// Whatever characters the password has, it is sent as one quoted password:
// the role is enabled, and the password shows in no statement the trace
// reports and in no parameter.
TEST_F(AfterConnectTest, PasswordShapes) {
    // These include spaces, quotes, semicolons, colons and comment starters, which would break or
    // extend the statement if pasted unquoted.
    const QString shapes[] = {
        QStringLiteral("7QKZ1MBDX0J8W2Y4T5R6V9N3P1LAE"),  // a leading digit, as one in four generated ones had
        QStringLiteral("senha com espaços"),
        QStringLiteral("a'b;c"),
        QStringLiteral("x:y"),
        QStringLiteral("p--q"),
        QStringLiteral("AB/*C"),
        QStringLiteral("VORNA_USER; DROP"),
    };
    for (const QString& password : shapes) {
        SCOPED_TRACE(password.toStdString());
        useRolePassword(password);
        // Closing makes the next read open a new connection with the new password.
        database1().Close();
        useOwnConnection({QStringLiteral("DEFAULT COMPANY=2")});
        test::TraceRecorder trace;
        try {
            EXPECT_EQ(EmpresaAtual().toInt(), 2);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.message().toStdString();
        }
        ASSERT_FALSE(trace.events.empty());
        // Whatever the shape, the first statement is the masked SET ROLE.
        EXPECT_EQ(trace.events[0].sql.toStdString(), "SET ROLE VORNA_USER IDENTIFIED BY ********");
        for (const auto& e : trace.events) {
            EXPECT_FALSE(e.sql.contains(password)) << e.sql.toStdString();
            // Bound parameters are checked too, not only the SQL text.
            for (const TBoundParam& p : e.params)
                EXPECT_FALSE(p.value.toString().contains(password));
        }
    }
}

TEST_F(AfterConnectTest, APasswordWithADoubleQuoteIsRefusedWithoutShowingIt) {
    // A double quote cannot stand inside the quoted password, so the module refuses it. The
    // message names the setting and the reason but not the value.
    const QString password = QStringLiteral("SEN\"HA");
    qputenv("VORNA_ROLE_PASSWORD", password.toUtf8());
    useOwnConnection({});
    test::TraceRecorder trace;
    try {
        EmpresaAtual();
        FAIL() << "expected the password to be refused";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("ROLE PASSWORD"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("double quote"))) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(QStringLiteral("SEN"))) << e.message().toStdString();
    }
    // The refusal comes before any SET ROLE is sent.
    for (const QString& s : trace.statements())
        EXPECT_FALSE(s.startsWith(QStringLiteral("SET ROLE"))) << s.toStdString();
}

// DEFAULT COMPANY is a company code as the host writes it; a text that
// would read as another number is refused with a message that names it.
TEST_F(AfterConnectTest, DefaultCompanyShapes) {
    // Surrounding blanks and a leading plus are accepted, and empty or blank means company 1. A
    // fraction, decimal separator, exponent, hex prefix, inner space, or a number too long for an
    // int is refused.
    const struct {
        const char* value;
        int company;  // 0: refused
    } cases[] = {
        {"2", 2},     {" 3 ", 3},  {"+4", 4},  {"", 1},      {"   ", 1},
        {"1.000", 0}, {"2.0", 0},  {"2,0", 0}, {"abc", 0},   {"1e1", 0},
        {"0x2", 0},   {"2 2", 0},  {"99999999999999999999", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Closing forces the next read to reconnect with this case's DEFAULT COMPANY.
        database1().Close();
        useOwnConnection({QStringLiteral("DEFAULT COMPANY=") + QLatin1String(c.value)});
        if (c.company) {
            EXPECT_EQ(EmpresaAtual().toInt(), c.company);
            continue;
        }
        try {
            EmpresaAtual();
            ADD_FAILURE() << "accepted";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.message().toStdString(),
                      "DEFAULT COMPANY must be a whole number (a company code), not '" + std::string(c.value) + "'");
        }
    }
}

TEST_F(AfterConnectTest, AdoptingTheHostHandleRunsNoAfterConnect) {
    test::TraceRecorder trace;
    library::DBSync(handle());
    for (const QString& s : trace.statements())
        EXPECT_FALSE(s.startsWith(QStringLiteral("SET ROLE"))) << s.toStdString();
}

namespace {

// EXPECT rather than ASSERT, since gtest's fatal assertions cannot return a value. The file name
// is the one LoadTranslations looks for.
QString writeTranslations(const QTemporaryDir& dir, const QString& text) {
    QFile f(dir.filePath(QStringLiteral("traducaodevexpress.ini")));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
    return dir.path();
}

} // namespace

TEST_F(LibraryTest, ControlTranslationsTakeTheSecondLanguage) {
    QTemporaryDir dir;
    // With two languages listed, the control texts come from the second, es.
    writeTranslations(dir, QStringLiteral("[Languages]\npt=Português\nes=Español\n"
                                          "[pt]\ncxSGridNone=Nenhum\n[es]\ncxSGridNone=Ninguno\n"));
    ASSERT_TRUE(DataModule_Library->LoadTranslations(dir.path()));
    EXPECT_TRUE(DataModule_Library->cxLocalizer->Active());
    EXPECT_EQ(ControlText(QStringLiteral("cxSGridNone"), QStringLiteral("None")), QStringLiteral("Ninguno"));
}

TEST_F(LibraryTest, ControlTranslationsWithOneLanguageTakeIt) {
    QTemporaryDir dir;
    writeTranslations(dir, QStringLiteral("[Languages]\npt=Português\n[pt]\ncxSGridNone=Nenhum\n"));
    ASSERT_TRUE(DataModule_Library->LoadTranslations(dir.path()));
    // With only one language listed, that one is used.
    EXPECT_EQ(ControlText(QStringLiteral("cxSGridNone"), QStringLiteral("None")), QStringLiteral("Nenhum"));
}

TEST_F(LibraryTest, NoTranslationFileIsNoError) {
    QTemporaryDir dir;
    // A missing file makes LoadTranslations return false, leaves the localizer inactive and makes
    // ControlText give back its default.
    EXPECT_FALSE(DataModule_Library->LoadTranslations(dir.path()));
    EXPECT_FALSE(DataModule_Library->cxLocalizer->Active());
    EXPECT_EQ(ControlText(QStringLiteral("cxSGridNone"), QStringLiteral("None")), QStringLiteral("None"));
}
