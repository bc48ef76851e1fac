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

// Where a cursor's statement goes when the cursor is done: back to the cache
// entry it came from, or, without one, finalized.
struct SqliteStatementLease {
    std::weak_ptr<SqliteStatementCache> cache;
    QString sql;
    quint64 id = 0;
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

    int columnCount() const override { return static_cast<int>(columns_.size()); }
    const TColumnInfo& column(int i) const override { return columns_.at(static_cast<size_t>(i)); }
    bool fetch(TRowBuffer& rows) override;
    qint64 rowsAffected() const override { return changes_; }

private:
    void step();
    void readRow(TRowBuffer& rows) const;
    void lookAhead(std::vector<int> untyped);

    sqlite3* db_;
    sqlite3_stmt* stmt_;
    SqliteStatementLease lease_;
    std::vector<TColumnInfo> columns_;
    bool hasRow_ = false;
    qint64 changes_ = 0;
    TRowBuffer ahead_;  // rows read to type columns, not yet fetched
    int aheadNext_ = 0;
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
