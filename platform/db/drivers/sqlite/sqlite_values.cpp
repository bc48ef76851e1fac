/*
 * Converts values between the engine's own form and Qt variants in both directions.
 * SqliteValueToVariant and SqliteValuesToVariants turn a routine's arguments into variants.
 * SetSqliteResult, SetSqliteText and SetSqliteUtf8 give a routine's result back to the engine, and
 * BindSqliteParam binds a statement parameter by its declared field type. Every text and blob is
 * handed over with SQLITE_TRANSIENT, so the engine copies it and the temporary buffers made here
 * may go when the call returns.
 */
#include "platform/db/drivers/sqlite/sqlite_values.h"

#include "platform/db/value_convert.h"

#include <limits>
#include <sqlite3.h>

namespace vorna {

// Integers come back as qlonglong and floats as double. A null falls to the default and gives an
// invalid QVariant, which SetSqliteResult turns back into a null.
QVariant SqliteValueToVariant(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return static_cast<qlonglong>(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                 sqlite3_value_bytes(v));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    default: return QVariant();
    }
}

QVector<QVariant> SqliteValuesToVariants(int argc, sqlite3_value** argv) {
    QVector<QVariant> args;
    args.reserve(argc);
    for (int i = 0; i < argc; ++i)
        args.append(SqliteValueToVariant(argv[i]));
    return args;
}

void SetSqliteError(sqlite3_context* ctx, const char* text) { sqlite3_result_error(ctx, text, -1); }

void SetSqliteText(sqlite3_context* ctx, const QString& text) { SetSqliteUtf8(ctx, text.toUtf8()); }

void SetSqliteUtf8(sqlite3_context* ctx, const QByteArray& utf8) {
    // Past what an int counts, only the length says it (the engine refuses
    // it as too big).
    if (utf8.size() < std::numeric_limits<int>::max() && !utf8.contains('\0'))
        sqlite3_result_text(ctx, utf8.constData(), -1, SQLITE_TRANSIENT);
    else
        sqlite3_result_text64(ctx, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()), SQLITE_TRANSIENT,
                              SQLITE_UTF8);
}

// A null or invalid variant is settled before the type switch. Bools and every integer width go as
// 64-bit integers (true gives 1), date-times go as ISO text, and any other type goes through
// toString().
void SetSqliteResult(sqlite3_context* ctx, const QVariant& v) {
    if (v.isNull() || !v.isValid()) {
        sqlite3_result_null(ctx);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: sqlite3_result_int64(ctx, v.toLongLong()); break;
    case QMetaType::Double:
    case QMetaType::Float: sqlite3_result_double(ctx, v.toDouble()); break;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_result_blob(ctx, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QDateTime: SetSqliteText(ctx, DateTimeToIso(v.toDateTime())); break;
    default: SetSqliteText(ctx, v.toString()); break;
    }
}

// The binding follows the parameter's declared type, not the variant's: an ftInteger parameter
// holding the text "42" binds as the integer 42 through toLongLong().
void BindSqliteParam(sqlite3_stmt* st, int index, const TBoundParam* p) {
    if (!p || p->value.isNull()) {
        sqlite3_bind_null(st, index);
        return;
    }
    switch (p->type) {
    case TFieldType::ftFloat: sqlite3_bind_double(st, index, p->value.toDouble()); return;
    case TFieldType::ftInteger:
    case TFieldType::ftSmallint: sqlite3_bind_int64(st, index, p->value.toLongLong()); return;
    case TFieldType::ftDate:
    case TFieldType::ftDateTime: {
        const QByteArray t = DateTimeToIso(p->value.toDateTime()).toUtf8();
        sqlite3_bind_text(st, index, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        return;
    }
    case TFieldType::ftBlob: {
        const QByteArray b = p->value.toByteArray();
        sqlite3_bind_blob(st, index, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        return;
    }
    // Every type not handled above, strings included, falls through to bind as UTF-8 text.
    default: break;
    }
    const QString s = p->value.toString();
    if (s.isEmpty()) {
        sqlite3_bind_null(st, index);  // the server knows no empty text
        return;
    }
    const QByteArray t = s.toUtf8();
    sqlite3_bind_text(st, index, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
}

} // namespace vorna
