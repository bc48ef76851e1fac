/*
 * Reads and writes the xs:dateTime and xs:decimal lexical forms and gives the boxed value and SOAP
 * error types their out-of-line destructors. One template parser serves both QStringView and UTF-8
 * std::string_view input through the overloaded unit, length and slice helpers, which read one
 * code unit at a time. The UTF-8 entry points try the bytes trimmed of XML white space first; on
 * failure they hand the text to the UTF-16 path, which either accepts it after wider trimming or
 * throws ESoapError quoting it. TXSDateTime keeps the fraction digits and whether a zone was given
 * so NativeToXS rebuilds the text, and TXSDecimal stores the checked text itself.
 */
#include "platform/soap/xs_builtins.h"

#include "platform/soap/soap_error.h"

#include <QDate>

#include <charconv>
#include <string_view>
#include <cmath>

namespace vorna::soap {

Owned::~Owned() = default;
ESoapError::~ESoapError() = default;

// The base class is built before the members, so faultCode and faultString are formatted, as in
// "SOAP fault Client: Bad request", before the member initializers move them away; the detail goes
// only into detail_.
ESoapFault::ESoapFault(QString faultCode, QString faultString, QString detail)
    : ESoapError(QStringLiteral("SOAP fault %1: %2").arg(faultCode, faultString)), code_(std::move(faultCode)),
      string_(std::move(faultString)), detail_(std::move(detail))
{
}

ESoapFault::~ESoapFault() = default;
BytesBox::~BytesBox() = default;
VariantBox::~VariantBox() = default;

namespace {

// The lexical forms are ASCII: they are read the same from UTF-16 and from
// UTF-8, one code unit at a time.
char16_t unit(QStringView t, qsizetype i)
{
    return t[i].unicode();
}

char16_t unit(std::string_view t, qsizetype i)
{
    // Casting through unsigned char turns bytes at or above 0x80 into 128..255 rather than
    // negative values, so they fail every digit test.
    return static_cast<unsigned char>(t[size_t(i)]);
}

qsizetype length(QStringView t)
{
    return t.size();
}

qsizetype length(std::string_view t)
{
    return qsizetype(t.size());
}

QString slice(QStringView t, qsizetype pos, qsizetype n)
{
    return t.sliced(pos, n).toString();
}

QString slice(std::string_view t, qsizetype pos, qsizetype n)
{
    // Only called on spans already checked to be ASCII digits, so reading them as Latin-1 gives
    // the same characters.
    return QString::fromLatin1(t.data() + pos, n);
}

// Reads exactly `n` digits at `pos`; -1 when they are not there.
template <class View>
int digits(View t, qsizetype& pos, int n)
{
    // pos moves only on success: asking for 4 digits in "20" returns -1 and leaves pos where it
    // was.
    if (pos + n > length(t))
        return -1;
    int v = 0;
    for (int k = 0; k < n; ++k) {
        const char16_t c = unit(t, pos + k);
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    pos += n;
    return v;
}

template <class View>
bool expect(View t, qsizetype& pos, char16_t c)
{
    if (pos < length(t) && unit(t, pos) == c) {
        ++pos;
        return true;
    }
    return false;
}

template <class View>
bool isDigitAt(View t, qsizetype p)
{
    return p < length(t) && unit(t, p) >= u'0' && unit(t, p) <= u'9';
}

QString latin1(std::string_view t)
{
    return QString::fromLatin1(t.data(), qsizetype(t.size()));
}

} // namespace

namespace detail {

std::string_view xmlTrimmed(std::string_view t)
{
    // Only XML's four white space characters; a no-break space is left in place for the UTF-16
    // retry to handle.
    const auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!t.empty() && ws(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && ws(t.back()))
        t.remove_suffix(1);
    return t;
}

} // namespace detail

TXSDateTime::TXSDateTime() = default;
TXSDateTime::~TXSDateTime() = default;

TXSDateTime::TXSDateTime(const QDateTime& dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    year_ = d.year();
    month_ = d.month();
    day_ = d.day();
    hour_ = t.hour();
    minute_ = t.minute();
    second_ = t.second();
    // Milliseconds are always written as three digits, so 5 ms becomes the fraction "005".
    if (t.msec() != 0)
        fraction_ = QString::asprintf("%03d", t.msec());
    // Local time gets no zone; UTC has offset 0 and is later written as "Z".
    if (dt.timeSpec() == Qt::UTC || dt.timeSpec() == Qt::OffsetFromUTC) {
        hasZone_ = true;
        zoneMinutes_ = dt.offsetFromUtc() / 60;
    }
}

template <class View>
bool TXSDateTime::parse(View t)
{
    qsizetype p = 0;
    // Years 0001..9999; the contracts never carry others.
    if ((year_ = digits(t, p, 4)) < 1 || !expect(t, p, u'-'))
        return false;
    if ((month_ = digits(t, p, 2)) < 1 || month_ > 12 || !expect(t, p, u'-'))
        return false;
    day_ = digits(t, p, 2);
    // The day is checked against the real month length: 2023-02-29 is refused, 2024-02-29
    // accepted.
    if (day_ < 1 || day_ > QDate(year_, month_, 1).daysInMonth() || !expect(t, p, u'T'))
        return false;
    hour_ = digits(t, p, 2);
    // Hour 24 passes here and is resolved after the whole text has been read.
    if (hour_ < 0 || hour_ > 24 || !expect(t, p, u':'))
        return false;
    minute_ = digits(t, p, 2);
    if (minute_ < 0 || minute_ > 59 || !expect(t, p, u':'))
        return false;
    second_ = digits(t, p, 2);
    if (second_ < 0 || second_ > 59)
        return false;
    // At least one digit must follow the point ("12:00:00." fails); the digits are kept verbatim,
    // trailing zeros included.
    if (expect(t, p, u'.')) {
        const qsizetype start = p;
        while (isDigitAt(t, p))
            ++p;
        if (p == start)
            return false;
        fraction_ = slice(t, start, p - start);
    }
    if (expect(t, p, u'Z')) {
        hasZone_ = true;
    } else if (p < length(t) && (unit(t, p) == u'+' || unit(t, p) == u'-')) {
        // "-05:30" gives sign -1 and zoneMinutes_ = -(5*60+30) = -330; "Z" leaves the offset at 0.
        const int sign = unit(t, p) == u'-' ? -1 : 1;
        ++p;
        const int hh = digits(t, p, 2);
        if (hh < 0 || hh > 14 || !expect(t, p, u':'))
            return false;
        const int mm = digits(t, p, 2);
        if (mm < 0 || mm > 59)
            return false;
        hasZone_ = true;
        zoneMinutes_ = sign * (hh * 60 + mm);
    }
    // Any trailing character, including inner white space, rejects the whole value.
    if (p != length(t))
        return false;
    // 24:00:00 is the first instant of the next day; nothing past it is a
    // time of day.
    if (hour_ == 24) {
        if (minute_ != 0 || second_ != 0)
            return false;
        // An all-zero fraction such as 24:00:00.000 is allowed and kept as "000".
        for (QChar c : fraction_)
            if (c != u'0')
                return false;
        // 1999-12-31T24:00:00 becomes 2000-01-01T00:00:00, while 9999-12-31T24:00:00 is refused
        // because the next day falls in year 10000.
        const QDate next = QDate(year_, month_, day_).addDays(1);
        if (next.year() > 9999)
            return false;
        year_ = next.year();
        month_ = next.month();
        day_ = next.day();
        hour_ = 0;
    }
    return true;
}

std::unique_ptr<TXSDateTime> TXSDateTime::fromXS(QStringView text)
{
    auto r = std::make_unique<TXSDateTime>();
    // QStringView::trimmed removes all Unicode white space; the message quotes at most 64
    // characters of the untrimmed text.
    if (!r->parse(text.trimmed()))
        throw ESoapError(QStringLiteral("Invalid xs:dateTime value \"%1\"").arg(text.left(64)));
    return r;
}

// Text that does not read as a value, UTF-8 or not, is read again as
// UTF-16: that also trims white space other than XML's (a no-break space),
// and the refusal quotes the text as the UTF-16 reader does.
std::unique_ptr<TXSDateTime> TXSDateTime::fromXS(std::string_view utf8)
{
    auto r = std::make_unique<TXSDateTime>();
    if (!r->parse(detail::xmlTrimmed(utf8)))
        return fromXS(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    return r;
}

QString TXSDateTime::NativeToXS() const
{
    // Fields are zero-padded, so year 5 is written as "0005".
    QString s = QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d", year_, month_, day_, hour_, minute_, second_);
    if (!fraction_.isEmpty())
        s += u'.' + fraction_;
    if (hasZone_) {
        if (zoneMinutes_ == 0) {
            s += u'Z';
        } else {
            // -330 gives a = 330 and the suffix "-05:30".
            const int a = zoneMinutes_ < 0 ? -zoneMinutes_ : zoneMinutes_;
            s += QString::asprintf("%c%02d:%02d", zoneMinutes_ < 0 ? '-' : '+', a / 60, a % 60);
        }
    }
    return s;
}

QDateTime TXSDateTime::AsDateTime() const
{
    // Only the first three fraction digits count, padded on the right: "5" becomes 500 ms and
    // "1239" becomes 123 ms, truncated rather than rounded.
    const int ms = fraction_.isEmpty() ? 0 : QStringView(fraction_).left(3).toString().leftJustified(3, u'0').toInt();
    const QDate d(year_, month_, day_);
    const QTime t(hour_, minute_, second_, ms);
    if (hasZone_)
        return QDateTime(d, t, Qt::OffsetFromUTC, zoneMinutes_ * 60);
    return QDateTime(d, t);
}

TXSDecimal::TXSDecimal() : text_(QStringLiteral("0")) {}
TXSDecimal::~TXSDecimal() = default;

TXSDecimal::TXSDecimal(QStringView text)
{
    // The trimmed text is stored, while the error quotes the text as given.
    const QStringView t = text.trimmed();
    if (!isValid(t))
        throw ESoapError(QStringLiteral("Invalid xs:decimal value \"%1\"").arg(text.left(64)));
    text_ = t.toString();
}

std::unique_ptr<TXSDecimal> TXSDecimal::fromXS(std::string_view utf8)
{
    const std::string_view t = detail::xmlTrimmed(utf8);
    if (!isValidText(t))
        return std::make_unique<TXSDecimal>(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    auto r = std::make_unique<TXSDecimal>();
    // Validation has already proved the text ASCII, so Latin-1 decoding is exact.
    r->text_ = latin1(t);
    return r;
}

TXSDecimal TXSDecimal::fromInt64(qint64 v)
{
    return TXSDecimal(QString::number(v));
}

std::unique_ptr<TXSDecimal> TXSDecimal::fromDouble(double v)
{
    if (!std::isfinite(v))
        throw ESoapError(QStringLiteral("%1 is not a decimal value").arg(v));
    // The shortest digits that read back as v, then the exponent spelled out:
    // a decimal has no exponent form.
    char buf[32];
    // Without a precision, scientific to_chars gives the shortest digits that read back as v, e.g.
    // 123.45 as "1.2345e+02" and 1e-07 as "1e-07".
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const std::string_view sci(buf, size_t(r.ptr - buf));
    const size_t e = sci.find('e');
    const bool negative = sci.front() == '-';
    std::string digits;
    // The mantissa loses its sign and point: "1.2345e+02" yields digits "12345" and exponent 2.
    for (char c : sci.substr(negative ? 1 : 0, e - (negative ? 1 : 0)))
        if (c != '.')
            digits += c;
    const int exponent = std::stoi(std::string(sci.substr(e + 1)));
    // digits = d1 d2 d3 ... with the point after d1, moved `exponent` places.
    const int point = 1 + exponent;
    std::string text;
    if (point <= 0)
        text = "0." + std::string(size_t(-point), '0') + digits;
    else if (size_t(point) >= digits.size())
        text = digits + std::string(size_t(point) - digits.size(), '0');
    else
        text = digits.substr(0, size_t(point)) + '.' + digits.substr(size_t(point));
    // The sign is added only when a nonzero digit remains, so -0.0 becomes "0".
    if (negative && text.find_first_not_of("0.") != std::string::npos)
        text.insert(text.begin(), '-');
    return std::make_unique<TXSDecimal>(QString::fromStdString(text));
}

namespace {

template <class View>
bool isDecimal(View t)
{
    // Accepts an optional sign, digits and an optional point followed by digits, with at least one
    // digit overall: ".5", "5." and "+0" pass, while "", "+", "." and "1e3" fail.
    qsizetype p = 0;
    if (p < length(t) && (unit(t, p) == u'+' || unit(t, p) == u'-'))
        ++p;
    qsizetype intDigits = 0, fracDigits = 0;
    while (isDigitAt(t, p)) {
        ++p;
        ++intDigits;
    }
    if (p < length(t) && unit(t, p) == u'.') {
        ++p;
        while (isDigitAt(t, p)) {
            ++p;
            ++fracDigits;
        }
    }
    return p == length(t) && intDigits + fracDigits > 0;
}

} // namespace

bool TXSDecimal::isValid(QStringView t)
{
    return isDecimal(t);
}

bool TXSDecimal::isValidText(std::string_view t)
{
    return isDecimal(t);
}

} // namespace vorna::soap
