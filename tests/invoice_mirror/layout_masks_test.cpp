/*
 * Checks FormatFloat against the masks the invoice layouts print with, and also against sections,
 * quoted literals and optional decimals. A 0 in the mask forces a digit and a # prints one only
 * when needed. A comma asks for thousands grouping and a point marks the decimals. The printed
 * separators come from the global FormatSettings, which these tests read as a comma for decimals
 * and a point for thousands; the last test swaps them to show that the output follows them.
 */
#include "platform/core/format_settings.h"
#include "platform/report/format_float.h"

#include <gtest/gtest.h>

using vorna::FormatFloat;

namespace {

// Every mask the invoice layouts print with, under the Brazilian separators
// the tests run with (decimal comma, point for thousands).
TEST(FormatFloat, MasksOfTheLayouts)
{
    struct Case {
        const char* mask;
        double value;
        const char* text;
    };
    // "000000" sets a minimum, not a width, so 1234567 prints all seven digits. Printed decimals
    // are rounded half up, so 999.995 gives "1.000,00" and 2.675 gives "2,68". Without a 0 before
    // the point, values under one get no integer digit: "#####.00" with 0 gives ",00", and
    // "#######" with 0 gives an empty text. Grouping is by three wherever the commas sit, so
    // "#,###,###0.000" gives "1.234,500".
    const Case cases[] = {
        {"000000", 1003, "001003"},
        {"000000", 0, "000000"},
        {"000000", 1234567, "1234567"},
        {"###,###,##0.00", 1234567.891, "1.234.567,89"},
        {"###,###,##0.00", 0, "0,00"},
        {"###,###,##0.00", 0.5, "0,50"},
        {"###,###,##0.00", 150, "150,00"},
        {"###,###,##0.00", 999.995, "1.000,00"},
        {"###,###,##0.00", 2.675, "2,68"},
        {"###,###,##0.00", -1234.5, "-1.234,50"},
        {"###,###,##0.00", 123456789012.5, "123.456.789.012,50"},
        {"00#.###", 12, "012"},
        {"00#.###", 0.25, "000,25"},
        {"00#.###", 1.0005, "001,001"},
        {"00#.###", 1234.5, "1234,5"},
        {"#####.00", 25.5, "25,50"},
        {"#####.00", 0, ",00"},
        {"#####.00", 123456.789, "123456,79"},
        {"#0.0", 12, "12,0"},
        {"#0.0", 0, "0,0"},
        {"#0.0", 7.25, "7,3"},
        {"##0.00", 3, "3,00"},
        {"##0.00", 17.5, "17,50"},
        {"#,###,##0.00", 850, "850,00"},
        {"#,###,##0.00", 12345678.9, "12.345.678,90"},
        {"###.00", 1234.5, "1234,50"},
        {"###.00", 0.5, ",50"},
        {"###.00", 0, ",00"},
        {"#######", 0, ""},
        {"#######", 1234, "1234"},
        {"#######", 12.6, "13"},
        {"#####", 101, "101"},
        {"##,###.000", 1234.5, "1.234,500"},
        {"##,###.000", 1234567.25, "1.234.567,250"},
        {"##,###.000", 0, ",000"},
        {"##,###,##0.00", 1234567.5, "1.234.567,50"},
        {"#0", 7.5, "8"},
        {"#0", 0, "0"},
        {"00", 1, "01"},
        {"00", 123, "123"},
        {"#,###,###0.000", 1234.5, "1.234,500"},
        {"#,###,###0.000", 0.125, "0,125"},
        {"###0.000", 1234.5, "1234,500"},
        {"##,##0.00", 85.5, "85,50"},
        {"##,##0.00", 12345.678, "12.345,68"},
    };
    // Failures name the mask and the value, since the whole table is checked in one loop.
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(QString::fromLatin1(c.mask), c.value), QString::fromLatin1(c.text))
            << c.mask << " " << c.value;
}

TEST(FormatFloat, SectionsLiteralsAndOptionalDecimals)
{
    struct Case {
        const char* mask;
        double value;
        const char* text;
    };
    // A negative value uses the second section without its own sign, so -5 gives "(5,00)", and a
    // zero uses the third section. An empty second section falls back to the first one, signed.
    // -0.001 rounds to zero and prints unsigned through the first section. An empty mask gives the
    // general form.
    const Case cases[] = {
        {"0.00;(0.00);zero", -5, "(5,00)"},
        {"0.00;(0.00);zero", 0, "zero"},
        {"0.00;(0.00);zero", 5, "5,00"},
        {"0.00;;zero", -5, "-5,00"},       // empty negative section: the first one, signed
        {"0.00", -0.001, "0,00"},           // rounds to zero: no sign
        {"'R$ '#,##0.00", 1234.5, "R$ 1.234,50"},
        {"0.0#", 1.5, "1,5"},
        {"0.0#", 1.555, "1,56"},
        {"0.##", 1, "1"},
        {"0#", 5, "05"},
        {".00", 12.5, "12,50"},
        {"", 2.5, "2,5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(QString::fromLatin1(c.mask), c.value), QString::fromLatin1(c.text))
            << c.mask << " " << c.value;
}

TEST(FormatFloat, PrintsWithTheSystemSeparators)
{
    vorna::TFormatSettings& fs = vorna::FormatSettings();
    // The settings are global, so a copy is taken and written back at the end. EXPECT_EQ does not
    // return on failure, so the restore still runs.
    const vorna::TFormatSettings saved = fs;
    fs.DecimalSeparator = QLatin1Char('.');
    fs.ThousandSeparator = QLatin1Char(',');
    // With point and comma swapped, the same mask prints "1,234,567.89".
    EXPECT_EQ(FormatFloat(QStringLiteral("###,###,##0.00"), 1234567.891), QStringLiteral("1,234,567.89"));
    fs = saved;
}

} // namespace
