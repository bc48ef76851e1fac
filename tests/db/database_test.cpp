/*
 * Tests how a TDatabase gets and gives up its connection through its session. A handle opened by
 * the session and adopted with setHandle is used but stays the session's, while one opened by Open
 * from driver name and params belongs to the component and goes away on Close. Each test gets a
 * fresh TestDatabase folder and session; params() points SERVER NAME at that folder, and
 * countEmpresas reads by alias name, so its answer shows which connection an alias reaches.
 * Refusals, AfterConnect, connection hooks and waiting on a locked schema file are covered too.
 */
#include "platform/db/database.h"
#include "platform/db/database_error.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "test_database.h"

#include <QDir>
#include <chrono>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

using namespace vorna;

namespace {

class DatabaseTest : public testing::Test {
protected:
    TStrings params() const { return {QStringLiteral("SERVER NAME=") + data.folder(), "USER NAME=vorna"}; }

    // The query names only the alias, so the count reaches whichever TDatabase holds that alias
    // now. The fixture has 3 companies; the 4 at the end of the file includes the row the other
    // writer commits.
    int countEmpresas(const QString& dbName) {
        TQuery q(nullptr, &session);
        q.setDatabaseName(dbName);
        q.SQL().Add(QStringLiteral("select count(*) N from vorna_fis.empresa"));
        q.Open();
        return static_cast<int>(q.FieldByName(QStringLiteral("n")).AsInteger());
    }

    test::TestDatabase data;
    TSession session{QStringLiteral("Test")};
};

} // namespace

TEST_F(DatabaseTest, AdoptedHandleIsUsedButNotOwned) {
    // The session opens and keeps this handle; the components below only adopt it.
    TDbHandle host = session.openConnection(QStringLiteral("SQLITE"), params());
    int afterConnect = 0;
    {
        TDatabase db(nullptr, &session);
        db.setDatabaseName(QStringLiteral("Data_Base"));
        // Adopting a handle is not a connect, so this stays at 0 through both setHandle calls.
        db.AfterConnect = [&](TDatabase&) { ++afterConnect; };
        db.setHandle(host);
        EXPECT_TRUE(db.Connected());
        EXPECT_FALSE(db.ownsHandle());
        // The alias matches without regard to case.
        EXPECT_EQ(countEmpresas(QStringLiteral("data_base")), 3);
        // Dropping the handle disconnects the component, but host is still the session's, so it
        // can be adopted again here and, after the scope, by another component.
        db.setHandle(nullptr);
        EXPECT_FALSE(db.Connected());
        EXPECT_TRUE(session.owns(host));
        db.setHandle(host);
    }
    // Neither dropping the handle nor destroying the component closed it.
    EXPECT_EQ(afterConnect, 0);
    ASSERT_TRUE(session.owns(host));
    // A second alias on the same handle reads the same 3 rows, showing the destructor left the
    // connection open.
    TDatabase other(nullptr, &session);
    other.setDatabaseName(QStringLiteral("Other"));
    other.setHandle(host);
    EXPECT_EQ(countEmpresas(QStringLiteral("Other")), 3);
}

TEST_F(DatabaseTest, HandleOfAnotherSessionIsRefused) {
    TSession foreign(QStringLiteral("Foreign"));
    TDbHandle h = foreign.openConnection(QStringLiteral("SQLITE"), params());
    TDatabase db(nullptr, &session);
    try {
        // The handle belongs to another session, so setHandle throws and the component stays
        // disconnected.
        db.setHandle(h);
        FAIL() << "expected a refusal";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Database handle owned by a different session"));
    }
    EXPECT_FALSE(db.Connected());
}

TEST_F(DatabaseTest, ParametersCannotChangeWhileConnected) {
    TDatabase db(nullptr, &session);
    db.setDatabaseName(QStringLiteral("Data_Base"));
    db.setDriverName(QStringLiteral("ORACLE"));
    db.setParams(params());
    db.Open();
    // Each setter is tried in turn while open; ADD_FAILURE, unlike FAIL, lets the loop go on to
    // the next one.
    for (auto change : std::vector<std::function<void()>>{
             [&] { db.setParams(TStrings{"A=1"}); },
             [&] { db.setParamsText(QStringLiteral("A=1\r\n")); },
             [&] { db.setDriverName(QStringLiteral("SQLITE")); },
             [&] { db.setDatabaseName(QStringLiteral("x")); }}) {
        try {
            change();
            ADD_FAILURE() << "expected a refusal";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Cannot perform this operation on an open database"));
        }
    }
    db.Close();
    // After Close the setters work again; the CRLF text gives two lines, with no empty third one
    // after the trailing break.
    db.setParamsText(QStringLiteral("A=1\r\nB=2\r\n"));
    EXPECT_EQ(db.Params().lines(), (QStringList{"A=1", "B=2"}));
}

TEST_F(DatabaseTest, OwnConnectionRunsAfterConnectAndIsClosedWithTheComponent) {
    TDatabase db(nullptr, &session);
    db.setDatabaseName(QStringLiteral("Data_Base"));
    db.setDriverName(QStringLiteral("ORACLE"));
    db.setParams(params());
    QStringList seen;
    db.AfterConnect = [&](TDatabase& d) { seen << d.DatabaseName(); };
    // A query on a closed database opens it.
    EXPECT_EQ(countEmpresas(QStringLiteral("Data_Base")), 3);
    EXPECT_EQ(seen, QStringList{"Data_Base"});
    EXPECT_TRUE(db.ownsHandle());
    // Owning the handle means Close gives it up: the session's count goes from 1 to 0.
    EXPECT_EQ(session.connectionCount(), 1);
    db.Close();
    EXPECT_EQ(session.connectionCount(), 0);
}

TEST_F(DatabaseTest, FailingAfterConnectLeavesTheConnectionOpen) {
    TDatabase db(nullptr, &session);
    db.setDatabaseName(QStringLiteral("Data_Base"));
    db.setParams(params());
    db.setDriverName(QStringLiteral("SQLITE"));
    // The throw from AfterConnect comes out of Open, yet the connection it ran on is not undone.
    db.AfterConnect = [](TDatabase&) { throw EDatabaseError(QStringLiteral("role refused")); };
    EXPECT_THROW(db.Open(), EDatabaseError);
    EXPECT_TRUE(db.Connected());
}

TEST_F(DatabaseTest, ConnectingWithoutServerNameFailsClearly) {
    TDatabase db(nullptr, &session);
    db.setDatabaseName(QStringLiteral("Data_Base"));
    db.setDriverName(QStringLiteral("ORACLE"));
    // No SERVER NAME is given, so Open fails with a message naming that key; a path that does not
    // exist fails as well.
    db.setParams(TStrings{"NET PROTOCOL=TNS", "DEFAULT COMPANY=1"});
    try {
        db.Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("SERVER NAME")));
    }
    EXPECT_FALSE(db.Connected());
    db.setParams(TStrings{QStringLiteral("SERVER NAME=/nonexistent/vorna")});
    EXPECT_THROW(db.Open(), EDatabaseError);
}

TEST_F(DatabaseTest, ClosingTheDatabaseClosesItsDataSets) {
    TDbHandle host = session.openConnection(QStringLiteral("SQLITE"), params());
    TDatabase db(nullptr, &session);
    db.setDatabaseName(QStringLiteral("Data_Base"));
    db.setHandle(host);
    TQuery q(nullptr, &session);
    q.setDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().Add(QStringLiteral("select * from vorna_fis.empresa"));
    q.Open();
    // The open query is counted by its database; Close deactivates it and the count falls to 0,
    // while the adopted handle stays with the session.
    EXPECT_EQ(db.DataSetCount(), 1);
    db.Close();
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(db.DataSetCount(), 0);
    EXPECT_TRUE(session.owns(host));
}

TEST_F(DatabaseTest, DuplicateNameInOneSessionIsRefused) {
    TDatabase a(nullptr, &session);
    a.setDatabaseName(QStringLiteral("Data_Base"));
    TDatabase b(nullptr, &session);
    // Alias names are compared without regard to case within a session; the refused name is not
    // kept.
    EXPECT_THROW(b.setDatabaseName(QStringLiteral("DATA_BASE")), EDatabaseError);
    EXPECT_TRUE(b.DatabaseName().isEmpty());
}

TEST_F(DatabaseTest, ConnectionHookRunsForEveryNewConnection) {
    int runs = 0;
    // A hook runs for each connection opened while it is registered: two before removal, none
    // after, so runs is 2.
    const int id = session.addConnectionHook([&](TConnection&) { ++runs; });
    session.openConnection(QStringLiteral("SQLITE"), params());
    session.openConnection(QStringLiteral("SQLITE"), params());
    session.removeConnectionHook(id);
    session.openConnection(QStringLiteral("SQLITE"), params());
    EXPECT_EQ(runs, 2);
}

TEST_F(DatabaseTest, FailingHookClosesTheNewConnection) {
    // A hook that throws makes openConnection throw, and the connection it ran on is not left
    // counted.
    session.addConnectionHook([](TConnection&) { throw EDatabaseError(QStringLiteral("no routines")); });
    EXPECT_THROW(session.openConnection(QStringLiteral("SQLITE"), params()), EDatabaseError);
    EXPECT_EQ(session.connectionCount(), 0);
}

// Another process writing one of the schema files holds it locked for a
// moment: a connection opening meanwhile waits its turn instead of failing
// with "database is locked".
TEST_F(DatabaseTest, OpeningWaitsForAWriterToFinish) {
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(QDir(data.folder()).filePath(QStringLiteral("VORNA_FIS.db")).toUtf8().constData(), &writer),
              SQLITE_OK);
    // A separate SQLite connection holds an exclusive lock with a row not yet committed; the
    // thread commits after 300 ms, so openConnection has to wait that long instead of failing.
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE; INSERT INTO EMPRESA VALUES (9, 'Em gravação');", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    std::thread finisher([writer] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr);
    });
    TDbHandle h = nullptr;
    EXPECT_NO_THROW(h = session.openConnection(QStringLiteral("SQLITE"), params()));
    finisher.join();
    sqlite3_close(writer);
    // h stays null only if openConnection threw; the database drops the handle before the session
    // closes it.
    if (h) {
        TDatabase db(nullptr, &session);
        db.setDatabaseName(QStringLiteral("Data_Base"));
        db.setHandle(h);
        EXPECT_EQ(countEmpresas(QStringLiteral("Data_Base")), 4);
        db.setHandle(nullptr);
        session.closeConnection(h);
    }
}
