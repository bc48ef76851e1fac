/*
 * Checks TQueryModel over an open TQuery, once for each test driver. Rows come in batches as the
 * view asks for them, and column headers come from the fields' display labels. Only the listed
 * columns accept edits, an accepted edit is written into the query's record, and closing the query
 * empties the model.
 */
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/query_model.h"
#include "platform/db/session.h"
#include "test_database.h"
#include "test_drivers.h"

#include <gtest/gtest.h>

using namespace vorna;

namespace {
// Through both drivers: the view reads as the query moves on either.
class QueryModel : public testing::TestWithParam<test::Driver> {};
INSTANTIATE_DRIVERS(QueryModel);
} // namespace

TEST_P(QueryModel, FetchesRowsAsTheViewAsksAndEditsInMemory) {
    test::TestDatabase data;
    TSession session(QStringLiteral("Test"));
    TDatabase db(nullptr, &session);
    db.setDatabaseName(QStringLiteral("Data_Base"));
    // The handle opens the test database through the driver under test; the query below finds it
    // by the name "Data_Base".
    db.setHandle(test::openTestDatabase(session, data, GetParam()));
    TQuery q(nullptr, &session);
    q.setDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().Add(QStringLiteral("select n, 'x' marca from vorna_fis.numeros order by n"));
    q.Open();
    q.FieldByName(QStringLiteral("n")).setDisplayLabel(QStringLiteral("Número"));

    TQueryModel model(&q);
    // With batches of 100, the single row read at open plus one fetch gives 101 rows. fetchedCount
    // below 1000 shows the query itself has not read ahead to the end.
    model.setBatchSize(100);
    // Only column 1 ("marca") is editable, so the edit to column 0 below is refused.
    model.setEditableColumns({1});
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Número"));
    EXPECT_EQ(model.rowCount(), 1);  // what the query had read when it opened
    ASSERT_TRUE(model.canFetchMore({}));
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 101);
    EXPECT_LT(q.fetchedCount(), 1000);
    while (model.canFetchMore({}))
        model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 1000);
    EXPECT_EQ(model.data(model.index(999, 0)).toString(), QStringLiteral("1000"));

    EXPECT_FALSE(model.setData(model.index(3, 0), 5));
    EXPECT_TRUE(model.setData(model.index(3, 1), QStringLiteral("v")));
    // Model row 3 is record number 4, as the check on the field value shows.
    q.setRecNo(4);
    EXPECT_EQ(q.FieldByName(QStringLiteral("marca")).AsString(), QStringLiteral("v"));
    q.Close();
    EXPECT_EQ(model.rowCount(), 0);
}
