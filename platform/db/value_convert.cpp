/*
 * Converts between the values the engine returns and what a field of a given type reads as.
 * TypedVariant picks a converter by field type. Each converter takes native numbers and date-times
 * directly and maps dates to and from a day count. It parses text as well, reading dates as ISO
 * text and numbers with the system decimal separator allowed. Null input gives a null, zero or
 * invalid result, while text that cannot be parsed throws EDatabaseError.
 */
#include "platform/db/value_convert.h"

#include "platform/core/format_settings.h"
#include "platform/db/database_error.h"

#include <cmath>

namespace vorna {

namespace {

// Reads count digits starting at from. A non-digit clears *ok and yields 0, and nothing sets *ok
// back to true, so calls that share one flag keep the first failure.
int digits(const QString& s, int from, int count, bool* ok) {
    int v = 0;
    for (int i = from; i < from + count; ++i) {
        const QChar c = s.at(i);
        if (!c.isDigit()) {
            *ok = false;
            return 0;
        }
        v = v * 10 + c.digitValue();
    }
    return v;
}


// Text typed by a user or a caller: accepts the system's decimal separator
// as well as a point.
double parseNumber(const QString& text) {
    QString t = text.trimmed();
    t.replace(FormatSettings().DecimalSeparator, QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        throw EDatabaseError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}

} // namespace

QString DateTimeToIso(const QDateTime& dt) {
    if (!dt.isValid())
        return QString();
    return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

bool IsoToDateAndTime(const QString& s, QDate& date, QTime& time) {
    const int n = static_cast<int>(s.size());
    if (n < 10 || s.at(4) != QLatin1Char('-') || s.at(7) != QLatin1Char('-'))
        return false;
    bool ok = true;
    // A month of 13, or a day past the month's end, gives an invalid date and false.
    date = QDate(digits(s, 0, 4, &ok), digits(s, 5, 2, &ok), digits(s, 8, 2, &ok));
    if (!ok || !date.isValid())
        return false;
    if (n == 10) {
        time = QTime(0, 0);
        return true;
    }
    // A time needs at least "hh:mm" after a space or a 'T'. Characters beyond the parts read below
    // are not checked.
    if (n < 16 || (s.at(10) != QLatin1Char(' ') && s.at(10) != QLatin1Char('T')) ||
        s.at(13) != QLatin1Char(':'))
        return false;
    const int h = digits(s, 11, 2, &ok);
    const int m = digits(s, 14, 2, &ok);
    int sec = 0;
    int ms = 0;
    if (n >= 19 && s.at(16) == QLatin1Char(':'))
        sec = digits(s, 17, 2, &ok);
    if (n >= 21 && s.at(19) == QLatin1Char('.')) {
        // Up to three fraction digits, scaled to milliseconds: ".5" gives 500 and ".1234" gives
        // 123.
        const int len = std::min(3, n - 20);
        ms = digits(s, 20, len, &ok);
        for (int i = len; i < 3; ++i)
            ms *= 10;
    }
    time = QTime(h, m, sec, ms);
    // On false, date and time may already hold a partial result.
    return ok && time.isValid();
}

QDateTime IsoToDateTime(const QString& s) {
    QDate date;
    QTime time;
    if (!IsoToDateAndTime(s, date, time))
        return {};
    return QDateTime(date, time);
}

QVariant TypedVariant(const QVariant& raw, TFieldType type) {
    if (raw.isNull())
        return QVariant();
    switch (type) {
    case TFieldType::ftFloat:
    case TFieldType::ftBCD: return VariantToFloat(raw, type);
    case TFieldType::ftInteger:
    case TFieldType::ftSmallint: return VariantToInteger(raw, type);
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: return VariantToDateTime(raw, type);
    case TFieldType::ftBlob:
        // Byte arrays pass through; any other value becomes the UTF-8 bytes of its text.
        return raw.typeId() == QMetaType::QByteArray ? raw : QVariant(raw.toString().toUtf8());
    case TFieldType::ftString:
    case TFieldType::ftMemo: return raw.toString();
    case TFieldType::ftUnknown: break;
    }
    return raw;
}

QString VariantToText(const QVariant& raw, TFieldType type) {
    if (raw.isNull())
        return QString();
    if (IsDateTimeType(type) || raw.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = VariantToDateTime(raw, type);
        // VariantToDateTime throws on unreadable text, so only an invalid converted value falls
        // back to the raw text here.
        if (!dt.isValid())
            return raw.toString();
        if (type == TFieldType::ftDate)
            return FormatDateTime(FormatSettings().ShortDateFormat, dt);
        if (type == TFieldType::ftTime)
            return FormatDateTime(FormatSettings().LongTimeFormat, dt);
        return DateTimeToStr(dt);
    }
    switch (raw.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: return FloatToStr(raw.toDouble());
    case QMetaType::LongLong:
    case QMetaType::Int:
        // An integer in a float field is formatted as a float, like the field's other values.
        if (type == TFieldType::ftFloat || type == TFieldType::ftBCD)
            return FloatToStr(raw.toDouble());
        return QString::number(raw.toLongLong());
    case QMetaType::QByteArray: return QString::fromUtf8(raw.toByteArray());
    default: break;
    }
    if (type == TFieldType::ftFloat || type == TFieldType::ftBCD) {
        bool ok = false;
        const double d = raw.toString().toDouble(&ok);
        if (ok)
            return FloatToStr(d);
    }
    return raw.toString();
}

double VariantToFloat(const QVariant& raw, TFieldType type) {
    if (raw.isNull())
        return 0.0;
    switch (raw.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::LongLong:
    case QMetaType::Int:
    // Bool gives 1.0 or 0.0; a date-time gives its day count.
    case QMetaType::Bool: return raw.toDouble();
    case QMetaType::QDateTime: return DateTimeToDays(raw.toDateTime());
    default: break;
    }
    if (IsDateTimeType(type))
        return DateTimeToDays(VariantToDateTime(raw, type));
    return parseNumber(raw.toString());
}

qint64 VariantToInteger(const QVariant& raw, TFieldType type) {
    if (raw.isNull())
        return 0;
    if (raw.typeId() == QMetaType::LongLong || raw.typeId() == QMetaType::Int)
        return raw.toLongLong();
    // llround rounds halves away from zero: "2.5" gives 3 and "-2.5" gives -3.
    return std::llround(VariantToFloat(raw, type));
}

QDateTime VariantToDateTime(const QVariant& raw, TFieldType type) {
    if (raw.isNull())
        return {};
    switch (raw.typeId()) {
    case QMetaType::QDateTime: return raw.toDateTime();
    case QMetaType::QDate: return raw.toDate().startOfDay();
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::LongLong:
    case QMetaType::Int: return DaysToDateTime(raw.toDouble());
    default: break;
    }
    const QString s = raw.toString();
    // ISO text is tried first. For a time field, bare times are tried next, the most precise
    // format first.
    QDateTime dt = IsoToDateTime(s);
    if (!dt.isValid() && type == TFieldType::ftTime) {
        // A time of day is stored as "hh:mm[:ss[.zzz]]"; as a date-time it
        // lies on day 0 of the day count.
        QTime t = QTime::fromString(s, QStringLiteral("hh:mm:ss.zzz"));
        if (!t.isValid())
            t = QTime::fromString(s, QStringLiteral("hh:mm:ss"));
        if (!t.isValid())
            t = QTime::fromString(s, QStringLiteral("hh:mm"));
        if (t.isValid())
            dt = QDateTime(DaysToDateTime(0).date(), t);
    }
    if (!dt.isValid())
        throw EDatabaseError(QStringLiteral("'%1' is not a valid date and time").arg(s));
    return dt;
}

} // namespace vorna
