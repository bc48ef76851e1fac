// FormatFloat and TFloatFormat against the plain reference formatter, mask by
// mask and number by number: every mask the reports and invoice forms print
// with, masks that stress the parser, and numbers where digit work goes wrong
// (ties on the 15th digit, carries, powers of ten, the ends of the double
// range, subnormals), then a few hundred thousand drawn with a fixed seed.
#include "format_float_reference.h"

#include "platform/core/format_settings.h"
#include "platform/report/format_float.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace vorna {
namespace {

const char* const kMasks[] = {
    // The price tables report.
    "#,0.0000;-#,0.0000", "#,0.000;-#,0.000", "#,0;-#,0",
    // The invoice forms.
    "###,###,##0.00", "#,###,##0.00", "##,##0.00", "##,###,##0.00", "#,###,###0.000", "##,###.000",
    "##0.00", "###.00", "###0.000", "#####.00", "00#.###", "000000", "#######", "#####", "#0.0", "#0",
    // Sections: zero and negative ones, empty ones, more than three.
    "#,0.00;(#,0.00);zero", "#,0.00;;zero", "0.00;", "0.00;;", ";;", "0;-0.000", "0.000;(0);\"nil\"",
    "#.##;#.#####;-", "0;1;2;3", "0.0;\"a;b\"0", "0.##;-0.####;'z'",
    // Forced and optional decimals, many places, no integer digits.
    "0.0#", "#.##", "#", "0", ".00", "#.0000000000000000000000", "0.##################", ",0",
    "0,000.000,0", "0..00", "#,##0.00#####",
    // Literals, quoted and not, with mask characters inside quotes, an
    // unclosed quote and text that is not ASCII.
    "\"R$ \"#,0.00", "0.0 'kg;'", "0%", "'0#.,;'0.00\"0#.,;\"", "0.00 \"unclosed;0.0", "€ #,0.00 ü",
    "\"Σ\"0.0'∑'", "x", "abc;def;ghi", "0.00\"\"", "'';'';''", "#,0.00\xF0\x9F\x92\xB0",
};

// Decimal comma and point (the reports'), the reverse, and a separator that
// is not ASCII.
struct Separators {
    char16_t decimal;
    char16_t thousand;
};
const Separators kSeparators[] = {{u',', u'.'}, {u'.', u','}, {u',', u'\u00A0'}};

// The numbers where the digit work is easiest to get wrong.
std::vector<double> edgeValues()
{
    std::vector<double> v = {
        0.0, -0.0, 1, -1, 0.5, -0.5, 2.675, -2.675, 0.125, 1.005, 999.9995, 999.995, 999.9996, 12.345,
        0.045, 1.5, 2.5, 0.00004, -0.00004, 0.00005, -0.00005, 0.0000499999, 0.000050001, 1234.5,
        -1234.5, 1234567.891, 123456789012.5, 9.999999999999999, 99999.99999999999, 0.1, 0.2, 0.3,
        1e-300, -1e-300, 1e-310, std::numeric_limits<double>::denorm_min(),
        3 * std::numeric_limits<double>::denorm_min(), DBL_MIN, DBL_MIN / 3, DBL_MAX, -DBL_MAX,
        DBL_EPSILON, 1.0 / 3, 2.0 / 3, -2.0 / 3, 9007199254740993.0, 4503599627370495.5,
        std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
    };
    for (int e = -30; e <= 30; ++e) {
        const double p = std::pow(10.0, e);
        v.push_back(p);
        v.push_back(-p);
        v.push_back(5 * p);
        v.push_back(9.5 * p);
        v.push_back(0.5 * p);
    }
    for (int e = 15; e <= 22; ++e) {
        const double p = std::pow(10.0, e);
        v.push_back(p + 1);
        v.push_back(p - 1);
        v.push_back(p + 5);
    }
    // Exact ties on the 15th significant digit: odd n times 2^-j whose
    // expansion n * 5^j has 16 digits (it ends in 5), and integers and
    // halves with 16 digits ending in 5.
    std::mt19937_64 random(20261217);
    for (int j = 1; j <= 52; ++j) {
        unsigned __int128 five = 1;
        for (int k = 0; k < j; ++k)
            five *= 5;
        const unsigned __int128 low = (static_cast<unsigned __int128>(1000000000000000ull) + five - 1) / five;
        const unsigned __int128 high = static_cast<unsigned __int128>(10000000000000000ull) / five;
        for (int draw = 0; draw < 40 && low <= high; ++draw) {
            std::uint64_t n = static_cast<std::uint64_t>(low + random() % (high - low + 1)) | 1u;
            if (n > (std::uint64_t{1} << 53) || n * five >= 10000000000000000ull)
                continue;
            v.push_back(std::ldexp(static_cast<double>(n), -j));
        }
    }
    for (int draw = 0; draw < 500; ++draw) {
        const std::uint64_t n = 1000000000000000ull + random() % 3000000000000000ull;
        v.push_back(static_cast<double>(n - n % 10 + 5));
        v.push_back(static_cast<double>(n / 10) + 0.5);
    }
    // Either side of every number so far, one unit in the last place away.
    const size_t count = v.size();
    for (size_t i = 0; i < count; ++i) {
        v.push_back(std::nextafter(v[i], HUGE_VAL));
        v.push_back(std::nextafter(v[i], -HUGE_VAL));
    }
    return v;
}

// Numbers drawn with a fixed seed: any bit pattern, prices and stocks as a
// catalogue holds them, and magnitudes spread over the decades.
std::vector<double> drawnValues(size_t count)
{
    std::mt19937_64 random(0x5eed);
    std::vector<double> v;
    v.reserve(count);
    while (v.size() < count) {
        switch (v.size() % 4) {
        case 0: {
            const std::uint64_t bits = random();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            v.push_back(d);
            break;
        }
        case 1:
            v.push_back(static_cast<double>(random() % 100000000) / 100.0);
            break;
        case 2:
            v.push_back(-static_cast<double>(random() % 100000000) / 10000.0);
            break;
        default:
            v.push_back(std::ldexp(std::uniform_real_distribution<double>(0.5, 1.0)(random),
                                   static_cast<int>(random() % 120) - 60));
            break;
        }
    }
    return v;
}

class FormatFloatAgainstReference : public testing::TestWithParam<Separators> {
protected:
    void SetUp() override
    {
        saved_ = FormatSettings();
        FormatSettings().DecimalSeparator = QChar(GetParam().decimal);
        FormatSettings().ThousandSeparator = QChar(GetParam().thousand);
    }
    void TearDown() override { FormatSettings() = saved_; }

    // Both ways in: the one-call function and a format kept for many numbers.
    void expectSame(const TFloatFormat& kept, double value)
    {
        const QString expected = reference::ReferenceFormatFloat(kept.Mask(), value);
        const QString once = FormatFloat(kept.Mask(), value);
        const QString many = kept.Format(value);
        if (once == expected && many == expected)
            return;
        ++mismatches_;
        if (mismatches_ <= 20) {
            char number[40];
            std::snprintf(number, sizeof number, "%.17g", value);
            ADD_FAILURE() << "mask \"" << kept.Mask().toStdString() << "\" with " << number << ": reference \""
                          << expected.toStdString() << "\", FormatFloat \"" << once.toStdString()
                          << "\", TFloatFormat \"" << many.toStdString() << '"';
        }
    }

    int mismatches_ = 0;

private:
    TFormatSettings saved_;
};

TEST_P(FormatFloatAgainstReference, EveryMaskOnTheEdgeNumbers)
{
    const std::vector<double> values = edgeValues();
    for (const char* mask : kMasks) {
        const TFloatFormat kept(QString::fromUtf8(mask));
        for (const double value : values)
            expectSame(kept, value);
    }
    EXPECT_EQ(mismatches_, 0);
}

TEST_P(FormatFloatAgainstReference, DrawnNumbersUnderEveryMask)
{
    std::vector<TFloatFormat> kept;
    for (const char* mask : kMasks)
        kept.emplace_back(QString::fromUtf8(mask));
    const TFloatFormat price(QStringLiteral("#,0.0000;-#,0.0000"));
    const TFloatFormat manyPlaces(QStringLiteral("0.0000000000000000000000"));
    const std::vector<double> values = drawnValues(300000);
    for (size_t i = 0; i < values.size(); ++i) {
        expectSame(kept[i % kept.size()], values[i]);
        expectSame(i % 2 ? price : manyPlaces, values[i]);
    }
    EXPECT_EQ(mismatches_, 0);
}

INSTANTIATE_TEST_SUITE_P(Separators, FormatFloatAgainstReference, testing::ValuesIn(kSeparators));

} // namespace
} // namespace vorna
