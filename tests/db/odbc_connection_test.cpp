// Connecting through ODBC: by connection string and by data source name,
// clear errors that never show a password, a connection handle someone else
// opened used without being closed, and the session's rules for handles.

#include "odbc_test_support.h"
#include "test_database.h"

#include "platform/db/database.h"
#include "platform/db/database_error.h"
#include "platform/db/drivers/odbc/odbc_connection.h"
#include "platform/db/query.h"
#include "platform/db/session.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

using namespace vorna;

namespace {

// Runs the count through whichever TDatabase of the session carries databaseName, so the caller
// must open that database, or hand it a handle, first. The single result row's first field is read
// as an integer; every test on the shared test data expects 2.
int companyCount(TSession& session, const QString& databaseName) {
    TQuery q(nullptr, &session);
    q.setDatabaseName(databaseName);
    q.SQL().Add(QStringLiteral("select count(*) as n from TIPOS"));
    q.Open();
    return static_cast<int>(q.Fields(0).AsInteger());
}

// Sets an environment variable for the scope, putting back what was there.
class ScopedEnv {
public:
    // Whether the variable was set is stored apart from its old value because qgetenv returns an
    // empty array both for an unset variable and for one set to empty. Without had_, the
    // destructor could not tell the two apart.
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    // An unset variable is removed again rather than left set to empty. Two ScopedEnv objects in
    // one test are undone in the reverse order of their declaration.
    ~ScopedEnv() { had_ ? qputenv(name_, old_) : qunsetenv(name_); }

private:
    // Only the caller's pointer is kept, so the name must outlive the object; the tests pass
    // string literals.
    const char* name_;
    bool had_;
    QByteArray old_;
};

// A failed open marks the test as failed but returns only from this helper, so the calling test
// goes on. The text is written as UTF-8, and an empty text yields an empty file.
void writeFile(const QString& path, const QString& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

} // namespace

TEST(OdbcConnection, ConnectsByConnectionStringAndByDataSourceName) {
    test::TestDatabase data;
    // Both cases open this one file, so each case expects the same count of 2 from TIPOS.
    const QString file = QDir(data.folder()).filePath(QStringLiteral("VORNA.db"));
    QTemporaryDir config;
    // The driver section gets its library from test::kSqliteOdbcDriver. The data source in
    // odbc.ini refers to that section by the name VornaSQLite, so the two files must agree on it.
    writeFile(config.filePath(QStringLiteral("odbcinst.ini")),
              QStringLiteral("[VornaSQLite]\nDriver=%1\n").arg(QString::fromLatin1(test::kSqliteOdbcDriver)));
    writeFile(config.filePath(QStringLiteral("odbc.ini")),
              QStringLiteral("[VornaTeste]\nDriver=VornaSQLite\nDatabase=%1\n").arg(file));
    // ODBCSYSINI names the folder that holds odbcinst.ini, and ODBCINI names the user's odbc.ini.
    // Both are set before any connection in this test and are restored when it ends, so an
    // installed configuration plays no part.
    ScopedEnv sys("ODBCSYSINI", config.path().toUtf8());
    ScopedEnv user("ODBCINI", config.filePath(QStringLiteral("odbc.ini")).toUtf8());

    // The cases differ only in the value given as SERVER NAME. One is a full connection string and
    // the other is a bare data source name, and the driver is expected to tell them apart itself.
    const struct {
        const char* what;
        QString server;
    } cases[] = {
        {"connection string", test::OdbcConnectionString(file, false)},
        {"data source name", QStringLiteral("VornaTeste")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh session and database, so nothing of the first case's connection
        // carries into the second.
        TSession session(QStringLiteral("Test"));
        TDatabase db(nullptr, &session);
        db.setDatabaseName(QStringLiteral("Data_Base"));
        db.setDriverName(QStringLiteral("ODBC"));
        db.setParams(TStrings{QStringLiteral("SERVER NAME=") + c.server});
        bool afterConnect = false;
        // The check runs inside the callback. It therefore proves that the handle is already in
        // place, and ODBC-typed, at the moment AfterConnect fires, and not only after Open
        // returns.
        db.AfterConnect = [&afterConnect](TDatabase& d) {
            afterConnect = d.Handle() && d.Handle()->driverName() == QLatin1String("ODBC");
        };
        db.Open();
        EXPECT_TRUE(afterConnect);
        // dynamic_cast yields null for a handle of any other class, and the ASSERT then stops the
        // case before conn is used.
        auto* conn = dynamic_cast<TOdbcConnection*>(db.Handle());
        ASSERT_NE(conn, nullptr);
        EXPECT_EQ(conn->dbmsName(), QStringLiteral("SQLite"));
        EXPECT_TRUE(conn->sqliteBackEnd());
        EXPECT_EQ(companyCount(session, QStringLiteral("Data_Base")), 2);
    }
}

// Each case must fail inside openConnection with an EDatabaseError. The message must begin with
// the expected text and hold no part of the password, and the session must be left with no
// connection.
TEST(OdbcConnection, FailuresAreClearAndNeverShowThePassword) {
    test::TestDatabase data;
    QTemporaryDir config;
    // Empty configuration files define no driver and no data source, so the unknown name gets
    // IM002 from the driver manager and not an entry from the user's own files.
    writeFile(config.filePath(QStringLiteral("odbcinst.ini")), QString());
    writeFile(config.filePath(QStringLiteral("odbc.ini")), QString());
    ScopedEnv sys("ODBCSYSINI", config.path().toUtf8());
    ScopedEnv user("ODBCINI", config.filePath(QStringLiteral("odbc.ini")).toUtf8());
    // The check below looks only for the part before the semicolon; a semicolon is the attribute
    // separator of a connection string.
    const QString secret = QStringLiteral("Segredo;42");
    const struct {
        const char* what;
        TStrings params;
        QString expected;  // the message begins so
    } cases[] = {
        {"unknown data source",
         TStrings{QStringLiteral("SERVER NAME=NaoExiste"), QStringLiteral("USER NAME=vorna"),
                  QStringLiteral("PASSWORD=") + secret},
         QStringLiteral("Unable to connect to the database: [SQLSTATE IM002, native 0] Data source name not found")},
        {"driver that is not there",
         TStrings{QStringLiteral("SERVER NAME=DRIVER=/nao/existe/libnada.so;Database=x.db"),
                  QStringLiteral("PASSWORD=") + secret},
         QStringLiteral("Unable to connect to the database: [SQLSTATE 01000, native 0] Can't open lib")},
        {"no server", TStrings{QStringLiteral("PASSWORD=") + secret},
         QStringLiteral("Unable to connect to the database: the connection parameters name no SERVER NAME")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TSession session(QStringLiteral("Test"));
        try {
            session.openConnection(QStringLiteral("ODBC"), c.params);
            // ADD_FAILURE, unlike FAIL, does not return from the test, so the connection count
            // below is still checked for that case.
            ADD_FAILURE() << "connected";
        } catch (const EDatabaseError& e) {
            // startsWith is used because the driver manager's text goes on past the prefix, for
            // example "and no default driver specified" after "Data source name not found".
            EXPECT_TRUE(e.message().startsWith(c.expected)) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QStringLiteral("Segredo"))) << e.message().toStdString();
        }
        // A failed connect must leave nothing registered in the session.
        EXPECT_EQ(session.connectionCount(), 0);
    }
}

// A handle the host connected itself: the session uses it, a component adopts
// it, and when both are done with it the host's connection still works.
TEST(OdbcConnection, AWrappedHandleIsUsedAndLeftOpen) {
    test::TestDatabase data;
    const QString file = QDir(data.folder()).filePath(QStringLiteral("VORNA.db"));
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)));
    // The ODBC version must be set on the environment before a connection handle is allocated from
    // it, as ODBC 3 requires.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)));
    QByteArray cs = test::OdbcConnectionString(file, false).toUtf8();
    // SQL_DRIVER_NOPROMPT with no window handle means that an incomplete string fails instead of
    // opening a dialog.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(cs.data()), SQL_NTS, nullptr,
                                               0, nullptr, SQL_DRIVER_NOPROMPT)));
    {
        // The block ends before the raw handle is used again, so the sessions, the handle object
        // and db are all destroyed first. The calls after the block show that none of that
        // disconnected dbc.
        TSession session(QStringLiteral("Host"));
        TSession other(QStringLiteral("Other"));
        // wrap builds a TOdbcConnection around the already connected dbc. adopt registers it with
        // session, and the returned TDbHandle is tied to session, which the stranger check below
        // relies on.
        TDbHandle handle = session.adopt(TOdbcConnection::wrap(session, dbc, QStringLiteral("vorna")));
        TDatabase db(nullptr, &session);
        db.setDatabaseName(QStringLiteral("Data_Base"));
        bool afterConnect = false;
        db.AfterConnect = [&afterConnect](TDatabase&) { afterConnect = true; };
        // db did not open this handle itself, so it is expected not to own it, and Close must
        // leave the connection open.
        db.setHandle(handle);
        EXPECT_FALSE(db.ownsHandle());
        EXPECT_FALSE(afterConnect);  // an adopted handle is someone else's established session
        EXPECT_EQ(companyCount(session, QStringLiteral("Data_Base")), 2);

        // stranger belongs to other, a different session from the one that adopted handle.
        TDatabase stranger(nullptr, &other);
        try {
            stranger.setHandle(handle);
            ADD_FAILURE() << "another session's handle adopted";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Database handle owned by a different session"));
        }
        // db is closed first and then the session's connection. After both, dbc must still answer
        // the raw calls below.
        db.Close();
        session.closeConnection(handle);
    }
    SQLHSTMT st = SQL_NULL_HSTMT;
    // A statement handle can only be allocated on a connection that is still connected, so this
    // ASSERT already shows that the connection survived.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st)));
    char sql[] = "select count(*) from TIPOS";
    EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(sql), SQL_NTS)));
    EXPECT_TRUE(SQL_SUCCEEDED(SQLFetch(st)));
    SQLINTEGER n = 0;
    SQLLEN ind = 0;
    // For a fixed-size C type such as SQL_C_SLONG, the buffer length argument is ignored, so 0 is
    // enough.
    SQLGetData(st, 1, SQL_C_SLONG, &n, 0, &ind);
    EXPECT_EQ(n, 2);
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    EXPECT_TRUE(SQL_SUCCEEDED(SQLDisconnect(dbc)));  // still connected until now
    // Handles are freed child before parent: the statement, then the connection, then the
    // environment.
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
}

// SET ROLE carries a password: the trace and the error show it masked, and a
// role set through ODBC runs on the back end's own routine.
TEST(OdbcConnection, RolePasswordsStayHidden) {
    test::TestDatabase data;
    const QString file = QDir(data.folder()).filePath(QStringLiteral("VORNA.db"));
    TSession session(QStringLiteral("Test"));
    QStringList traced;
    // The SQL text of every traced statement is collected, including that of a statement that
    // fails.
    session.setTraceCallback([&traced](const TTraceEvent& e) { traced << e.sql; });
    TDatabase db(nullptr, &session);
    db.setDatabaseName(QStringLiteral("Data_Base"));
    db.setHandle(session.openConnection(QStringLiteral("ODBC"), test::OdbcParams(file)));
    TQuery q(nullptr, &session);
    q.setDatabaseName(QStringLiteral("Data_Base"));
    // The first password is expected to be accepted and the second to be refused.
    q.SQL().setText(QStringLiteral("SET ROLE R_VORNA IDENTIFIED BY certa"));
    EXPECT_NO_THROW(q.ExecSQL());
    q.SQL().setText(QStringLiteral("SET ROLE R_VORNA IDENTIFIED BY errada"));
    try {
        q.ExecSQL();
        ADD_FAILURE() << "a wrong password was taken";
    } catch (const EDatabaseError& e) {
        // The message is compared whole, so it may name the role but must not contain the
        // password.
        EXPECT_EQ(e.message(), QStringLiteral("ORA-01979: missing or invalid password for role 'R_VORNA'"));
    }
    // Every password is masked as eight asterisks, whatever its length: both the five-letter one
    // and the six-letter one become ********, so the trace gives away neither the text nor its
    // length.
    EXPECT_EQ(traced, QStringList({QStringLiteral("SET ROLE R_VORNA IDENTIFIED BY ********"),
                                   QStringLiteral("SET ROLE R_VORNA IDENTIFIED BY ********")}));
}
