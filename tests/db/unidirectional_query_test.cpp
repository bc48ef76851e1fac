// A forward-only query: every row read in order, only the current one kept.

#include "platform/db/database.h"
#include "platform/db/database_error.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "test_database.h"
#include "test_drivers.h"

#include <gtest/gtest.h>

using namespace vorna;

namespace {

class UniDirectionalQuery : public testing::TestWithParam<test::Driver> {
protected:
    UniDirectionalQuery() {
        db.setDatabaseName(QStringLiteral("Data_Base"));
        db.setHandle(test::openTestDatabase(session, data, GetParam()));
        q.setDatabaseName(QStringLiteral("Data_Base"));
        // Set while the query is still closed; the last test shows the switch is refused once it
        // is open.
        q.setUniDirectional(true);
    }

    // Members are built in order: data first, so the files exist before the constructor body opens
    // them, then session before db and q, which take its address; destruction runs the other way
    // and removes the folder last.
    test::TestDatabase data;
    TSession session{QStringLiteral("Test")};
    TDatabase db{nullptr, &session};
    TQuery q{nullptr, &session};
};
INSTANTIATE_DRIVERS(UniDirectionalQuery);

} // namespace

TEST_P(UniDirectionalQuery, ReadsEveryRowKeepingOnlyTheCurrentOne) {
    q.SQL().Add(QStringLiteral("select n, 'linha ' || n texto from vorna_fis.numeros order by n"));
    q.Open();
    int expected = 1;
    for (; !q.Eof(); q.Next(), ++expected) {
        ASSERT_EQ(q.Fields(0).AsInteger(), expected);
        ASSERT_EQ(q.FieldByName(QStringLiteral("TEXTO")).AsString(), QStringLiteral("linha %1").arg(expected));
        ASSERT_EQ(q.RecNo(), expected);
        ASSERT_LE(q.fetchedCount(), 1);  // the rows it moved past are gone
    }
    // The loop leaves expected one past the last row, so 1001 means all 1000 rows of NUMEROS were
    // read, each once.
    EXPECT_EQ(expected, 1001);
    // At the end the last row is still the current one.
    EXPECT_EQ(q.Fields(0).AsInteger(), 1000);
    EXPECT_EQ(q.RecNo(), 1000);
}

TEST_P(UniDirectionalQuery, MovingBackIsRefused) {
    const struct {
        const char* what;
        std::function<void(TQuery&)> move;
    } cases[] = {
        {"First", [](TQuery& q) { q.First(); }},
        {"Prior", [](TQuery& q) { q.Prior(); }},
        {"RecNo back", [](TQuery& q) { q.setRecNo(1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        q.Close();
        q.SQL().setText(QStringLiteral("select n from vorna_fis.numeros order by n"));
        q.Open();
        // Two Next calls from row 1 leave the query on row 3, which every refused move must keep
        // as the current row.
        q.Next();
        q.Next();
        try {
            c.move(q);
            ADD_FAILURE() << "moved back to " << q.RecNo();
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Operation not allowed on a unidirectional dataset"));
        }
        EXPECT_EQ(q.Fields(0).AsInteger(), 3);
        q.setRecNo(10);  // forward is fine
        EXPECT_EQ(q.Fields(0).AsInteger(), 10);
        // RecordCount still reports all 1000 rows although only the current one is kept.
        EXPECT_EQ(q.RecordCount(), 1000);
    }
    EXPECT_THROW(q.setUniDirectional(false), EDatabaseError);  // not while open
}
