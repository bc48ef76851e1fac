#include "platform/soap/xs_builtins.h"

#include "platform/soap/soap_error.h"

#include <QDate>

#include <charconv>
#include <cmath>

namespace vorna::soap {

Owned::~Owned() = default;
ESoapError::~ESoapError() = default;

ESoapFault::ESoapFault(QString faultCode, QString faultString, QString detail)
    : ESoapError(QStringLiteral("SOAP fault %1: %2").arg(faultCode, faultString)), code_(std::move(faultCode)),
      string_(std::move(faultString)), detail_(std::move(detail))
{
}

ESoapFault::~ESoapFault() = default;
BytesBox::~BytesBox() = default;
VariantBox::~VariantBox() = default;

namespace {

// Reads exactly `n` digits at `pos`; -1 when they are not there.
int digits(QStringView t, qsizetype& pos, int n)
{
    if (pos + n > t.size())
        return -1;
    int v = 0;
    for (int k = 0; k < n; ++k) {
        const QChar c = t[pos + k];
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c.unicode() - u'0');
    }
    pos += n;
    return v;
}

bool expect(QStringView t, qsizetype& pos, char16_t c)
{
    if (pos < t.size() && t[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

} // namespace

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
    if (t.msec() != 0)
        fraction_ = QString::asprintf("%03d", t.msec());
    if (dt.timeSpec() == Qt::UTC || dt.timeSpec() == Qt::OffsetFromUTC) {
        hasZone_ = true;
        zoneMinutes_ = dt.offsetFromUtc() / 60;
    }
}

std::unique_ptr<TXSDateTime> TXSDateTime::fromXS(QStringView text)
{
    const QStringView t = text.trimmed();
    auto fail = [&]() -> std::unique_ptr<TXSDateTime> {
        throw ESoapError(QStringLiteral("Invalid xs:dateTime value \"%1\"").arg(text.left(64)));
    };
    auto r = std::make_unique<TXSDateTime>();
    qsizetype p = 0;
    // Years 0001..9999; the contracts never carry others.
    if ((r->year_ = digits(t, p, 4)) < 1 || !expect(t, p, u'-'))
        return fail();
    if ((r->month_ = digits(t, p, 2)) < 1 || r->month_ > 12 || !expect(t, p, u'-'))
        return fail();
    r->day_ = digits(t, p, 2);
    if (r->day_ < 1 || r->day_ > QDate(r->year_, r->month_, 1).daysInMonth() || !expect(t, p, u'T'))
        return fail();
    r->hour_ = digits(t, p, 2);
    if (r->hour_ < 0 || r->hour_ > 24 || !expect(t, p, u':'))
        return fail();
    r->minute_ = digits(t, p, 2);
    if (r->minute_ < 0 || r->minute_ > 59 || !expect(t, p, u':'))
        return fail();
    r->second_ = digits(t, p, 2);
    if (r->second_ < 0 || r->second_ > 59)
        return fail();
    if (expect(t, p, u'.')) {
        const qsizetype start = p;
        while (p < t.size() && t[p] >= u'0' && t[p] <= u'9')
            ++p;
        if (p == start)
            return fail();
        r->fraction_ = t.mid(start, p - start).toString();
    }
    if (expect(t, p, u'Z')) {
        r->hasZone_ = true;
    } else if (p < t.size() && (t[p] == u'+' || t[p] == u'-')) {
        const int sign = t[p] == u'-' ? -1 : 1;
        ++p;
        const int hh = digits(t, p, 2);
        if (hh < 0 || hh > 14 || !expect(t, p, u':'))
            return fail();
        const int mm = digits(t, p, 2);
        if (mm < 0 || mm > 59)
            return fail();
        r->hasZone_ = true;
        r->zoneMinutes_ = sign * (hh * 60 + mm);
    }
    if (p != t.size())
        return fail();
    // 24:00:00 is the first instant of the next day; nothing past it is a
    // time of day.
    if (r->hour_ == 24) {
        if (r->minute_ != 0 || r->second_ != 0)
            return fail();
        for (QChar c : r->fraction_)
            if (c != u'0')
                return fail();
        const QDate next = QDate(r->year_, r->month_, r->day_).addDays(1);
        if (next.year() > 9999)
            return fail();
        r->year_ = next.year();
        r->month_ = next.month();
        r->day_ = next.day();
        r->hour_ = 0;
    }
    return r;
}

QString TXSDateTime::NativeToXS() const
{
    QString s = QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d", year_, month_, day_, hour_, minute_, second_);
    if (!fraction_.isEmpty())
        s += u'.' + fraction_;
    if (hasZone_) {
        if (zoneMinutes_ == 0) {
            s += u'Z';
        } else {
            const int a = zoneMinutes_ < 0 ? -zoneMinutes_ : zoneMinutes_;
            s += QString::asprintf("%c%02d:%02d", zoneMinutes_ < 0 ? '-' : '+', a / 60, a % 60);
        }
    }
    return s;
}

QDateTime TXSDateTime::AsDateTime() const
{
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
    const QStringView t = text.trimmed();
    if (!isValid(t))
        throw ESoapError(QStringLiteral("Invalid xs:decimal value \"%1\"").arg(text.left(64)));
    text_ = t.toString();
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
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const std::string_view sci(buf, size_t(r.ptr - buf));
    const size_t e = sci.find('e');
    const bool negative = sci.front() == '-';
    std::string digits;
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
    if (negative && text.find_first_not_of("0.") != std::string::npos)
        text.insert(text.begin(), '-');
    return std::make_unique<TXSDecimal>(QString::fromStdString(text));
}

bool TXSDecimal::isValid(QStringView t)
{
    qsizetype p = 0;
    if (p < t.size() && (t[p] == u'+' || t[p] == u'-'))
        ++p;
    qsizetype intDigits = 0, fracDigits = 0;
    while (p < t.size() && t[p] >= u'0' && t[p] <= u'9') {
        ++p;
        ++intDigits;
    }
    if (p < t.size() && t[p] == u'.') {
        ++p;
        while (p < t.size() && t[p] >= u'0' && t[p] <= u'9') {
            ++p;
            ++fracDigits;
        }
    }
    return p == t.size() && intDigits + fracDigits > 0;
}

} // namespace vorna::soap
