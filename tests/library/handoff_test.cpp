/*
 * Tests DBSync, by which the host hands the library its database handle along with settings in
 * vorna_session rows whose names start with *BDE*. The library reads those rows ordered by
 * n_value, strips the marker from each name, makes the rows its parameter list, applies LANGUAGE
 * to the main dispatcher and deletes the rows. Other rows are left alone, and the handle is
 * adopted without being owned. The tests run through both drivers and cover repeat calls, data
 * sets left open, a handle from another session and a failed read.
 */
#include "library_fixture.h"
#include "platform/db/database_error.h"
#include "platform/lang/si_lang_dispatcher.h"

using namespace vorna;
using vorna::test::LibraryTest;

// Through both drivers: the host hands the library an embedded connection,
// or one through ODBC. The parameter comes first, so that it is there when
// the library's fixture opens the connection.
class HandoffTest : public testing::WithParamInterface<bool>, public LibraryTest {
protected:
    HandoffTest() : LibraryTest(GetParam()) {}
};
INSTANTIATE_TEST_SUITE_P(Drivers, HandoffTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Odbc" : "Embedded"; });

namespace {
// Reads the language now held by the library's main dispatcher.
int activeLanguage() { return DataModule_Library->siLangDispatcher_Main->ActiveLanguage(); }
}

TEST_P(HandoffTest, RowsBecomeTheParameterListInOrderAndAreDeleted) {
    handoffRow("*BDE*DEFAULT COMPANY", "2", 2);
    handoffRow("*BDE*LANGUAGE", "3", 1);
    hostExec("insert into vorna.vorna_session (name, c_value, n_value) values ('HOST SETTING', 'x', 0)");
    test::TraceRecorder trace;
    library::DBSync(handle());
    // The order follows n_value, not insertion: LANGUAGE has 1 and DEFAULT COMPANY has 2.
    EXPECT_EQ(params(), (QStringList{"LANGUAGE=3", "DEFAULT COMPANY=2"}));
    EXPECT_EQ(activeLanguage(), 3);
    EXPECT_EQ(trace.statements(),
              (QStringList{"select * from vorna.vorna_session where name like '*BDE*%' order by n_value",
                           "delete vorna.vorna_session where name like '*BDE*%'"}));
    // The host's own row is neither read nor touched.
    EXPECT_EQ(hostRows("select name, c_value from vorna.vorna_session"), QStringList{"HOST SETTING|x"});
    EXPECT_TRUE(database1().Connected());
    // The handle is adopted: same handle, connected, but not owned by the library.
    EXPECT_FALSE(database1().ownsHandle());
    EXPECT_EQ(database1().Handle(), handle());
}

TEST_P(HandoffTest, NamesLoseTheMarkerValuesKeepIt) {
    // Only the leading marker is removed, so the value keeps its own *BDE*, and a bare marker
    // gives an empty name.
    handoffRow("*BDE*SERVER NAME", "db*BDE*01", 1);
    handoffRow("*BDE*", "sem nome", 2);
    handoffRow("*BDE*LANGUAGE", "2", 3);
    // Both LANGUAGE lines stay in the list, but the active language comes from the first one, 2.
    handoffRow("*BDE*LANGUAGE", "3", 4);  // the first one counts
    // The lowercase marker does not match, so this row is neither listed nor deleted.
    handoffRow("*bde*USER NAME", "x", 5);  // not the marker: the host's row
    library::DBSync(handle());
    EXPECT_EQ(params(), (QStringList{"SERVER NAME=db*BDE*01", "=sem nome", "LANGUAGE=2", "LANGUAGE=3"}));
    EXPECT_EQ(activeLanguage(), 2);
    EXPECT_EQ(hostRows("select name from vorna.vorna_session"), QStringList{"*bde*USER NAME"});
}

TEST_P(HandoffTest, MissingOrBadLanguageMeansPortuguese) {
    // Each round first sets language 3, then sends an empty, non-numeric or fractional value, or
    // no row at all for nullptr. Every round must end in language 1.
    for (const char* value : std::initializer_list<const char*>{"", "inglês", "2.5", nullptr}) {
        handoffRow("*BDE*LANGUAGE", "3", 1);
        library::DBSync(handle());
        ASSERT_EQ(activeLanguage(), 3);
        if (value)
            handoffRow("*BDE*LANGUAGE", QString::fromUtf8(value), 1);
        library::DBSync(handle());
        EXPECT_EQ(activeLanguage(), 1) << (value ? value : "no row");
    }
}

TEST_P(HandoffTest, SecondCallWithoutRowsEmptiesTheListAndKeepsTheSession) {
    handoffRow("*BDE*DEFAULT COMPANY", "2", 1);
    library::DBSync(handle());
    // The second call finds no rows, so the list becomes empty, but the session still answers
    // queries.
    library::DBSync(handle());
    EXPECT_TRUE(params().isEmpty());
    TQuery q;
    q.setDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().Add(QStringLiteral("select count(*) N from vorna_fis.empresa"));
    q.Open();
    EXPECT_GT(q.FieldByName(QStringLiteral("N")).AsInteger(), 0);
}

TEST_P(HandoffTest, DataSetLeftOpenIsClosed) {
    library::DBSync(handle());
    TQuery q;
    q.setDatabaseName(QStringLiteral("data_base"));
    q.SQL().Add(QStringLiteral("select * from vorna_fis.empresa"));
    q.Open();
    // A new DBSync closes a data set left open on the library's database.
    library::DBSync(handle());
    EXPECT_FALSE(q.Active());
}

TEST_P(HandoffTest, HandleOfAnotherSessionIsRefused) {
    // A handle from a separate TSession is refused with this exact message.
    TSession other(QStringLiteral("Other"));
    TDbHandle foreign = other.openConnection(
        QStringLiteral("SQLITE"), TStrings{QStringLiteral("SERVER NAME=") + demo.folder()});
    try {
        library::DBSync(foreign);
        FAIL() << "expected a refusal";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Database handle owned by a different session"));
    }
}

TEST_P(HandoffTest, FailedReadKeepsTheHandleAndTheOldParameters) {
    handoffRow("*BDE*LANGUAGE", "3", 1);
    library::DBSync(handle());
    hostExec("drop table vorna.vorna_session");
    // Once the table is gone the read throws. The parameters, the language and the handle from the
    // earlier call remain.
    EXPECT_THROW(library::DBSync(handle()), EDatabaseError);
    EXPECT_EQ(params(), QStringList{"LANGUAGE=3"});
    EXPECT_EQ(activeLanguage(), 3);
    EXPECT_EQ(database1().Handle(), handle());
}
