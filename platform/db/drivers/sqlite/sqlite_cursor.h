#pragma once

#include "platform/db/connection.h"
#include "platform/db/row_buffer.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace vorna {

class SqliteStatementCache;

// The columns of a prepared statement as its cursors name and type them:
// unquoted names upper case, as the server gives them, and the types the
// tables declare or the expressions surely give. Worked out on the first run
// and kept with the statement, so a statement run again does neither; valid
// while the engine has not compiled the statement again (a table changed
// since), which `compiled` tells.
struct SqliteStatementShape {
    std::vector<TColumnInfo> columns;
    std::vector<int> byValue;  // computed columns each run types by its rows
    int compiled = 0;          // the statement's SQLITE_STMTSTATUS_REPREPARE count then
};

// Where a cursor's statement goes when the cursor is done: back to the cache
// entry it came from, with its shape, or, without one, finalized.
struct SqliteStatementLease {
    std::weak_ptr<SqliteStatementCache> cache;
    QString sql;
    quint64 id = 0;
    std::shared_ptr<const SqliteStatementShape> shape;  // as kept with the statement, or null
};

// Which computed columns of a statement are numbers (NumericComputedColumns),
// by the statement's text: the probe is prepared once for each text.
class SqliteComputedTypes {
public:
    const std::vector<bool>& of(sqlite3* db, sqlite3_stmt* statement);
    void clear() { known_.clear(); }

private:
    QHash<QByteArray, std::vector<bool>> known_;
};

// The rows of the last statement of an adapted batch. The first row is read
// when the cursor is made, so a statement without rows has already run to
// its end by then.
//
// A computed column is typed by its expression where that surely gives a
// number, else by its first value that is not null: when the first row
// holds a null there, up to kComputedTypeLookAhead further rows are read
// ahead (and handed out by the next fetches), never the whole result.
class SqliteCursor : public TCursor {
public:
    SqliteCursor(sqlite3* db, sqlite3_stmt* stmt, const QSet<QString>& quotedNames,
                 SqliteStatementLease lease = {}, const std::shared_ptr<SqliteComputedTypes>& computed = {});
    ~SqliteCursor() override;

    int columnCount() const override { return static_cast<int>(columns().size()); }
    const TColumnInfo& column(int i) const override { return columns().at(static_cast<size_t>(i)); }
    bool fetch(TRowBuffer& rows) override;
    qint64 rowsAffected() const override { return changes_; }

private:
    void step();
    void readRow(TRowBuffer& rows) const;
    void lookAhead(std::vector<int> untyped);
    std::shared_ptr<const SqliteStatementShape> shapeOf(const QSet<QString>& quotedNames,
                                                        const std::shared_ptr<SqliteComputedTypes>& computed) const;
    void typeByValue();
    // This run's columns: the shape's, or a copy of them with the columns
    // typed by their values.
    const std::vector<TColumnInfo>& columns() const { return typed_.empty() ? lease_.shape->columns : typed_; }

    sqlite3* db_;
    sqlite3_stmt* stmt_;
    SqliteStatementLease lease_;  // its shape is this statement's
    std::vector<TColumnInfo> typed_;
    bool hasRow_ = false;
    qint64 changes_ = 0;
    TRowBuffer ahead_;  // rows read to type columns, not yet fetched
    int aheadNext_ = 0;
    bool readAhead_ = false;  // whether ahead_ may still hold rows
};

// What a block leaves: no rows, only the number of rows it changed.
class SqliteDoneCursor : public TCursor {
public:
    explicit SqliteDoneCursor(qint64 changes) : changes_(changes) {}
    int columnCount() const override { return 0; }
    const TColumnInfo& column(int i) const override;
    bool fetch(TRowBuffer&) override { return false; }
    qint64 rowsAffected() const override { return changes_; }

private:
    qint64 changes_;
};

// Turns an engine result code into the layer's exception.
[[noreturn]] void ThrowSqliteError(sqlite3* db, int rc);

} // namespace vorna
