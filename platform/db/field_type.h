#pragma once

namespace vorna {

enum class TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftFloat,
    ftDate,
    ftDateTime,
    ftMemo,
    ftBlob,
};

const char* FieldTypeName(TFieldType type);

} // namespace vorna
