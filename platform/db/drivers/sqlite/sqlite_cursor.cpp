#include "platform/db/drivers/sqlite/sqlite_cursor.h"

#include "platform/db/database_error.h"
#include "platform/db/drivers/sqlite/declared_type.h"
#include "platform/db/drivers/sqlite/statement_cache.h"

#include <sqlite3.h>

namespace vorna {

namespace {

// Columns computed by an expression carry no declared type; a value
// tells: numbers read as floats (as the server's numbers do), ISO
// date-and-time texts as date-times.
TFieldType typeFromValue(sqlite3_stmt* stmt, int col) {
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

const std::vector<bool>& SqliteComputedTypes::of(sqlite3* db, sqlite3_stmt* statement) {
    const QByteArray text(sqlite3_sql(statement));
    // A table altered since keeps the text but not the columns.
    if (auto it = known_.constFind(text);
        it != known_.constEnd() && it->size() == static_cast<size_t>(sqlite3_column_count(statement)))
        return *it;
    // Texts made up on the fly (values written into them) would pile up.
    if (known_.size() >= 4096)
        known_.clear();
    return *known_.insert(text, NumericComputedColumns(db, statement));
}

SqliteCursor::SqliteCursor(sqlite3* db, sqlite3_stmt* stmt, const QSet<QString>& quotedNames,
                           SqliteStatementLease lease, const std::shared_ptr<SqliteComputedTypes>& computed)
    : db_(db), stmt_(stmt), lease_(std::move(lease)) {
    try {
        step();
        // The engine compiles a statement again when a table it reads has
        // changed (at the step above at the latest): its columns may have
        // changed with it.
        if (!lease_.shape || lease_.shape->compiled != sqlite3_stmt_status(stmt_, SQLITE_STMTSTATUS_REPREPARE, 0))
            lease_.shape = shapeOf(quotedNames, computed);
        typeByValue();
    } catch (...) {
        // No destructor runs for a cursor that failed to be made; a
        // statement that failed is not kept.
        sqlite3_finalize(stmt_);
        throw;
    }
}

std::shared_ptr<const SqliteStatementShape> SqliteCursor::shapeOf(
    const QSet<QString>& quotedNames, const std::shared_ptr<SqliteComputedTypes>& computed) const {
    auto shape = std::make_shared<SqliteStatementShape>();
    shape->compiled = sqlite3_stmt_status(stmt_, SQLITE_STMTSTATUS_REPREPARE, 0);
    const int n = sqlite3_column_count(stmt_);
    shape->columns.reserve(static_cast<size_t>(n));
    const std::vector<bool> numeric = computed ? computed->of(db_, stmt_) : NumericComputedColumns(db_, stmt_);
    for (int i = 0; i < n; ++i) {
        QString name = QString::fromUtf8(sqlite3_column_name(stmt_, i));
        // Unquoted names are upper case on the server.
        if (!quotedNames.contains(name))
            name = name.toUpper();
        const char* decl = sqlite3_column_decltype(stmt_, i);
        TFieldType type = TFieldType::ftString;
        if (decl)
            type = FieldTypeFromDeclared(decl);
        else if (numeric[static_cast<size_t>(i)])
            type = TFieldType::ftFloat;
        else
            shape->byValue.push_back(i);
        shape->columns.push_back(TColumnInfo{name, type});
    }
    return shape;
}

// A computed column the expression does not type is typed by its first
// value that is not null: this run's, as another run may read other rows.
void SqliteCursor::typeByValue() {
    if (lease_.shape->byValue.empty() || !hasRow_)
        return;
    typed_ = lease_.shape->columns;
    std::vector<int> untyped;
    for (const int i : lease_.shape->byValue) {
        if (sqlite3_column_type(stmt_, i) != SQLITE_NULL)
            typed_[static_cast<size_t>(i)].type = typeFromValue(stmt_, i);
        else
            untyped.push_back(i);
    }
    if (!untyped.empty())
        lookAhead(std::move(untyped));
}

// Computed columns whose first value is null, typed by their first value
// that is not null among the next rows; a column null all along stays a text.
void SqliteCursor::lookAhead(std::vector<int> untyped) {
    ahead_.reset(static_cast<int>(typed_.size()));
    readAhead_ = true;
    for (int read = 0; read < kComputedTypeLookAhead && hasRow_ && !untyped.empty(); ++read) {
        readRow(ahead_);
        step();
        if (!hasRow_)
            break;
        std::erase_if(untyped, [this](int col) {
            if (sqlite3_column_type(stmt_, col) == SQLITE_NULL)
                return false;
            typed_[static_cast<size_t>(col)].type = typeFromValue(stmt_, col);
            return true;
        });
    }
}

const TColumnInfo& SqliteDoneCursor::column(int i) const {
    throw EDatabaseError(QStringLiteral("Field index out of range: %1").arg(i));
}

SqliteCursor::~SqliteCursor() {
    if (const std::shared_ptr<SqliteStatementCache> cache = lease_.cache.lock())
        cache->giveBack(lease_.sql, lease_.id, stmt_, std::move(lease_.shape));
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
    const int n = columnCount();
    // The row's cells are taken at once, as many as the buffer has columns.
    if (rows.columns() != n)
        throw EDatabaseError(QStringLiteral("A row of %1 columns cannot go into a buffer of %2").arg(n).arg(rows.columns()));
    TRowBuffer::RowWriter row = rows.appendRow();
    for (int i = 0; i < n; ++i) {
        // The column's value read once: each sqlite3_column_* call would
        // look the column up and check the connection's state again. The
        // connection is used by one thread at a time, so the value needs no
        // protection of its own.
        sqlite3_value* v = sqlite3_column_value(stmt_, i);
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER: row.integer(i, sqlite3_value_int64(v)); break;
        case SQLITE_FLOAT: row.real(i, sqlite3_value_double(v)); break;
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
            row.text(i, text, sqlite3_value_bytes(v));
            break;
        }
        case SQLITE_BLOB: {
            const void* p = sqlite3_value_blob(v);
            row.blob(i, p, sqlite3_value_bytes(v));
            break;
        }
        default: row.null(i); break;
        }
    }
}

bool SqliteCursor::fetch(TRowBuffer& rows) {
    if (readAhead_) {
        if (ahead_.handOutRow(rows, aheadNext_))
            return true;
        readAhead_ = false;
    }
    if (!hasRow_)
        return false;
    readRow(rows);
    step();
    return true;
}

} // namespace vorna
