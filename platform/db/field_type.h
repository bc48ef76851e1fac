#pragma once

#include "platform/core/platform_export.h"

namespace vorna {

enum class TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftFloat,
    ftBCD,       // fixed-point number (NUMERIC/DECIMAL with a scale)
    ftDate,
    ftTime,      // a time of day without a date
    ftDateTime,
    ftMemo,
    ftBlob,
};

VORNA_PLATFORM_API const char* FieldTypeName(TFieldType type);

// Numbers of any kind (they align right in grids and reports).
VORNA_PLATFORM_API bool IsNumericType(TFieldType type);
// Dates, times and date-times.
VORNA_PLATFORM_API bool IsDateTimeType(TFieldType type);

} // namespace vorna
