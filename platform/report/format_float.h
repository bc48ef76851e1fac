#pragma once

#include "platform/core/platform_export.h"

#include <QString>

namespace vorna {

// Formats a number with a display mask: "0" a forced digit, "#" an optional
// one, "," anywhere before the decimal point turns on thousands grouping,
// the first "." marks the decimal point, text in quotes and any other
// character is copied. Up to three sections split by ";" serve positive,
// negative and zero values; the negative section gets the absolute value
// (it writes its own sign), a missing or empty section falls back to the
// first. A value that rounds to zero under the mask counts as zero, so it
// never prints as "-0". The output uses the system's decimal and thousands
// separators (FormatSettings()). Rounding is half away from zero on the
// number's 15 significant decimal digits, so 2.675 rounds to 2.68.
// An empty mask gives FloatToStr(value).
VORNA_PLATFORM_API QString FormatFloat(const QString& mask, double value);

} // namespace vorna
