/*
 * Maps each field type to a display name and sorts types into numeric and date/time families; an
 * ftUnknown value, or one outside the listed enumerators, falls through the switch to "Unknown".
 */
#include "platform/db/field_type.h"

namespace vorna {

const char* FieldTypeName(TFieldType type) {
    switch (type) {
    case TFieldType::ftString: return "String";
    case TFieldType::ftSmallint: return "Smallint";
    case TFieldType::ftInteger: return "Integer";
    case TFieldType::ftFloat: return "Float";
    case TFieldType::ftBCD: return "BCD";
    case TFieldType::ftDate: return "Date";
    case TFieldType::ftTime: return "Time";
    case TFieldType::ftDateTime: return "DateTime";
    case TFieldType::ftMemo: return "Memo";
    case TFieldType::ftBlob: return "Blob";
    case TFieldType::ftUnknown: break;
    }
    return "Unknown";
}

// ftBCD counts as numeric with floats and integers; strings, memos and blobs never do.
bool IsNumericType(TFieldType type) {
    return type == TFieldType::ftFloat || type == TFieldType::ftBCD || type == TFieldType::ftInteger ||
           type == TFieldType::ftSmallint;
}

// ftTime is included although it carries no date.
bool IsDateTimeType(TFieldType type) {
    return type == TFieldType::ftDate || type == TFieldType::ftTime || type == TFieldType::ftDateTime;
}

} // namespace vorna
