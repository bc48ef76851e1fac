// Numbers under a display mask: the report's price, stock and quantity
// columns and the invoice forms' totals all print through here, tens of
// thousands of cells a report, so a mask is read once into its sections and
// a number's digits are worked out in a char buffer, the text written once
// at its final size.
#include "platform/report/format_float.h"

#include "platform/core/format_settings.h"

#include <QVarLengthArray>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace vorna {

namespace {

constexpr int kSignificant = 15;

bool isQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

// Copies `count` significant digits out of to_chars' scientific form
// ("d.ddd…e±x") and returns the power of ten of the first.
int readScientific(const char* text, const char* end, char* digits, int count)
{
    digits[0] = text[0];
    std::memcpy(digits + 1, text + 2, static_cast<size_t>(count - 1));
    const char* exponentText = std::find(text, end, 'e') + 1;
    if (exponentText < end && *exponentText == '+')
        ++exponentText;
    int exponent = 0;
    std::from_chars(exponentText, end, exponent);
    return exponent;
}

// The 15 significant decimal digits of a finite number >= 0, rounded half
// away from zero on its exact value, and the power of ten of the first.
struct Significand {
    char digits[kSignificant];
    int exponent;
};

Significand significantDigits(double magnitude)
{
    // Two digits more, correctly rounded, settle the rounding unless they
    // read "50": then the value lies within half a unit of the midpoint and
    // only its exact expansion tells which side (an exact tie goes up).
    char text[40];
    const auto written = std::to_chars(text, text + sizeof text, magnitude,
                                       std::chars_format::scientific, kSignificant + 1);
    char digits[kSignificant + 2];
    int exponent = readScientific(text, written.ptr, digits, kSignificant + 2);
    const int beyond = (digits[kSignificant] - '0') * 10 + (digits[kSignificant + 1] - '0');
    bool up = beyond > 50;
    if (beyond == 50) {
        // No double has more than 767 significant digits: this is exact.
        char exact[800];
        const auto all = std::to_chars(exact, exact + sizeof exact, magnitude,
                                       std::chars_format::scientific, 780);
        exponent = readScientific(exact, all.ptr, digits, kSignificant + 1);
        up = digits[kSignificant] >= '5';
    }
    Significand s;
    std::memcpy(s.digits, digits, kSignificant);
    s.exponent = exponent;
    if (up) {
        int i = kSignificant - 1;
        while (i >= 0 && s.digits[i] == '9')
            s.digits[i--] = '0';
        if (i >= 0) {
            ++s.digits[i];
        } else {
            s.digits[0] = '1';
            ++s.exponent;
        }
    }
    return s;
}

} // namespace

// text[0] is a spare place for a carry out of the first digit, so the
// integer part is text[0, pointAt) with leading zeros, the fraction
// text[pointAt, pointAt + decimals).
struct TFloatFormat::Digits {
    QVarLengthArray<char, 64> text;
    int pointAt = 0;
    int integerBegin = 0;  // the first integer digit that is not a leading zero
    bool zero = true;      // every digit kept is zero
};

TFloatFormat::TFloatFormat(const QString& mask)
    : mask_(mask)
{
    const QChar* m = mask_.constData();
    const int n = static_cast<int>(mask_.size());
    if (n == 0)
        return;
    // ";" splits outside quotes; parts after the third are never used.
    int begin = 0;
    QChar quote;
    for (int i = 0; i <= n && sectionCount_ < 3; ++i) {
        if (i == n || (quote.isNull() && m[i] == u';')) {
            sections_[static_cast<size_t>(sectionCount_++)] = readSection(m, begin, i);
            begin = i + 1;
        } else if (!quote.isNull()) {
            if (m[i] == quote)
                quote = QChar();
        } else if (isQuote(m[i])) {
            quote = m[i];
        }
    }
}

TFloatFormat::Section TFloatFormat::readSection(const QChar* mask, int begin, int end)
{
    Section s;
    s.begin = begin;
    s.end = end;
    int intPlaceholders = 0;
    int firstForcedInt = -1;
    for (int i = begin; i < end; ++i) {
        const QChar c = mask[i];
        if (isQuote(c)) {
            int close = i + 1;
            while (close < end && mask[close] != c)
                ++close;
            s.literalChars += close - i - 1;
            i = close;
        } else if (c == u'0' || c == u'#') {
            const bool forced = c == u'0';
            if (s.hasPoint) {
                ++s.decimals;
                if (forced)
                    s.forcedDecimals = s.decimals;
            } else {
                if (forced && firstForcedInt < 0)
                    firstForcedInt = intPlaceholders;
                ++intPlaceholders;
            }
        } else if (c == u'.' && !s.hasPoint) {
            s.hasPoint = true;
        } else if (c == u',' && !s.hasPoint) {
            s.grouping = true;
        } else {
            ++s.literalChars;
        }
    }
    s.printsInteger = s.hasPoint || intPlaceholders > 0;
    s.minIntDigits = firstForcedInt < 0 ? 0 : intPlaceholders - firstForcedInt;
    return s;
}

// Rounds |value| half away from zero to `decimals` places, working on its 15
// significant decimal digits.
void TFloatFormat::roundTo(double value, int decimals, Digits& out)
{
    const Significand s = significantDigits(std::fabs(value));
    // Where the significant digits start among the places, counted from the
    // first integer place; a number below one gets leading zeros.
    int pointAt = s.exponent + 1;
    int lead = 0;
    if (pointAt <= 0) {
        lead = 1 - pointAt;
        pointAt = 1;
    }
    const int keep = pointAt + decimals;
    out.text.resize(keep + 1);
    char* text = out.text.data();
    std::memset(text, '0', static_cast<size_t>(keep + 1));
    if (lead < keep)
        std::memcpy(text + 1 + lead, s.digits, static_cast<size_t>(std::min(kSignificant, keep - lead)));
    const int next = keep - lead;  // the first significant digit dropped
    if (next >= 0 && next < kSignificant && s.digits[next] >= '5') {
        int i = keep;
        while (text[i] == '9')
            text[i--] = '0';
        ++text[i];
    }
    out.pointAt = pointAt + 1;
    int first = 0;
    while (first < out.pointAt && text[first] == '0')
        ++first;
    out.integerBegin = first;
    out.zero = first == out.pointAt
        && std::all_of(text + out.pointAt, text + keep + 1, [](char c) { return c == '0'; });
}

bool TFloatFormat::present(int section) const
{
    const Section& s = sections_[static_cast<size_t>(section)];
    return sectionCount_ > section && s.begin < s.end;
}

QString TFloatFormat::render(const Section& s, const Digits& d, bool minus) const
{
    const TFormatSettings& fs = FormatSettings();
    const char* digits = d.text.constData();
    const int intDigits = d.pointAt - d.integerBegin;
    const int intWidth = std::max(intDigits, s.minIntDigits);
    const int separators = s.grouping && intWidth > 0 ? (intWidth - 1) / 3 : 0;
    // Optional decimals go when zero, forced ones stay.
    int fraction = s.decimals;
    while (fraction > s.forcedDecimals && digits[d.pointAt + fraction - 1] == '0')
        --fraction;

    const int size = (minus ? 1 : 0) + s.literalChars
        + (s.printsInteger ? intWidth + separators : 0) + (fraction > 0 ? fraction + 1 : 0);
    QString out(size, Qt::Uninitialized);
    QChar* p = out.data();
    if (minus)
        *p++ = u'-';
    auto putInteger = [&] {
        const int padding = intWidth - intDigits;
        for (int k = 0; k < intWidth; ++k) {
            if (s.grouping && k > 0 && (intWidth - k) % 3 == 0)
                *p++ = fs.ThousandSeparator;
            *p++ = k < padding ? QChar(u'0') : QChar(char16_t(digits[d.integerBegin + k - padding]));
        }
    };

    const QChar* mask = mask_.constData();
    bool integerDone = false;
    bool pastPoint = false;
    int fracIndex = 0;
    for (int i = s.begin; i < s.end; ++i) {
        const QChar c = mask[i];
        if (isQuote(c)) {
            ++i;
            while (i < s.end && mask[i] != c)
                *p++ = mask[i++];
        } else if (c == u'0' || c == u'#') {
            if (pastPoint) {
                if (fracIndex < fraction)
                    *p++ = QChar(char16_t(digits[d.pointAt + fracIndex]));
                ++fracIndex;
            } else if (!integerDone) {
                // The whole integer part goes where its first placeholder is.
                putInteger();
                integerDone = true;
            }
        } else if (c == u'.' && !pastPoint) {
            if (!integerDone) {
                putInteger();
                integerDone = true;
            }
            pastPoint = true;
            if (fraction > 0)
                *p++ = fs.DecimalSeparator;
        } else if (c == u',' && !pastPoint) {
            // Grouping: the separators go in with the integer part.
        } else {
            *p++ = c;
        }
    }
    Q_ASSERT(p == out.constData() + size);
    return out;
}

QString TFloatFormat::Format(double value) const
{
    if (mask_.isEmpty())
        return FloatToStr(value);
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");

    const Section& first = sections_[0];
    Digits firstDigits;
    roundTo(value, first.decimals, firstDigits);
    if (firstDigits.zero && present(2)) {
        const Section& zero = sections_[2];
        Digits d;
        roundTo(0.0, zero.decimals, d);
        return render(zero, d, false);
    }
    if (value < 0 && present(1)) {
        const Section& negative = sections_[1];
        if (negative.decimals == first.decimals)
            return render(firstDigits.zero ? first : negative, firstDigits, false);
        Digits d;
        roundTo(value, negative.decimals, d);
        return d.zero ? render(first, firstDigits, false) : render(negative, d, false);
    }
    return render(first, firstDigits, value < 0 && !firstDigits.zero);
}

QString FormatFloat(const QString& mask, double value)
{
    return TFloatFormat(mask).Format(value);
}

} // namespace vorna
