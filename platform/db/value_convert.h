#pragma once

#include "platform/core/platform_export.h"
#include "platform/db/field_type.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace vorna {

// Conversions between what the engine stores (integers, doubles, text, bytes,
// dates as ISO text) and what a field of a given type reads as.

VORNA_PLATFORM_API QString DateTimeToIso(const QDateTime& dt);
// Reads "yyyy-MM-dd", "yyyy-MM-dd hh:mm[:ss[.zzz]]" (or with a 'T'); an
// invalid QDateTime for anything else.
VORNA_PLATFORM_API QDateTime IsoToDateTime(const QString& text);
// The same without making a local date-time of it (no time-zone work):
// false when the text is not such a date.
VORNA_PLATFORM_API bool IsoToDateAndTime(const QString& text, QDate& date, QTime& time);

VORNA_PLATFORM_API QVariant TypedVariant(const QVariant& raw, TFieldType type);
VORNA_PLATFORM_API QString VariantToText(const QVariant& raw, TFieldType type);
VORNA_PLATFORM_API double VariantToFloat(const QVariant& raw, TFieldType type);
VORNA_PLATFORM_API qint64 VariantToInteger(const QVariant& raw, TFieldType type);
VORNA_PLATFORM_API QDateTime VariantToDateTime(const QVariant& raw, TFieldType type);

} // namespace vorna
