#pragma once

#include "platform/core/platform_export.h"
#include "platform/db/connection.h"

#include <QVariant>
#include <QVector>
#include <exception>

struct sqlite3_value;
struct sqlite3_context;
struct sqlite3_stmt;

namespace vorna {

void SetSqliteError(sqlite3_context* ctx, const char* text);

// The value as the routines written on variants get it.
VORNA_PLATFORM_API QVariant SqliteValueToVariant(sqlite3_value* v);
QVector<QVariant> SqliteValuesToVariants(int argc, sqlite3_value** argv);
void SetSqliteResult(sqlite3_context* ctx, const QVariant& v);
void SetSqliteText(sqlite3_context* ctx, const QString& text);
// UTF-8 text as a result. Told as ending in its NUL when it holds none
// before it, so whatever reads the value as C text later (a routine's
// argument, a column read) gets it as it stands, with no copy made to
// terminate it; with a NUL inside, by its length.
void SetSqliteUtf8(sqlite3_context* ctx, const QByteArray& utf8);

// Calls `fn` with the arguments as variants and sets what it returns: the
// road of the routines written on variants, and the rare cases of the
// builtins written on the engine's values. Whatever it throws fails the
// statement with its text (an ERoutineError's "ORA-..." message); nothing
// is thrown back into the engine.
template <class Fn>
void CallOnVariants(sqlite3_context* ctx, int argc, sqlite3_value** argv, Fn&& fn) noexcept {
    try {
        SetSqliteResult(ctx, fn(SqliteValuesToVariants(argc, argv)));
    } catch (const std::exception& e) {
        SetSqliteError(ctx, e.what());
    } catch (...) {
        SetSqliteError(ctx, "unexpected error in a routine");
    }
}
// Binds a parameter the way the server takes it: an empty text is null,
// date-times travel as ISO text, an unbound parameter is null.
void BindSqliteParam(sqlite3_stmt* st, int index, const TBoundParam* p);

} // namespace vorna
