// Tables a schema file declares session-private: each connection works on
// rows of its own, by whatever name a statement reaches the table.

#include "platform/db/database_error.h"
#include "platform/db/drivers/sqlite/sqlite_connection.h"
#include "platform/db/session.h"
#include "test_drivers.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace vorna;

namespace {

// Opens the file straight through the SQLite library, outside the session, so the fixture can
// build schema files before any test connection exists. A failed open makes ASSERT_EQ return from
// this helper only, and a failed statement is reported with the engine's own message.
void runNative(const QString& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

// Reads the first column of the first row through a read-only native connection, so the check sees
// only what the file itself holds. An empty result gives "<no row>", which never equals a count.
QString nativeValue(const QString& file, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    QString out = sqlite3_step(st) == SQLITE_ROW
                      ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
                      : QStringLiteral("<no row>");
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Runs a query on one handle and returns the first column of its first row as text. A result with
// no rows gives an empty string, which is what the cases expect from connection b when its own
// rows hold no match.
QString firstValue(TDbHandle h, const QString& sql) {
    auto cursor = h->execute(sql, {});
    TRowBuffer rows(cursor->columnCount());
    return cursor->fetch(rows) ? rows.value(0, 0).toString() : QString();
}

// Through both drivers: on the SQLite ODBC driver the test extension wraps
// the connection as the embedded driver does.
class SessionPrivateTables : public testing::TestWithParam<test::Driver> {
protected:
    // Each test gets a fresh temporary folder. In VORNA.db, SESSION_PRIVATE_TABLES declares P
    // session-private, and P has a NOT NULL K with the unique index P_K; S is an ordinary table.
    // VORNA_FIS.db gets a plain table of its own.
    SessionPrivateTables() {
        runNative(dir.filePath("VORNA.db"), R"(
            CREATE TABLE SESSION_PRIVATE_TABLES (TABLE_NAME VARCHAR2(128) PRIMARY KEY);
            INSERT INTO SESSION_PRIVATE_TABLES VALUES ('P');
            CREATE TABLE P (K NUMBER NOT NULL, V VARCHAR2(10));
            CREATE UNIQUE INDEX P_K ON P (K);
            CREATE TABLE S (K NUMBER);
        )");
        runNative(dir.filePath("VORNA_FIS.db"), "CREATE TABLE EMPRESA (CODIGO_EMPRESA NUMBER);");
    }
    // Each call opens a new connection on the folder, with the driver this instance is
    // parameterized on, so two calls give two separate connections.
    TDbHandle connect() {
        return test::openTestFolder(session, dir.path(), GetParam());
    }

    // dir is declared before session, so it is built first and destroyed last, after the session
    // and its connections are gone.
    QTemporaryDir dir;
    TSession session{QStringLiteral("Test")};
};
INSTANTIATE_DRIVERS(SessionPrivateTables);

} // namespace

// The cases run in order on shared state. Row 1 from the first case is updated in the fourth, and
// row 3 from the third is deleted in the fifth. That leaves a with rows 1 and 2, so counting k > 1
// gives 1.
TEST_P(SessionPrivateTables, EachConnectionSeesItsOwnRowsOnly) {
    TDbHandle a = connect();
    TDbHandle b = connect();
    const struct {
        const char* write;  // on connection a
        // read runs on both connections; onA and onB are its expected first values, where an empty
        // string means no row.
        const char* read;
        const char* onA;
        const char* onB;
    } cases[] = {
        {"insert into vorna.p (k, v) values (1, 'um')", "select count(*) from vorna.p", "1", "0"},
        {"insert into VORNA.P values (2, 'dois')", "select v from p where k = 2", "dois", ""},
        {"insert into \"VORNA\".\"P\" values (3, 'tres')", "select vorna.p.v from vorna.p where vorna.p.k = 3", "tres", ""},
        {"update vorna.p set v = 'UM' where k = 1", "select max(v) from vorna . p where k < 2", "UM", ""},
        {"delete vorna.p where k = 3", "select count(*) from vorna.p x where x.k > 1", "1", "0"},
        // An ordinary table stays shared.
        {"insert into vorna.s values (1)", "select count(*) from vorna.s", "1", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.write);
        a->execute(QString::fromUtf8(c.write), {});
        EXPECT_EQ(firstValue(a, QString::fromUtf8(c.read)), QString::fromUtf8(c.onA));
        // On b the private table is empty, so a count reads "0" and a value query finds no row;
        // only the ordinary table S shows a's insert on b.
        EXPECT_EQ(firstValue(b, QString::fromUtf8(c.read)), QString::fromUtf8(c.onB));
    }
    // B's rows are B's: A's table takes them nowhere.
    b->execute(QStringLiteral("insert into vorna.p values (1, 'de b')"), {});
    // b stored key 1 in its own rows although a already holds key 1, and a still reads the value
    // it updated.
    EXPECT_EQ(firstValue(a, QStringLiteral("select v from vorna.p where k = 1")), QStringLiteral("UM"));
    EXPECT_EQ(firstValue(b, QStringLiteral("select v from vorna.p where k = 1")), QStringLiteral("de b"));
    // The table has the declared table's rules.
    EXPECT_THROW(a->execute(QStringLiteral("insert into vorna.p values (1, 'repetido')"), {}), EDatabaseError);
    EXPECT_THROW(a->execute(QStringLiteral("insert into vorna.p (v) values ('sem chave')"), {}), EDatabaseError);
    // A connection opened now starts empty, and the file's own table never
    // held a row.
    EXPECT_EQ(firstValue(connect(), QStringLiteral("select count(*) from vorna.p")), QStringLiteral("0"));
    // Even after every insert above, the file's own P counts 0 when read natively.
    EXPECT_EQ(nativeValue(dir.filePath("VORNA.db"), "select count(*) from P"), QStringLiteral("0"));
    // Closed, its rows are gone.
    session.closeConnection(b);
    EXPECT_EQ(firstValue(connect(), QStringLiteral("select count(*) from vorna.p")), QStringLiteral("0"));
}

// Adds to VORNA_FIS.db a SESSION_PRIVATE_TABLES row naming a table that file lacks. Opening the
// folder must then fail with a message naming the table qualified by its file's schema.
TEST_P(SessionPrivateTables, ADeclaredTableTheFileLacksIsAnError) {
    runNative(dir.filePath("VORNA_FIS.db"), R"(
        CREATE TABLE SESSION_PRIVATE_TABLES (TABLE_NAME VARCHAR2(128) PRIMARY KEY);
        INSERT INTO SESSION_PRIVATE_TABLES VALUES ('NAO_EXISTE');
    )");
    try {
        connect();
        FAIL() << "connected";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("VORNA_FIS.NAO_EXISTE"))) << e.message().toStdString();
    }
}
