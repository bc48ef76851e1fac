#pragma once

#include "platform/db/field_type.h"

namespace vorna {

// The field type of a column by the type its table declares ("NUMBER(15,4)",
// "VARCHAR2(40)", "DATE", ...): the rule every driver over the embedded
// engine types its fields by.
TFieldType FieldTypeFromDeclared(const char* declared);

// "yyyy-MM-dd" (10 bytes) or "yyyy-MM-dd hh:mm:ss" with a blank or a 'T'
// (19 bytes): how the engine stores dates.
bool LooksLikeIsoDate(const unsigned char* text, int bytes);

// The type of a column computed by an expression (no declared type), told
// by its first text value: only the full date-and-time shape reads as a
// date-time, so a computed text such as to_char(d, 'YYYY-MM-DD') stays a text.
TFieldType FieldTypeFromFirstText(const unsigned char* text, int bytes);

} // namespace vorna
