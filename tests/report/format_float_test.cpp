#include "platform/report/format_float.h"

#include <gtest/gtest.h>

namespace vorna {
namespace {

struct MaskCase {
    const char* mask;
    double value;
    const char* expected;
};

void PrintTo(const MaskCase& c, std::ostream* os)
{
    *os << '"' << c.mask << "\" with " << c.value;
}

// Brazilian separators: decimal comma, point for thousands.
class FormatFloatTest : public testing::TestWithParam<MaskCase> {};

TEST_P(FormatFloatTest, FormatsWithTheSystemSeparators)
{
    const MaskCase& c = GetParam();
    EXPECT_EQ(FormatFloat(QString::fromUtf8(c.mask), c.value), QString::fromUtf8(c.expected))
        << c.mask << " with " << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Masks, FormatFloatTest,
    testing::Values(
        // The report's price mask: four forced decimals, grouping, own minus.
        MaskCase{"#,0.0000;-#,0.0000", 1234567.891, "1.234.567,8910"},
        MaskCase{"#,0.0000;-#,0.0000", -12.5, "-12,5000"},
        MaskCase{"#,0.0000;-#,0.0000", 0.0, "0,0000"},
        MaskCase{"#,0.0000;-#,0.0000", 0.00004, "0,0000"},
        // Rounds away to zero: printed as zero, never "-0,0000".
        MaskCase{"#,0.0000;-#,0.0000", -0.00004, "0,0000"},
        MaskCase{"#,0.0000;-#,0.0000", -0.00005, "-0,0001"},
        MaskCase{"#,0.000;-#,0.000", 999.9996, "1.000,000"},
        MaskCase{"#,0;-#,0", 1234.5, "1.235"},
        MaskCase{"#,0;-#,0", -1234.5, "-1.235"},
        MaskCase{"#,0;-#,0", 12, "12"},
        // Half away from zero on the decimal digits, not the binary value.
        MaskCase{"0.00", 2.675, "2,68"},
        MaskCase{"0.00", 1.005, "1,01"},
        MaskCase{"0.00", -2.675, "-2,68"},
        // Optional decimals disappear when zero; forced ones stay.
        MaskCase{"0.0#", 3.1, "3,1"},
        MaskCase{"0.0#", 3.14159, "3,14"},
        MaskCase{"#.##", 7, "7"},
        MaskCase{"000", 7, "007"},
        MaskCase{"#", 0, ""},
        MaskCase{",0", 1234567, "1.234.567"},
        // Sections: zero section, empty negative section falls back.
        MaskCase{"#,0.00;(#,0.00);zero", 0, "zero"},
        MaskCase{"#,0.00;(#,0.00);zero", -5, "(5,00)"},
        MaskCase{"#,0.00;;zero", -5, "-5,00"},
        // Literals, quoted or not, and a ";" inside quotes.
        MaskCase{"\"R$ \"#,0.00", 1500, "R$ 1.500,00"},
        MaskCase{"0.0 'kg;'", 2.5, "2,5 kg;"},
        MaskCase{"0%", 45, "45%"},
        MaskCase{"#,0.00", 1e15, "1.000.000.000.000.000,00"},
        MaskCase{"0.000", 1e-9, "0,000"},
        MaskCase{"", 2.5, "2,5"}));

} // namespace
} // namespace vorna
