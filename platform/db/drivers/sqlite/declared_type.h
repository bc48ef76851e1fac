#pragma once

#include "platform/db/field_type.h"

#include <QString>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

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

// How many rows past the first a cursor reads ahead, at most, to type a
// computed column whose first value is null by its first value that is not;
// a column null all along that far stays a text.
inline constexpr int kComputedTypeLookAhead = 64;

// The engine tells no type for a computed column. A probe, the statement
// with each select-list expression known to give a number (a numeric
// literal, products and quotients, sums of such, COUNT, SUM, AVG, ROUND,
// ABS, MOD, TO_NUMBER...) put as a column of this table,
// declared NUMBER, and each expression of its argument's type (MIN, MAX,
// TRUNC, NVL) put as its argument, is prepared, never run: its declared
// types, which the engine follows through subqueries and *, tell which
// computed columns are numbers. Every connection of the embedded engine
// makes the table, empty, in its temporary schema.
inline constexpr char kNumberTypeTable[] = "VORNA_NUMBER_TYPE";

// The probe for a statement of the engine's dialect; empty when no
// expression of its select lists is recognised.
QString NumericTypingProbe(const QString& statement);

// For each result column of a prepared statement, whether it is computed
// (no declared type) and its expression surely gives a number. A probe the
// engine cannot prepare tells nothing.
std::vector<bool> NumericComputedColumns(sqlite3* db, sqlite3_stmt* statement);

} // namespace vorna
