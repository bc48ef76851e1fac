#pragma once

#include "platform/core/platform_export.h"

#include <QDateTime>
#include <QString>

namespace vorna {

// The process-wide format settings dates and numbers are turned into text
// with. The separators come from the system locale; the short date format is
// set by the library at load time.
struct VORNA_PLATFORM_API TFormatSettings {
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QChar DecimalSeparator = QLatin1Char(',');
    QChar ThousandSeparator = QLatin1Char('.');
};

// The one instance; its separators are read from the system locale the first
// time it is used.
VORNA_PLATFORM_API TFormatSettings& FormatSettings();

// Date-times as day counts with a fraction since 30/12/1899, the form every
// day arithmetic of the system uses (one hour is 1/24).
VORNA_PLATFORM_API double DateTimeToDays(const QDateTime& dt);
VORNA_PLATFORM_API QDateTime DaysToDateTime(double days);

// Formats with a Delphi-style pattern: d dd m mm yy yyyy h hh n nn s ss.
VORNA_PLATFORM_API QString FormatDateTime(const QString& pattern, const QDateTime& dt);

// The short date, followed by the time when the time of day is not zero.
VORNA_PLATFORM_API QString DateTimeToStr(const QDateTime& dt);

// The shortest text that reads back as the same number, with the system's
// decimal separator and no grouping (what a float field shows as text).
VORNA_PLATFORM_API QString FloatToStr(double value);

} // namespace vorna
