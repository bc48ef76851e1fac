/*
 * Wraps SQLite's C interface for prepared statements. The constructor prepares the SQL, bind and
 * exec feed positional parameters, step advances through rows, value and isNull read the current
 * row, and the destructor finalizes. Each failure becomes an EDatabaseError carrying SQLite's
 * message.
 */
#include "host/database/native_statement.h"

#include "platform/db/database_error.h"

#include <QByteArray>
#include <cmath>
#include <sqlite3.h>

namespace vorna::demo {

namespace {

// Appends the connection's latest error text to the context, so the message reads as the context
// followed by SQLite's explanation.
[[noreturn]] void fail(sqlite3* db, const QString& what)
{
    throw EDatabaseError(what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db)));
}

} // namespace

TNativeStatement::TNativeStatement(sqlite3* db, const QString& sql) : db_(db)
{
    const QByteArray text = sql.toUtf8();
    // The byte length is passed, so SQLite reads exactly the UTF-8 bytes; on failure the
    // whitespace-collapsed SQL becomes the message's context.
    if (sqlite3_prepare_v2(db_, text.constData(), static_cast<int>(text.size()), &stmt_, nullptr)
        != SQLITE_OK) {
        fail(db_, sql.simplified());
    }
}

TNativeStatement::~TNativeStatement()
{
    sqlite3_finalize(stmt_);
}

void TNativeStatement::bind(int index, const QVariant& value)
{
    int rc = SQLITE_OK;
    if (value.isNull()) {
        rc = sqlite3_bind_null(stmt_, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(stmt_, index, value.toLongLong());
            break;
        case QMetaType::Double: {
            const double d = value.toDouble();
            // Below 9.0e15 a whole double fits exactly in a 64-bit integer, so 3.0 binds as
            // integer 3, while 2.5 or a value past the bound binds as a float.
            if (std::abs(d) < 9.0e15 && d == std::floor(d))
                rc = sqlite3_bind_int64(stmt_, index, static_cast<sqlite3_int64>(d));
            else
                rc = sqlite3_bind_double(stmt_, index, d);
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the local
            // array is destroyed when this case ends.
            rc = sqlite3_bind_blob(stmt_, index, bytes.constData(), static_cast<int>(bytes.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        default: {
            // Any other type is bound as the UTF-8 text of its string form.
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text(stmt_, index, text.constData(), static_cast<int>(text.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        fail(db_, QStringLiteral("bind"));
}

bool TNativeStatement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The SQL text is copied before the reset, so the statement can be stepped again after the
    // exception.
    const QString sql = QString::fromUtf8(sqlite3_sql(stmt_)).simplified();
    sqlite3_reset(stmt_);
    fail(db_, sql);
}

void TNativeStatement::reset()
{
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

void TNativeStatement::exec(std::initializer_list<QVariant> values)
{
    int i = 1;
    for (const QVariant& v : values)
        bind(i++, v);
    while (step()) {
    }
    // Bindings are cleared as well as reset, so a later exec leaves any parameter it does not bind
    // as NULL.
    reset();
}

QVariant TNativeStatement::value(int column) const
{
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(sqlite3_column_int64(stmt_, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt_, column);
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
        return QByteArray(data, sqlite3_column_bytes(stmt_, column));
    }
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column)),
                                 sqlite3_column_bytes(stmt_, column));
    default:
        // A NULL column gives an invalid QVariant.
        return {};
    }
}

bool TNativeStatement::isNull(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

void execNativeScript(sqlite3* db, const QString& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString text = QString::fromUtf8(error ? error : "unknown error");
        sqlite3_free(error);
        throw EDatabaseError(text);
    }
}

} // namespace vorna::demo
