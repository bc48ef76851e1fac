// Parameters become plain ODBC markers, one per occurrence, never inside a
// literal, a quoted name or a comment.

#include "platform/db/drivers/odbc/odbc_support.h"

#include <gtest/gtest.h>

using namespace vorna;

// names lists each distinct name once, in the order first seen, and markers gives one index into
// names per ? written. In the first case, :a and :A share index 0, so names match regardless of
// case and keep the first spelling. The other cases show that := is not a parameter and that names
// may begin with a digit or hold _, $ and accented letters.
TEST(OdbcMarkers, NamedParametersBecomeOneMarkerPerOccurrence) {
    const struct {
        const char* sql;
        const char* odbc;
        std::vector<int> markers;
        QStringList names;
    } cases[] = {
        {"select :a + :A + :b from dual", "select ? + ? + ? from dual", {0, 0, 1}, {"a", "b"}},
        {"select ':a', \"x:y\" from t where c = :c", "select ':a', \"x:y\" from t where c = ?", {0}, {"c"}},
        {"begin x := :valor; end;", "begin x := ?; end;", {0}, {"valor"}},
        {"select 1 -- :nao\n, :sim /* :nem */ from dual", "select 1 -- :nao\n, ? /* :nem */ from dual", {0}, {"sim"}},
        {"select :1, :_x$, :2 from t", "select ?, ?, ? from t", {0, 1, 2}, {"1", "_x$", "2"}},
        {"select 'it''s :x' from t where n = :n", "select 'it''s :x' from t where n = ?", {0}, {"n"}},
        {"select :ação from t", "select ? from t", {0}, {"ação"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        QStringList names;
        // names is filled through the reference; out.utf8 holds the rewritten text as UTF-8 bytes.
        const TOdbcStatementText out = NamedToOdbcMarkers(QString::fromUtf8(c.sql), names);
        EXPECT_EQ(out.utf8, std::string(c.odbc));
        EXPECT_EQ(out.markers, c.markers);
        EXPECT_EQ(names, c.names);
    }
}

// ?N markers are numbered from 1, so markers stores N-1 for each occurrence: ?12 becomes 11.
// Markers inside quotes or a comment stay as written. A bare ? is left alone and not counted,
// which is why the last case gives an empty list.
TEST(OdbcMarkers, NumberedMarkersOfTheAdapterBecomePlainOnes) {
    const struct {
        const char* sql;
        const char* odbc;
        std::vector<int> markers;
    } cases[] = {
        {"SELECT ?1 + ?2 + ?1", "SELECT ? + ? + ?", {0, 1, 0}},
        {"SELECT '?1', \"?2\" WHERE x = ?3", "SELECT '?1', \"?2\" WHERE x = ?", {2}},
        {"SELECT vorna_text(?12) -- ?1", "SELECT vorna_text(?) -- ?1", {11}},
        {"SELECT ? , ?", "SELECT ? , ?", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        // Unlike the named form, this takes no names list, since the number alone gives the
        // value's position.
        const TOdbcStatementText out = NumberedToOdbcMarkers(QString::fromUtf8(c.sql));
        EXPECT_EQ(out.utf8, std::string(c.odbc));
        EXPECT_EQ(out.markers, c.markers);
    }
}
