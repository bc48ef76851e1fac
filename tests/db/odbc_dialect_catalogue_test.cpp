// The dialect catalogue: what an embedded-engine connection publishes of its
// routines and session-private tables, read back by the ODBC driver so that a
// statement is adapted alike on either road.

#include "odbc_test_support.h"
#include "test_database.h"

#include "platform/db/database.h"
#include "platform/db/database_error.h"
#include "platform/db/drivers/odbc/odbc_connection.h"
#include "platform/db/drivers/sqlite/dialect_catalogue.h"
#include "platform/db/drivers/sqlite/sqlite_connection.h"
#include "platform/db/query.h"
#include "platform/db/session.h"

#include <QDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace vorna;

namespace {

// Calls the SQL function vorna_dialect_catalogue on db and returns its text. If prepare or step
// fails, it returns sqlite3_errmsg instead. When rc is given, it receives the last code:
// SQLITE_ROW on success and the failing code otherwise.
QString catalogueText(sqlite3* db, int* rc = nullptr) {
    sqlite3_stmt* st = nullptr;
    QString out;
    int r = sqlite3_prepare_v2(db, "select vorna_dialect_catalogue()", -1, &st, nullptr);
    // r takes the step result only if prepare succeeded; otherwise it keeps prepare's error code.
    if (r == SQLITE_OK && (r = sqlite3_step(st)) == SQLITE_ROW)
        out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    else
        out = QString::fromUtf8(sqlite3_errmsg(db));
    // If prepare failed, st is still null here, and finalizing a null statement does nothing.
    sqlite3_finalize(st);
    if (rc)
        *rc = r;
    return out;
}

} // namespace

// Each line holds a kind letter, a dotted name and an engine name, separated by tabs. The second
// case shows that names are upper-cased, CRLF is accepted and output comes in kind-letter order P,
// S, T, not input order. The third case drops an unknown kind, a line with two fields, a blank
// line and an empty name, and keeps only the last line.
TEST(DialectCatalogue, ReadsWhatItWritesAndSkipsWhatItCannotRead) {
    const struct {
        const char* text;
        const char* formatted;  // after a read, written again
    } cases[] = {
        {"F\tVORNA.PKG_VORNA.GET_EMPRESA\tVORNA__PKG_VORNA__GET_EMPRESA",
         "F\tVORNA.PKG_VORNA.GET_EMPRESA\tVORNA__PKG_VORNA__GET_EMPRESA"},
        {"P\tvorna.pkg.grava\tVORNA__PKG__GRAVA\r\nT\tVORNA.SALDO\tVORNA__SALDO\nS\tvorna.clausula_in\tCLAUSULA_IN",
         "P\tVORNA.PKG.GRAVA\tVORNA__PKG__GRAVA\nS\tVORNA.CLAUSULA_IN\tCLAUSULA_IN\nT\tVORNA.SALDO\tVORNA__SALDO"},
        {"X\tA.B\tc\nF\tONLY.TWO\n\nF\t\tempty\nF\tA.B\tA__B", "F\tA.B\tA__B"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TDialectCatalogue read = TDialectCatalogue::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(read.format(), QString::fromUtf8(c.formatted));
    }
    const TDialectCatalogue read = TDialectCatalogue::parse(QStringLiteral("T\tVORNA.SALDO\tVORNA__SALDO\nS\tVORNA.CLAUSULA_IN\tCLAUSULA_IN"));
    // The dotted name is found regardless of case: vorna.saldo matches VORNA.SALDO. A T entry
    // comes back through the routine lookup with kind Table.
    const auto routine = read.routineLookup()(QStringLiteral("vorna.saldo"));
    ASSERT_TRUE(routine.has_value());
    EXPECT_EQ(routine->kind, RoutineRef::Table);
    EXPECT_EQ(routine->sqliteName, QStringLiteral("VORNA__SALDO"));
    // S entries answer the session-table lookup, and a name that is not listed gives no value.
    EXPECT_EQ(read.sessionTableLookup()(QStringLiteral("VORNA.CLAUSULA_IN")), QStringLiteral("CLAUSULA_IN"));
    EXPECT_FALSE(read.sessionTableLookup()(QStringLiteral("VORNA.OUTRA")).has_value());
}

// Made when asked: a routine added after the connection was made is in it,
// and a wrapper that is gone leaves an error, never a dangling call.
TEST(DialectCatalogue, AnEmbeddedConnectionPublishesItsRoutinesAsTheyAreNow) {
    // The in-memory database belongs to the test. The inner block destroys the session and the
    // wrapping connection while native stays open.
    sqlite3* native = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &native), SQLITE_OK);
    {
        TSession session(QStringLiteral("Test"));
        // The catalogue is built each time the SQL function is called, so the texts read before
        // and after addProcedure differ.
        auto conn = TSqliteConnection::wrap(session, native, QStringLiteral("vorna"));
        const TDialectCatalogue before = TDialectCatalogue::parse(catalogueText(native));
        EXPECT_TRUE(before.routines.contains(QStringLiteral("NVL")));
        EXPECT_FALSE(before.routines.contains(QStringLiteral("TESTE.PKG.NOVA")));
        // The lowercase dotted name is published upper-cased as TESTE.PKG.NOVA. Its engine name,
        // TESTE__PKG__NOVA, has each dot replaced by two underscores.
        conn->addProcedure(QStringLiteral("teste.pkg.nova"), 0, [](TSqliteConnection&, const QVector<QVariant>&) { return QVariant(); });
        const TDialectCatalogue after = TDialectCatalogue::parse(catalogueText(native));
        ASSERT_TRUE(after.routines.contains(QStringLiteral("TESTE.PKG.NOVA")));
        EXPECT_EQ(after.routines.value(QStringLiteral("TESTE.PKG.NOVA")).kind, RoutineRef::Procedure);
        EXPECT_EQ(after.routines.value(QStringLiteral("TESTE.PKG.NOVA")).sqliteName, QStringLiteral("TESTE__PKG__NOVA"));
        // The SQL function and the connection's own catalogue must format to the same text, so
        // both roads see the same routines.
        EXPECT_EQ(catalogueText(native), conn->dialectCatalogue().format());
    }
    int rc = SQLITE_OK;
    // Once the connection is gone, the function still exists on native but fails with this
    // message. The step then returns SQLITE_ERROR, so rc is that code and not SQLITE_ROW.
    EXPECT_EQ(catalogueText(native, &rc), QStringLiteral("the connection's dialect catalogue is gone"));
    EXPECT_EQ(rc, SQLITE_ERROR);
    // native is closed by the test itself, after the connection that wrapped it is gone.
    sqlite3_close(native);
}

// Through ODBC the routines of the back end are called as the embedded
// driver calls them; a back end without the catalogue offers plain SQL only.
TEST(DialectCatalogue, TheOdbcDriverAdaptsWithTheBackEndsCatalogue) {
    test::TestDatabase data;
    const QString file = QDir(data.folder()).filePath(QStringLiteral("VORNA.db"));
    const struct {
        const char* what;
        // This flag is passed on to test::OdbcParams and decides whether the back end publishes
        // its routines.
        bool withRoutines;
        const char* expected;  // the value, or the beginning of the error
    } cases[] = {
        {"with the catalogue", true, "42"},
        {"without it", false, "[SQLSTATE HY000, native 1] near \"(\": syntax error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TSession session(QStringLiteral("Test"));
        TDatabase db(nullptr, &session);
        db.setDatabaseName(QStringLiteral("Data_Base"));
        db.setHandle(session.openConnection(QStringLiteral("ODBC"), test::OdbcParams(file, c.withRoutines)));
        TQuery q(nullptr, &session);
        q.setDatabaseName(QStringLiteral("Data_Base"));
        // With the catalogue, the dotted call is adapted and doubles 21 to 42. Without it, the
        // engine gets the dotted call as plain SQL and fails with a syntax error near "(".
        q.SQL().setText(QStringLiteral("select teste.pkg_teste.dobro(21) as d from TIPOS where ID = 1"));
        QString got;
        try {
            q.Open();
            got = q.Fields(0).AsString();
        } catch (const EDatabaseError& e) {
            got = e.message();
        }
        // The value 42 is compared as text, and an error only by its beginning, since the driver's
        // text may go on.
        EXPECT_TRUE(got.startsWith(QString::fromUtf8(c.expected))) << got.toStdString();
    }
}
