/*
 * Checks the server-style built-ins of the SQLite driver. OracleNumberToChar and OracleDateToChar
 * are called directly and compared with expected text. Then, on each test driver, expressions such
 * as nvl, decode, substr and to_char are evaluated through a TQuery in "select ... from dual" and
 * compared as text. The last test binds a number, joins it to text and checks how it is written.
 */
#include "platform/db/database.h"
#include "platform/db/drivers/sqlite/sqlite_builtins.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "test_database.h"
#include "test_drivers.h"

#include <gtest/gtest.h>

using namespace vorna;

struct NumberFormatCase {
    double value;
    const char* format;
    const char* expected;
};

class OracleNumberFormatTest : public testing::TestWithParam<NumberFormatCase> {};

TEST_P(OracleNumberFormatTest, FormatsLikeTheServer) {
    const auto& c = GetParam();
    EXPECT_EQ(OracleNumberToChar(c.value, QLatin1String(c.format)), QLatin1String(c.expected))
        << c.value << " " << c.format;
}

// The leading blank in results such as " 01" holds the sign, which -5 fills as "  -5". A value
// with more digits than the format, like 123 in "09", fills every position with '#'. A 0 in the
// format forces a digit, so 0.5 gives "   0.50" with "990.99" but "    .50" with "999.99". FM
// drops the padding.
INSTANTIATE_TEST_SUITE_P(
    Cases, OracleNumberFormatTest,
    testing::Values(NumberFormatCase{1, "09", " 01"},            // company codes in the company list
                    NumberFormatCase{12, "09", " 12"},
                    NumberFormatCase{123, "09", "###"},          // does not fit
                    NumberFormatCase{5, "999", "   5"},
                    NumberFormatCase{0, "999", "   0"},
                    NumberFormatCase{-5, "999", "  -5"},
                    NumberFormatCase{1234.5, "9,999.99", " 1,234.50"},
                    NumberFormatCase{34.5, "9,999.99", "    34.50"},
                    NumberFormatCase{0.5, "999.99", "    .50"},
                    NumberFormatCase{0.5, "990.99", "   0.50"},
                    NumberFormatCase{2.345, "FM990.00", "2.35"},
                    NumberFormatCase{1.5, "FM999.99", "1.5"},
                    NumberFormatCase{7, "FM09", "07"},
                    NumberFormatCase{-1234.567, "FM9G999D99", "-1,234.57"}));

// Without a format, a number drops the zero before its point, so 0.5 gives ".5" and -0.25 gives
// "-.25". The date codes DD, MM, YYYY, HH24, MI and SS are filled field by field.
TEST(OracleToChar, WithoutFormat) {
    EXPECT_EQ(OracleNumberToChar(42), QStringLiteral("42"));
    EXPECT_EQ(OracleNumberToChar(0.5), QStringLiteral(".5"));
    EXPECT_EQ(OracleNumberToChar(-0.25), QStringLiteral("-.25"));
    EXPECT_EQ(OracleDateToChar(QDateTime(QDate(2026, 1, 2), QTime(15, 4, 5)), QStringLiteral("DD/MM/YYYY HH24:MI:SS")),
              QStringLiteral("02/01/2026 15:04:05"));
}

namespace {

class BuiltinsTest : public testing::TestWithParam<test::Driver> {
protected:
    // Each test opens the shared test database under the alias "Data_Base" with the driver of this
    // instance; eval and the later test reach it by that name.
    BuiltinsTest() {
        db.setDatabaseName(QStringLiteral("Data_Base"));
        db.setHandle(test::openTestDatabase(session, data, GetParam()));
    }
    // Wraps the expression as column v of a one-row select from dual. It returns a null QVariant
    // for SQL null and the field's text otherwise, so results compare as text whatever type the
    // driver returns.
    QVariant eval(const QString& expr) {
        TQuery q(nullptr, &session);
        q.setDatabaseName(QStringLiteral("Data_Base"));
        q.SQL().Add(QStringLiteral("select ") + expr + QStringLiteral(" v from dual"));
        q.Open();
        return q.FieldByName(QStringLiteral("v")).IsNull() ? QVariant() : QVariant(q.FieldByName(QStringLiteral("v")).AsString());
    }
    // data and session are built before db, which takes the session's address, and db is destroyed
    // first.
    test::TestDatabase data;
    TSession session{QStringLiteral("Test")};
    TDatabase db{nullptr, &session};
};
INSTANTIATE_DRIVERS(BuiltinsTest);

} // namespace

// The expected texts show the conventions in use. A decimal result is written with a comma
// ("12,7"), and a date alone reads as DD/MM/YYYY. substr from 0 acts like substr from 1, and a
// start past the end gives null. Any null argument makes least null, and to_number accepts blanks
// around the digits.
TEST_P(BuiltinsTest, ServerFunctionsBehaveAsOnTheServer) {
    const std::vector<std::pair<const char*, QVariant>> cases = {
        {"'(' || to_char(1, '09') || ') ' || 'EMPRESA'", QStringLiteral("( 01) EMPRESA")},
        {"nvl(null, 'x')", QStringLiteral("x")},
        {"nvl('a', 'x')", QStringLiteral("a")},
        {"decode(2, 1, 'um', 2, 'dois', 'outro')", QStringLiteral("dois")},
        {"decode(9, 1, 'um', 'outro')", QStringLiteral("outro")},
        {"decode(null, null, 'nulo', 'outro')", QStringLiteral("nulo")},
        {"decode(9, 1, 'um')", QVariant()},
        {"substr('abcdef', 0, 2)", QStringLiteral("ab")},
        {"substr('abcdef', -2)", QStringLiteral("ef")},
        {"substr('abc', 5)", QVariant()},
        {"upper('ação')", QStringLiteral("AÇÃO")},
        {"lower('ÁGUA')", QStringLiteral("água")},
        {"lpad('7', 3, '0')", QStringLiteral("007")},
        {"rpad('ab', 4)", QStringLiteral("ab  ")},
        {"lpad('abcdef', 3)", QStringLiteral("abc")},
        {"trunc(12.789, 1)", QStringLiteral("12,7")},
        {"trunc('2026-12-16 18:45:00')", QStringLiteral("16/12/2026")},
        {"to_char(to_date('05/01/2026', 'DD/MM/YYYY'), 'YYYY-MM-DD')", QStringLiteral("2026-01-05")},
        {"to_number(' 12.5 ') * 2", QStringLiteral("25")},
        {"greatest(3, 9, 4)", QStringLiteral("9")},
        {"least(3, null, 4)", QVariant()},
        {"trim(USER)", QStringLiteral("VORNA")},
    };
    // Maps a null QVariant to "<null>", so expected nulls and text compare in one EXPECT_EQ and a
    // failure prints readably.
    auto show = [](const QVariant& v) { return v.isValid() ? v.toString().toStdString() : std::string("<null>"); };
    for (const auto& [expr, expected] : cases)
        EXPECT_EQ(show(eval(QString::fromUtf8(expr))), show(expected)) << expr;
}

// A number bound as a parameter and joined to a text reads as the server's
// digits, not the engine's "1.0"; used elsewhere it is still a number.
TEST_P(BuiltinsTest, BoundNumbersJoinedToTextReadAsTheServerWritesThem) {
    struct Case {
        QVariant value;
        const char* joined;
        // The expected text of :n / 2; the string case leaves it null, so only its joined text is
        // checked.
        const char* half;  // null: not checked
    };
    const Case cases[] = {
        {QVariant(1.0), "1 - x", "0,5"},
        {QVariant(2.5), "2.5 - x", "1,25"},
        {QVariant(-3.0), "-3 - x", "-1,5"},
        {QVariant(QStringLiteral("007")), "007 - x", nullptr},
    };
    for (const Case& c : cases) {
        TQuery q(nullptr, &session);
        q.setDatabaseName(QStringLiteral("Data_Base"));
        // The same :n is joined with || and also divided. For 1.0 one run thus shows the number
        // written as "1" in the text and still used as a number, giving "0,5".
        q.SQL().Add(QStringLiteral("select :n || ' - ' || 'x' j, :n / 2 h from dual"));
        // Doubles are bound with setAsFloat and everything else as a string, so "007" keeps its
        // leading zeros in the joined text.
        if (c.value.typeId() == QMetaType::Double)
            q.ParamByName(QStringLiteral("n")).setAsFloat(c.value.toDouble());
        else
            q.ParamByName(QStringLiteral("n")).setAsString(c.value.toString());
        q.Open();
        EXPECT_EQ(q.FieldByName(QStringLiteral("j")).AsString(), QLatin1String(c.joined)) << c.joined;
        if (c.half) {
            EXPECT_EQ(q.FieldByName(QStringLiteral("h")).AsString(), QLatin1String(c.half)) << c.joined;
        }
    }
}
