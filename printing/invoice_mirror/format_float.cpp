/*
 * Formats a number through a float mask in two passes over one section of it. splitSections cuts
 * the mask at unquoted semicolons, and FormatFloat picks the positive, negative or zero section.
 * scan counts that section's integer and fraction placeholders, and scaledDigits rounds the
 * magnitude to those fraction places as a digit string. A second walk over the section emits
 * literals, the decimal separator and each digit, puts integer digits that exceed the placeholders
 * before the first one, and inserts group separators by place value. The minus sign is added only
 * when the first section is used and the rounded value is not zero.
 */
#include "printing/invoice_mirror/format_float.h"

#include "platform/core/format_settings.h"

#include <QStringList>
#include <cmath>

namespace vorna {

namespace {

// The sections of a mask, split at ";" outside quoted text.
QStringList splitSections(const QString& mask)
{
    // Quote characters stay in the section, so later passes still see the quoted text. "#;'a;b'"
    // gives "#" and "'a;b'", and "0;;" gives "0" and two empty sections.
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

// Placeholder counts of one section, as found by scan.
struct Layout {
    int intCount = 0;     // placeholders before the decimal point
    int firstZero = -1;   // index of the first "0" among them, -1 for none
    int fracCount = 0;    // placeholders after it
    int minFrac = 0;      // fraction placeholders up to the last "0"
    bool grouping = false;
};

// Any "." switches to the fraction, and any "," sets grouping wherever it stands. For "#,##0.0#"
// the result is intCount 4, firstZero 3, fracCount 2 and minFrac 1.
Layout scan(const QString& section)
{
    Layout l;
    bool inFraction = false;
    QChar quote;
    for (QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        switch (c.unicode()) {
        case '\'':
        case '"': quote = c; break;
        case '.': inFraction = true; break;
        case ',': l.grouping = true; break;
        case '0':
            if (inFraction) {
                l.minFrac = ++l.fracCount;
            } else {
                // Records the position of the first integer "0" only.
                if (l.firstZero < 0)
                    l.firstZero = l.intCount;
                ++l.intCount;
            }
            break;
        case '#':
            if (inFraction)
                ++l.fracCount;
            else
                ++l.intCount;
            break;
        default: break;
        }
    }
    return l;
}

// |value| × 10^decimals rounded half away from zero, as a digit string
// without leading zeros ("0" for zero), from the value's 15 significant
// digits.
QString scaledDigits(double value, int decimals)
{
    if (value == 0)
        return QStringLiteral("0");
    // "d.dddddddddddddde±x"
    const QString e = QString::number(std::fabs(value), 'e', 14);
    // Fourteen decimals in exponent form give 15 significant digits: 2.675 yields the digits
    // "267500000000000" with exponent 0.
    const int ePos = static_cast<int>(e.indexOf(QLatin1Char('e')));
    QString digits = e.left(ePos);
    digits.remove(QLatin1Char('.'));
    const int exponent = e.mid(ePos + 1).toInt();
    // For 2.675 with two decimals, keep is 3 and the next digit is 5, so the result rounds up to
    // "268". 0.004 gives keep 0 and "0"; 0.005 gives "1".
    const int keep = exponent + 1 + decimals; // digits at powers >= -decimals
    if (keep < 0)
        return QStringLiteral("0");
    if (keep == 0)
        return digits.at(0) >= QLatin1Char('5') ? QStringLiteral("1") : QStringLiteral("0");
    // Reached when more digits are kept than the 15 read: 1e20 with no decimals keeps 21 digits,
    // padded with six zeros.
    if (keep >= digits.size())
        return digits + QString(keep - digits.size(), QLatin1Char('0'));
    const bool up = digits.at(keep) >= QLatin1Char('5');
    QString kept = digits.left(keep);
    // The carry runs through trailing nines: 9.995 with two decimals turns "999" into "1000".
    if (up) {
        int i = keep - 1;
        for (; i >= 0 && kept.at(i) == QLatin1Char('9'); --i)
            kept[i] = QLatin1Char('0');
        if (i < 0)
            kept.prepend(QLatin1Char('1'));
        else
            kept[i] = QChar(kept.at(i).unicode() + 1);
    }
    return kept;
}

} // namespace

QString FormatFloat(const QString& mask, double value)
{
    // NaN and infinities print as fixed words whatever the mask.
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");

    // An empty mask is the general format, like FloatToStr.
    if (mask.isEmpty())
        return FloatToStr(value);
    const QStringList sections = splitSections(mask);
    int chosen = 0;
    // A zero or negative value takes its own section only when that section is present and
    // nonempty. Negative zero compares equal to zero.
    if (value == 0 && sections.size() > 2 && !sections.at(2).isEmpty())
        chosen = 2;
    else if (value < 0 && sections.size() > 1 && !sections.at(1).isEmpty())
        chosen = 1;
    const QString& section = sections.at(chosen);
    const Layout l = scan(section);

    // Padding leaves at least one integer digit: "5" with two decimals becomes "005", split into
    // "0" and "05". Stripping zeros then empties the integer part, so a zero integer part prints
    // only under a forced "0".
    QString scaled = scaledDigits(value, l.fracCount);
    if (scaled.size() < l.fracCount + 1)
        scaled.prepend(QString(l.fracCount + 1 - scaled.size(), QLatin1Char('0')));
    QString intDigits = scaled.left(scaled.size() - l.fracCount);
    const QString fracDigits = scaled.right(l.fracCount);
    while (intDigits.startsWith(QLatin1Char('0')))
        intDigits.remove(0, 1);
    // Fraction digits beyond minFrac are dropped from the right while they are zero. With "0.0##",
    // 1.25 shows "25" and 1.5 shows just "5".
    int shownFrac = l.minFrac;
    for (int j = l.fracCount - 1; j >= shownFrac; --j) {
        if (fracDigits.at(j) != QLatin1Char('0')) {
            shownFrac = j + 1;
            break;
        }
    }
    // True when the rounded number is zero, so -0.001 with "0.00" prints without a minus.
    bool isZero = intDigits.isEmpty();
    for (QChar d : fracDigits)
        isZero = isZero && d == QLatin1Char('0');

    const TFormatSettings& fs = FormatSettings();
    const int intLen = static_cast<int>(intDigits.size());
    QString out;
    // The digit of the integer part at `place` (1 = units), and the group
    // separator that follows it.
    auto putIntDigit = [&](int place, QChar digit) {
        out += digit;
        // place counts from the units, so a separator follows places 4, 7 and so on: 1234567 gets
        // one after the 1 and one after the 4.
        if (l.grouping && place > 1 && (place - 1) % 3 == 0)
            out += fs.ThousandSeparator;
    };
    // Integer digits beyond the placeholders print before the first placeholder. With mask "0",
    // 1234 writes "123" there and "4" at the placeholder.
    auto putExcess = [&](int placeholders) {
        for (int j = 0; j < intLen - placeholders; ++j)
            putIntDigit(intLen - j, intDigits.at(j));
    };

    int intPos = 0;
    int fracPos = 0;
    bool inFraction = false;
    QChar quote;
    for (QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        switch (c.unicode()) {
        case '\'':
        case '"': quote = c; break;
        // Grouping is done by putIntDigit, so the comma itself prints nothing.
        case ',': break;
        case '.':
            if (!inFraction) {
                inFraction = true;
                // A mask with no integer placeholders, such as ".00", still prints the integer
                // digits before the point.
                if (l.intCount == 0)
                    putExcess(0);
                // No separator is printed when no fraction digit shows, so "0.##" with 3 prints
                // "3".
                if (shownFrac > 0)
                    out += fs.DecimalSeparator;
            }
            break;
        case '0':
        case '#':
            if (inFraction) {
                if (fracPos < shownFrac)
                    out += fracDigits.at(fracPos);
                ++fracPos;
            } else {
                if (intPos == 0)
                    putExcess(l.intCount);
                // place is the placeholder's position counted from the units. With "#,##0" and 56,
                // places 4 and 3 print nothing, while places 2 and 1 print "5" and "6". With 0,
                // only place 1, at or after firstZero, prints "0".
                const int place = l.intCount - intPos;
                if (place <= intLen)
                    putIntDigit(place, intDigits.at(intLen - place));
                else if (l.firstZero >= 0 && intPos >= l.firstZero)
                    putIntDigit(place, QLatin1Char('0'));
                ++intPos;
            }
            break;
        default: out += c; break;
        }
    }
    // The other sections print the magnitude alone.
    if (value < 0 && chosen == 0 && !isZero)
        out.prepend(QLatin1Char('-'));
    return out;
}

} // namespace vorna
