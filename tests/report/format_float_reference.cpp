// The slow, plain reading of a number display mask, kept for the tests only:
// the one the platform used before it read masks once and worked its digits
// in a char buffer. The differential test holds TFloatFormat and FormatFloat
// to exactly this text. Never link it into the product.
#include "format_float_reference.h"

#include "platform/core/format_settings.h"

#include <QStringList>
#include <cmath>
#include <vector>

namespace vorna::reference {

namespace {

// Forced stands for "0", Optional for "#" and Point for the first "." of a section; every other
// character, and any quoted text, becomes a Literal.
enum class TokenKind { Forced, Optional, Point, Literal };

struct Token {
    TokenKind kind;
    QString text;  // Literal only
};

// The counts here are filled in by parseSection. For "0.0#", decimals is 2 and forcedDecimals is
// 1. For "00#.###", minIntDigits is 3.
struct Section {
    std::vector<Token> tokens;
    bool grouping = false;
    int decimals = 0;        // digit placeholders after the point
    int forcedDecimals = 0;  // up to and including the last "0" after the point
    int minIntDigits = 0;    // from the first "0" before the point to the point
    bool hasPoint = false;
};

// Splits on ";" outside quotes.
QStringList splitSections(const QString& mask)
{
    // Quote characters are kept in the part so that parseSection still sees them. "0.0 'kg;'"
    // stays one section. An unclosed quote swallows every later ";".
    QStringList parts;
    QString current;
    QChar quote;
    for (const QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            parts << current;
            current.clear();
            continue;
        }
        current += c;
    }
    parts << current;
    return parts;
}

Section parseSection(const QString& text)
{
    Section s;
    // Adjacent literal characters are merged into one token, so render appends them as one run.
    auto literal = [&](const QString& t) {
        if (!s.tokens.empty() && s.tokens.back().kind == TokenKind::Literal)
            s.tokens.back().text += t;
        else
            s.tokens.push_back({TokenKind::Literal, t});
    };
    int intPlaceholders = 0;
    int firstForcedInt = -1;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // An unclosed quote runs to the end of the section. Setting i to stop lets the loop's
            // ++i skip the closing quote.
            const int end = text.indexOf(c, i + 1);
            const int stop = end < 0 ? static_cast<int>(text.size()) : end;
            literal(text.mid(i + 1, stop - i - 1));
            i = stop;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            const bool forced = c == QLatin1Char('0');
            s.tokens.push_back({forced ? TokenKind::Forced : TokenKind::Optional, {}});
            if (s.hasPoint) {
                ++s.decimals;
                if (forced)
                    s.forcedDecimals = s.decimals;
            } else {
                if (forced && firstForcedInt < 0)
                    firstForcedInt = intPlaceholders;
                ++intPlaceholders;
            }
        } else if (c == QLatin1Char('.') && !s.hasPoint) {
            s.hasPoint = true;
            s.tokens.push_back({TokenKind::Point, {}});
        } else if (c == QLatin1Char(',') && !s.hasPoint) {
            s.grouping = true;
        } else {
            literal(QString(c));
        }
    }
    // The count runs from the first "0" to the point, whatever its position. "#0" gives 1, and
    // "###" gives 0.
    s.minIntDigits = firstForcedInt < 0 ? 0 : intPlaceholders - firstForcedInt;
    return s;
}

struct Digits {
    QString integer;   // no leading zeros; empty for zero
    QString fraction;  // exactly `decimals` digits
};

// Rounds |value| half away from zero to `decimals` places, working on its
// 15 significant decimal digits.
Digits roundedDigits(double value, int decimals)
{
    // Fourteen places in exponent form give 15 significant digits. For 2.675 the result is
    // "2.67500000000000e+00": mantissa "267500000000000", exponent 0.
    const QString e = QString::number(std::fabs(value), 'e', 14);  // d.dddddddddddddde±x
    const int ePos = static_cast<int>(e.indexOf(QLatin1Char('e')));
    QString mantissa = e.left(ePos);
    mantissa.remove(QLatin1Char('.'));
    const int exponent = e.mid(ePos + 1).toInt();
    // Place the digits so that index `pointAt` is the first fractional one.
    QString digits = mantissa;
    // For 0.00004 the exponent is -5, so pointAt is -4. Five zeros are prepended and pointAt
    // becomes 1, which leaves one integer digit of "0".
    int pointAt = exponent + 1;
    if (pointAt <= 0) {
        digits = QString(-pointAt + 1, QLatin1Char('0')) + digits;
        pointAt = 1;
    }
    const int keep = pointAt + decimals;
    // Zero padding covers masks asking for more places than the 15 digits reach, such as 22
    // decimals.
    if (digits.size() < keep)
        digits += QString(keep - digits.size(), QLatin1Char('0'));
    // Only the first dropped digit is looked at, and the value is already positive, so ties go
    // away from zero. For 2.675 at 2 places, keep is 3 and digit '5' rounds "267" up to "268".
    const bool up = keep < digits.size() && digits.at(keep) >= QLatin1Char('5');
    digits.truncate(keep);
    if (up) {
        int i = keep - 1;
        // The carry runs through trailing nines. For 999.9996 at 3 places, "999999" becomes all
        // zeros, then a "1" is prepended and pointAt moves to 4, giving integer "1000" and
        // fraction "000".
        while (i >= 0 && digits.at(i) == QLatin1Char('9'))
            digits[i--] = QLatin1Char('0');
        if (i >= 0) {
            digits[i] = QChar(digits.at(i).unicode() + 1);
        } else {
            digits.prepend(QLatin1Char('1'));
            ++pointAt;
        }
    }
    Digits d;
    d.integer = digits.left(pointAt);
    d.fraction = digits.mid(pointAt);
    // Leading zeros are stripped, so zero leaves an empty integer string.
    int lead = 0;
    while (lead < d.integer.size() && d.integer.at(lead) == QLatin1Char('0'))
        ++lead;
    d.integer.remove(0, lead);
    return d;
}

// This is true when rounding left no nonzero digit. It is what keeps -0.00004 at four places from
// printing a minus.
bool isZero(const Digits& d)
{
    if (!d.integer.isEmpty())
        return false;
    for (const QChar c : d.fraction) {
        if (c != QLatin1Char('0'))
            return false;
    }
    return true;
}

// A separator goes before each digit that has a multiple of three digits after it: "1234567"
// becomes "1.234.567" with a point separator. An empty string stays empty.
QString group(const QString& integer, QChar separator)
{
    QString out;
    const int n = static_cast<int>(integer.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += integer.at(i);
    }
    return out;
}

QString render(const Section& s, const Digits& d)
{
    const TFormatSettings& fs = FormatSettings();
    QString integer = d.integer;
    if (integer.size() < s.minIntDigits)
        integer = QString(s.minIntDigits - integer.size(), QLatin1Char('0')) + integer;
    if (s.grouping)
        integer = group(integer, fs.ThousandSeparator);
    QString fraction = d.fraction;
    // Trailing zeros are dropped only down to the last forced place. With "0.0#", 3.1 rounds to
    // fraction "10", which is chopped to "1".
    while (fraction.size() > s.forcedDecimals && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);

    QString out;
    bool integerDone = false;
    bool pastPoint = false;
    int fracIndex = 0;
    for (const Token& t : s.tokens) {
        switch (t.kind) {
        case TokenKind::Literal:
            out += t.text;
            break;
        case TokenKind::Forced:
        case TokenKind::Optional:
            if (pastPoint) {
                // Placeholders past the chopped fraction print nothing.
                if (fracIndex < fraction.size())
                    out += fraction.at(fracIndex);
                ++fracIndex;
            } else if (!integerDone) {
                // The whole integer part goes where its first placeholder is.
                out += integer;
                integerDone = true;
            }
            break;
        case TokenKind::Point:
            if (!integerDone) {
                out += integer;
                integerDone = true;
            }
            pastPoint = true;
            // Without fraction digits the decimal separator is left out, so "#.##" with 7 prints
            // "7".
            if (!fraction.isEmpty())
                out += fs.DecimalSeparator;
            break;
        }
    }
    return out;
}

} // namespace

QString ReferenceFormatFloat(const QString& mask, double value)
{
    // An empty mask defers to FloatToStr. NaN and infinities get fixed text whatever the mask.
    if (mask.isEmpty())
        return FloatToStr(value);
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");

    const QStringList parts = splitSections(mask);
    const Section first = parseSection(parts.at(0));
    const Digits firstDigits = roundedDigits(value, first.decimals);

    // The zero section is chosen by rounding under the first section's decimals, not the zero
    // section's own. It is then rendered from 0.0.
    if (isZero(firstDigits) && parts.size() > 2 && !parts.at(2).isEmpty()) {
        const Section zero = parseSection(parts.at(2));
        return render(zero, roundedDigits(0.0, zero.decimals));
    }
    // The negative section is rendered from the absolute value and carries its own sign text, so
    // no minus is added. If the value rounds to zero there, the first section is used unsigned
    // instead.
    if (value < 0 && parts.size() > 1 && !parts.at(1).isEmpty()) {
        const Section negative = parseSection(parts.at(1));
        const Digits d = roundedDigits(value, negative.decimals);
        if (!isZero(d))
            return render(negative, d);
        return render(first, firstDigits);
    }
    const QString text = render(first, firstDigits);
    // The minus is added only when digits survive rounding. -0.0 is not below zero, so it never
    // gets one.
    return value < 0 && !isZero(firstDigits) ? QStringLiteral("-") + text : text;
}

} // namespace vorna::reference
