#pragma once

// The commands that only read (export, lookup) take one query and refuse
// anything else before it reaches the database: a statement that changes
// data would otherwise run first and fail only when its rows were asked for.

#include <QString>

namespace vorna::host {

// Empty when `sql` is one query: SELECT, or WITH … SELECT, maybe in
// parentheses, ended at most by one semicolon. Otherwise why it is not, in
// words for the user ("it is a DELETE statement, not a query").
QString WhyNotAQuery(const QString& sql);

// The query without its closing semicolon, if it has one: a statement
// wrapped inside another (as the lookups wrap theirs) cannot keep it.
QString WithoutClosingSemicolon(const QString& sql);

} // namespace vorna::host
