#pragma once

#include "platform/soap/slot.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <memory>
#include <string_view>

namespace vorna::soap {

namespace detail {
// `t` without XML's white space (space, tab, line feed, carriage return)
// around it.
std::string_view xmlTrimmed(std::string_view t);
} // namespace detail

// xs:dateTime value. Keeps the fields as received (including the digits of
// the fraction and whether a zone was given) so that a value read and written
// again comes out unchanged.
class VORNA_PLATFORM_API TXSDateTime : public Owned {
public:
    TXSDateTime();  // 0001-01-01T00:00:00, no zone
    // A local date-time from Qt; a zone is written when `dt` is UTC or has an
    // offset.
    explicit TXSDateTime(const QDateTime& dt);
    ~TXSDateTime() override;

    // Parses the lexical form; throws ESoapError when it is not a valid one.
    // 24:00:00 (allowed with nothing past it) is stored as 00:00:00 of the
    // next day, the same instant.
    static std::unique_ptr<TXSDateTime> fromXS(QStringView text);
    // The same from UTF-8 text, without converting it first.
    static std::unique_ptr<TXSDateTime> fromXS(std::string_view utf8);
    QString NativeToXS() const;
    QDateTime AsDateTime() const;

    int year() const { return year_; }
    int month() const { return month_; }
    int day() const { return day_; }
    int hour() const { return hour_; }
    int minute() const { return minute_; }
    int second() const { return second_; }
    bool hasZone() const { return hasZone_; }
    int zoneOffsetMinutes() const { return zoneMinutes_; }

private:
    int year_ = 1, month_ = 1, day_ = 1, hour_ = 0, minute_ = 0, second_ = 0;
    QString fraction_;  // digits after the decimal point, empty when none
    bool hasZone_ = false;
    int zoneMinutes_ = 0;  // offset from UTC

    // Reads the trimmed lexical form into the fields; false when it is not one.
    template <class View>
    bool parse(View trimmed);
};

// xs:decimal value. The text is the value: it is checked and kept exactly,
// never converted through binary floating point.
class VORNA_PLATFORM_API TXSDecimal : public Owned {
public:
    TXSDecimal();  // "0"
    // Throws ESoapError when `text` is not a decimal literal.
    explicit TXSDecimal(QStringView text);
    ~TXSDecimal() override;

    // The same as the constructor, from UTF-8 text.
    static std::unique_ptr<TXSDecimal> fromXS(std::string_view utf8);
    static TXSDecimal fromInt64(qint64 v);
    // The shortest decimal that reads back as v, never in exponent form
    // (1e-07 becomes 0.0000001); throws ESoapError for infinities and NaN.
    static std::unique_ptr<TXSDecimal> fromDouble(double v);
    static bool isValid(QStringView text);
    static bool isValidText(std::string_view ascii);
    const QString& DecimalString() const { return text_; }

private:
    QString text_;
};

// A byte array owned by a StreamBody member or item.
class VORNA_PLATFORM_API BytesBox : public Owned {
public:
    explicit BytesBox(QByteArray b) : bytes(std::move(b)) {}
    ~BytesBox() override;
    QByteArray bytes;
};

// The variant value of an anyType member or item.
class VORNA_PLATFORM_API VariantBox : public Owned {
public:
    explicit VariantBox(QVariant v) : value(std::move(v)) {}
    ~VariantBox() override;
    QVariant value;
};

} // namespace vorna::soap
