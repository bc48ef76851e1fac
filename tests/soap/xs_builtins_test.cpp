/*
 * Checks the lexical forms of TXSDecimal and TXSDateTime. Both must read back exactly the text
 * they were given, apart from surrounding whitespace, and must refuse malformed or out-of-range
 * values with ESoapError. TXSDateTime is also built from QDateTime and converted back. A final
 * table feeds the same texts to the UTF-8 and UTF-16 readers and requires the same stored value or
 * the same refusal message from both.
 */
#include "platform/soap/soap_error.h"
#include "platform/soap/xs_builtins.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace vorna::soap;

namespace {

// The original spelling survives: sign, "-0.00", trailing zeros, a bare leading or trailing dot,
// and more digits than a double holds.
TEST(TXSDecimal, KeepsTheExactText)
{
    for (const char* text : {"0", "-0.00", "+1", "12345678901234567890.1234567890123456789", ".5", "7.", "0.1"})
        EXPECT_EQ(TXSDecimal(QString::fromLatin1(text)).DecimalString(), QString::fromLatin1(text)) << text;
    // Only the surrounding whitespace goes; the trailing zero in 3.10 stays.
    EXPECT_EQ(TXSDecimal(u"  3.10 ").DecimalString(), QStringLiteral("3.10"));  // whitespace collapses
    // One above the lowest int64, converted without loss.
    EXPECT_EQ(TXSDecimal::fromInt64(-9223372036854775807LL).DecimalString(), QStringLiteral("-9223372036854775807"));
    // A default decimal reads as "0".
    EXPECT_EQ(TXSDecimal().DecimalString(), QStringLiteral("0"));
}

// Refused: empty text, a lone dot or sign, exponents, a comma, a second dot, special values, hex,
// and inner spaces.
TEST(TXSDecimal, RefusesWhatIsNotADecimalLiteral)
{
    for (const char* text : {"", ".", "-", "1e3", "1,5", "1.2.3", "NaN", "INF", "0x10", "1 000"})
        EXPECT_THROW(TXSDecimal(QString::fromLatin1(text)), ESoapError) << text;
}

// The round trip keeps seven fraction digits, offsets up to +14:00 and the year 0001.
TEST(TXSDateTime, ReadsAndWritesTheLexicalForm)
{
    // Written back exactly as read, fraction digits and zone included.
    for (const char* text : {"2024-02-29T23:59:58", "2024-01-02T03:04:05Z", "2024-01-02T03:04:05.1234567-03:00",
                             "1999-12-31T00:00:00+14:00", "0001-01-01T00:00:00"})
        EXPECT_EQ(TXSDateTime::fromXS(QString::fromLatin1(text))->NativeToXS(), QString::fromLatin1(text)) << text;
    // 03:04:05.25 at -03:00 is 06:04:05.250 in UTC.
    const auto dt = TXSDateTime::fromXS(u"2024-01-02T03:04:05.25-03:00")->AsDateTime();
    EXPECT_EQ(dt.toUTC(), QDateTime(QDate(2024, 1, 2), QTime(6, 4, 5, 250), Qt::UTC));
}

// Refused: 30 February, month 13, a date alone, 24:00:01, a dot with no digits, +15:00, trailing
// text, and a two-digit year.
TEST(TXSDateTime, RefusesInvalidValues)
{
    for (const char* text : {"", "2024-02-30T00:00:00", "2023-13-01T00:00:00", "2024-01-01", "2024-01-01T24:00:01",
                             "2024-01-01T00:00:00.", "2024-01-01T00:00:00+15:00", "2024-01-01T00:00:00Zjunk",
                             "24-01-01T00:00:00"})
        EXPECT_THROW(TXSDateTime::fromXS(QString::fromLatin1(text)), ESoapError) << text;
}

// A QDateTime in local time is written without a zone; a UTC one gets Z and three fraction digits
// for its milliseconds.
TEST(TXSDateTime, FromQtKeepsTheZoneOnlyWhenThereIsOne)
{
    EXPECT_EQ(TXSDateTime(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))).NativeToXS(), QStringLiteral("2024-05-06T07:08:09"));
    EXPECT_EQ(TXSDateTime(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 120), Qt::UTC)).NativeToXS(),
              QStringLiteral("2024-05-06T07:08:09.120Z"));
}

// What a reader of UTF-8 text stores, or the message it refuses with, is what
// the same text gives read as UTF-16.
TEST(XsBuiltins, Utf8TextReadsAsItsUtf16Form)
{
    // Valid values, the 24:00:00 boundary, invalid dates, and non-ASCII spaces and digits, so that
    // both readers are compared on the edge cases too.
    const char* const texts[] = {
        "2024-03-15T08:30:00-03:00",
        " \t2024-03-15T08:30:00.1250Z\r\n",
        "2024-12-31T24:00:00",
        "2024-12-31T24:00:00.000+14:00",
        "2024-12-31T24:00:01",
        "2024-02-30T00:00:00",
        "2024-03-15T08:30",
        "\xc2\xa0" "2024-03-15T08:30:00\xc2\xa0",  // no-break spaces around it
        "2024-03-15T08:30:00\xc3\xa9",
        "",
        "1234.567",
        " -0.5 ",
        "+.5",
        "5.",
        ".",
        "1e5",
        "\xe2\x80\x83" "12\xe2\x80\x83",  // em spaces around it
        "1\xc2\xa0" "2",
        "\xd9\xa1",  // an Arabic-Indic digit one
    };
    // Turns either result into one string, so a stored value and a refusal message are compared
    // the same way.
    const auto outcome = [](const std::function<QString()>& read) {
        try {
            return QStringLiteral("stored ") + read();
        } catch (const ESoapError& e) {
            return QStringLiteral("refused ") + e.message();
        }
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const std::string utf8(text);
        const QString utf16 = QString::fromUtf8(text);
        // The std::string_view overload reads UTF-8 and the QStringView overload reads UTF-16.
        EXPECT_EQ(outcome([&] { return TXSDateTime::fromXS(std::string_view(utf8))->NativeToXS(); }),
                  outcome([&] { return TXSDateTime::fromXS(QStringView(utf16))->NativeToXS(); }));
        EXPECT_EQ(outcome([&] { return TXSDecimal::fromXS(std::string_view(utf8))->DecimalString(); }),
                  outcome([&] { return TXSDecimal(utf16).DecimalString(); }));
    }
    // No-break spaces around a date-time are dropped like ordinary whitespace.
    EXPECT_EQ(TXSDateTime::fromXS(std::string_view("\xc2\xa0" "2024-03-15T08:30:00\xc2\xa0"))->NativeToXS(),
              QStringLiteral("2024-03-15T08:30:00"));
    EXPECT_EQ(TXSDecimal::fromXS(std::string_view(" -0.5 "))->DecimalString(), QStringLiteral("-0.5"));
}

} // namespace
