#include "platform/db/drivers/sqlite/sqlite_cursor.h"

#include "platform/db/database_error.h"
#include "platform/db/drivers/sqlite/declared_type.h"
#include "platform/db/drivers/sqlite/statement_cache.h"

#include <sqlite3.h>

namespace vorna {

namespace {

// Columns computed by an expression carry no declared type; their first
// value tells: numbers read as floats (as the server's numbers do), ISO
// date texts as dates.
TFieldType typeFromValue(sqlite3_stmt* stmt, int col, bool hasRow) {
    if (!hasRow)
        return TFieldType::ftString;
    switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return TFieldType::ftFloat;
    case SQLITE_BLOB: return TFieldType::ftBlob;
    case SQLITE_TEXT: {
        const unsigned char* s = sqlite3_column_text(stmt, col);
        const int n = sqlite3_column_bytes(stmt, col);
        return FieldTypeFromFirstText(s, n);
    }
    default: return TFieldType::ftString;
    }
}

} // namespace

void ThrowSqliteError(sqlite3* db, int rc) {
    const char* msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw EDatabaseError(MaskSecrets(QString::fromUtf8(msg ? msg : sqlite3_errstr(rc))));
}

SqliteCursor::SqliteCursor(sqlite3* db, sqlite3_stmt* stmt, const QSet<QString>& quotedNames,
                           SqliteStatementLease lease)
    : db_(db), stmt_(stmt), lease_(std::move(lease)) {
    try {
        step();
    } catch (...) {
        // No destructor runs for a cursor that failed to be made; a
        // statement that failed is not kept.
        sqlite3_finalize(stmt_);
        throw;
    }
    const int n = sqlite3_column_count(stmt_);
    columns_.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        QString name = QString::fromUtf8(sqlite3_column_name(stmt_, i));
        // Unquoted names are upper case on the server.
        if (!quotedNames.contains(name))
            name = name.toUpper();
        const char* decl = sqlite3_column_decltype(stmt_, i);
        const TFieldType type = decl ? FieldTypeFromDeclared(decl) : typeFromValue(stmt_, i, hasRow_);
        columns_.push_back(TColumnInfo{name, type});
    }
}

const TColumnInfo& SqliteDoneCursor::column(int i) const {
    throw EDatabaseError(QStringLiteral("Field index out of range: %1").arg(i));
}

SqliteCursor::~SqliteCursor() {
    if (const std::shared_ptr<SqliteStatementCache> cache = lease_.cache.lock())
        cache->giveBack(lease_.sql, lease_.id, stmt_);
    else
        sqlite3_finalize(stmt_);
}

void SqliteCursor::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        hasRow_ = true;
    } else if (rc == SQLITE_DONE) {
        hasRow_ = false;
        changes_ = sqlite3_changes64(db_);
    } else {
        hasRow_ = false;
        ThrowSqliteError(db_, rc);
    }
}

void SqliteCursor::readRow(TRowBuffer& rows) const {
    const int n = static_cast<int>(columns_.size());
    for (int i = 0; i < n; ++i) {
        switch (sqlite3_column_type(stmt_, i)) {
        case SQLITE_INTEGER: rows.putInteger(sqlite3_column_int64(stmt_, i)); break;
        case SQLITE_FLOAT: rows.putReal(sqlite3_column_double(stmt_, i)); break;
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
            rows.putText(text, sqlite3_column_bytes(stmt_, i));
            break;
        }
        case SQLITE_BLOB: {
            const void* p = sqlite3_column_blob(stmt_, i);
            rows.putBlob(p, sqlite3_column_bytes(stmt_, i));
            break;
        }
        default: rows.putNull(); break;
        }
    }
}

bool SqliteCursor::fetch(TRowBuffer& rows) {
    if (!hasRow_)
        return false;
    readRow(rows);
    step();
    return true;
}

} // namespace vorna
