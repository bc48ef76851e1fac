#pragma once

#include "platform/db/drivers/sqlite/oracle_adapter.h"

#include <QHash>
#include <QString>
#include <list>
#include <memory>

struct sqlite3_stmt;

namespace vorna {

struct SqliteStatementShape;

// The single statements one connection has run, by the text the application sent:
// its adaptation to the engine's dialect and, for a single statement, one
// prepared statement ready to run again. The adaptation depends only on the
// text and on the connection (its routines and its session-private tables),
// so a text seen before skips both the adapter and the engine's compiler.
//
// A prepared statement belongs to one cursor at a time: take() hands it out
// and empties the entry, so a second cursor on the same text prepares its
// own; giveBack() resets it and keeps it (or finalizes it when the entry
// already holds one, has been evicted, or the cache was cleared meanwhile).
// The least recently used texts are dropped beyond the limit.
//
// An idle statement keeps its shape (column names and types as the cursor
// worked them out), so a text run again neither names nor types its columns
// anew; the cursor checks that the engine has not compiled the statement
// again since (a changed table) before it trusts the shape.
class SqliteStatementCache {
public:
    struct Lookup {
        std::shared_ptr<const AdaptedSql> adapted;  // null when the text is not cached
        quint64 id = 0;                             // the entry, for giveBack
        sqlite3_stmt* statement = nullptr;          // taken from the entry, or null
        std::shared_ptr<const SqliteStatementShape> shape;  // the statement's, when one was taken
    };

    explicit SqliteStatementCache(int limit) : limit_(limit < 0 ? 0 : limit) {}
    ~SqliteStatementCache() { clear(); }
    SqliteStatementCache(const SqliteStatementCache&) = delete;
    SqliteStatementCache& operator=(const SqliteStatementCache&) = delete;

    // The cached adaptation of `sql` and its idle prepared statement, if any.
    Lookup take(const QString& sql);
    // Remembers the adaptation of `sql`; returns the entry's id.
    quint64 insert(const QString& sql, std::shared_ptr<const AdaptedSql> adapted);
    // A statement taken for the entry `id` whose cursor is done with it.
    void giveBack(const QString& sql, quint64 id, sqlite3_stmt* statement,
                  std::shared_ptr<const SqliteStatementShape> shape);
    // Finalizes every kept statement and forgets every adaptation.
    void clear();

    int limit() const { return limit_; }
    void setLimit(int limit);
    int size() const { return static_cast<int>(order_.size()); }

private:
    struct Entry {
        QString sql;
        quint64 id;
        std::shared_ptr<const AdaptedSql> adapted;
        sqlite3_stmt* idle = nullptr;
        std::shared_ptr<const SqliteStatementShape> idleShape;
    };
    using Order = std::list<Entry>;  // most recently used first

    void trim();

    int limit_;
    quint64 nextId_ = 1;
    Order order_;
    QHash<QString, Order::iterator> index_;
};

} // namespace vorna
