#include "platform/soap/soap_error.h"
#include "platform/soap/xs_builtins.h"

#include <gtest/gtest.h>

using namespace vorna::soap;

namespace {

TEST(TXSDecimal, KeepsTheExactText)
{
    for (const char* text : {"0", "-0.00", "+1", "12345678901234567890.1234567890123456789", ".5", "7.", "0.1"})
        EXPECT_EQ(TXSDecimal(QString::fromLatin1(text)).DecimalString(), QString::fromLatin1(text)) << text;
    EXPECT_EQ(TXSDecimal(u"  3.10 ").DecimalString(), QStringLiteral("3.10"));  // whitespace collapses
    EXPECT_EQ(TXSDecimal::fromInt64(-9223372036854775807LL).DecimalString(), QStringLiteral("-9223372036854775807"));
    EXPECT_EQ(TXSDecimal().DecimalString(), QStringLiteral("0"));
}

TEST(TXSDecimal, RefusesWhatIsNotADecimalLiteral)
{
    for (const char* text : {"", ".", "-", "1e3", "1,5", "1.2.3", "NaN", "INF", "0x10", "1 000"})
        EXPECT_THROW(TXSDecimal(QString::fromLatin1(text)), ESoapError) << text;
}

TEST(TXSDateTime, ReadsAndWritesTheLexicalForm)
{
    // Written back exactly as read, fraction digits and zone included.
    for (const char* text : {"2024-02-29T23:59:58", "2024-01-02T03:04:05Z", "2024-01-02T03:04:05.1234567-03:00",
                             "1999-12-31T00:00:00+14:00", "0001-01-01T00:00:00"})
        EXPECT_EQ(TXSDateTime::fromXS(QString::fromLatin1(text))->NativeToXS(), QString::fromLatin1(text)) << text;
    const auto dt = TXSDateTime::fromXS(u"2024-01-02T03:04:05.25-03:00")->AsDateTime();
    EXPECT_EQ(dt.toUTC(), QDateTime(QDate(2024, 1, 2), QTime(6, 4, 5, 250), Qt::UTC));
}

TEST(TXSDateTime, RefusesInvalidValues)
{
    for (const char* text : {"", "2024-02-30T00:00:00", "2023-13-01T00:00:00", "2024-01-01", "2024-01-01T24:00:01",
                             "2024-01-01T00:00:00.", "2024-01-01T00:00:00+15:00", "2024-01-01T00:00:00Zjunk",
                             "24-01-01T00:00:00"})
        EXPECT_THROW(TXSDateTime::fromXS(QString::fromLatin1(text)), ESoapError) << text;
}

TEST(TXSDateTime, FromQtKeepsTheZoneOnlyWhenThereIsOne)
{
    EXPECT_EQ(TXSDateTime(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))).NativeToXS(), QStringLiteral("2024-05-06T07:08:09"));
    EXPECT_EQ(TXSDateTime(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 120), Qt::UTC)).NativeToXS(),
              QStringLiteral("2024-05-06T07:08:09.120Z"));
}

} // namespace
