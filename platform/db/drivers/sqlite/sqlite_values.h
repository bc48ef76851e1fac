#pragma once

#include "platform/db/connection.h"

#include <QVariant>

struct sqlite3_value;
struct sqlite3_context;
struct sqlite3_stmt;

namespace vorna {

QVariant SqliteValueToVariant(sqlite3_value* v);
void SetSqliteResult(sqlite3_context* ctx, const QVariant& v);
// Binds a parameter the way the server takes it: an empty text is null,
// date-times travel as ISO text, an unbound parameter is null.
void BindSqliteParam(sqlite3_stmt* st, int index, const TBoundParam* p);

} // namespace vorna
