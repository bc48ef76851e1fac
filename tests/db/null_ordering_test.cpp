// Where nulls sort: the server puts them after every value in ascending order
// and before them in descending order, unless the statement says otherwise.

#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "test_database.h"
#include "test_drivers.h"

#include <gtest/gtest.h>

using namespace vorna;

namespace {

// Rows (K, V, W): V and W hold nulls.
const char kRows[] =
    "(select 1 k, 20 v, 'b' w from dual union all select 2, null, 'a' from dual union all "
    " select 3, 10, null from dual union all select 4, null, null from dual union all "
    " select 5, 20, 'a' from dual)";

struct OrderCase {
    const char* select;  // %1 is the rows
    const char* keys;    // the K of the rows in the order read
};

class NullOrdering : public testing::TestWithParam<test::Driver> {
protected:
    NullOrdering() {
        db.setDatabaseName(QStringLiteral("Data_Base"));
        db.setHandle(test::openTestDatabase(session, data, GetParam()));
    }

    QString keysOf(const QString& sql) {
        TQuery q(nullptr, &session);
        q.setDatabaseName(QStringLiteral("Data_Base"));
        q.SQL().Add(sql);
        QStringList keys;
        for (q.Open(); !q.Eof(); q.Next())
            keys << q.Fields(0).AsString();
        return keys.join(QLatin1Char(' '));
    }

    test::TestDatabase data;
    TSession session{QStringLiteral("Test")};
    TDatabase db{nullptr, &session};
};
INSTANTIATE_DRIVERS(NullOrdering);

} // namespace

TEST_P(NullOrdering, FollowsTheServer) {
    const OrderCase cases[] = {
        {"select k from %1 order by v, k", "3 1 5 2 4"},
        {"select k from %1 order by v asc, k", "3 1 5 2 4"},
        {"select k from %1 order by v desc, k", "2 4 1 5 3"},
        {"select k from %1 order by v DESC , k DESC", "4 2 5 1 3"},
        // What the statement says holds.
        {"select k from %1 order by v nulls first, k", "2 4 3 1 5"},
        {"select k from %1 order by v desc nulls last, k", "1 5 3 2 4"},
        // Every term on its own, by position or by expression.
        {"select k, w from %1 order by 2 desc, v, k", "3 4 1 5 2"},
        {"select k from %1 order by coalesce(w, 'z') desc, v desc, k", "4 3 1 2 5"},
        {"select k from %1 order by case when v is null then null else w end, k", "5 1 2 3 4"},
        // Inside brackets: a sub-select and a window.
        {"select k from (select k, v from %1 order by v) x order by k desc", "5 4 3 2 1"},
        {"select k from %1 where k in (select k from %1 order by w) order by w, v desc", "2 5 1 4 3"},
        {"select k from (select k, row_number() over (order by v, k) r from %1) order by r", "3 1 5 2 4"},
        {"select k from (select k, row_number() over (partition by w order by v desc) r from %1) order by r, k",
         "1 2 4 3 5"},
        // Words that only look like the clause.
        {"select k from %1 where 'order by v' is not null order by v, k", "3 1 5 2 4"},
        {"select k from %1 order by v -- desc\n, k", "3 1 5 2 4"},
    };
    for (const OrderCase& c : cases) {
        const QString sql = QString::fromUtf8(c.select).arg(QString::fromUtf8(kRows));
        SCOPED_TRACE(c.select);
        EXPECT_EQ(keysOf(sql), QString::fromUtf8(c.keys));
    }
}
