/*
 * Keeps, for each SQL text, its adaptation and at most one idle prepared statement, in a list
 * ordered from most to least recently used, with a hash from text to list node for lookup. take,
 * insert and giveBack each move or find entries through that hash, and trim drops nodes from the
 * back, finalizing their idle statements. Every insert hands out a fresh id, and giveBack keeps a
 * statement only while the entry's id still equals the one it was taken under.
 */
#include "platform/db/drivers/sqlite/statement_cache.h"

#include <sqlite3.h>

namespace vorna {

SqliteStatementCache::Lookup SqliteStatementCache::take(const QString& sql) {
    const auto found = index_.constFind(sql);
    if (found == index_.constEnd())
        return {};
    const Order::iterator it = found.value();
    // splice relinks the node without invalidating iterators, so the iterator stored in index_
    // stays valid.
    order_.splice(order_.begin(), order_, it);
    Lookup out{it->adapted, it->id, it->idle, std::move(it->idleShape)};
    it->idle = nullptr;
    it->idleShape.reset();
    return out;
}

quint64 SqliteStatementCache::insert(const QString& sql, std::shared_ptr<const AdaptedSql> adapted) {
    // With a limit of zero nothing is cached; the returned 0 is never a real id because nextId_
    // starts at 1, so giveBack finalizes any statement handed back under it.
    if (limit_ == 0)
        return 0;
    const auto found = index_.constFind(sql);
    if (found != index_.constEnd()) {
        Entry& e = *found.value();
        sqlite3_finalize(e.idle);
        e.idle = nullptr;
        e.idleShape.reset();
        e.adapted = std::move(adapted);
        // A new id means a statement still taken under the old adaptation no longer matches and is
        // finalized when given back.
        e.id = nextId_++;
        order_.splice(order_.begin(), order_, found.value());
        return e.id;
    }
    order_.push_front(Entry{sql, nextId_++, std::move(adapted), nullptr, nullptr});
    index_.insert(sql, order_.begin());
    trim();
    return order_.front().id;
}

void SqliteStatementCache::giveBack(const QString& sql, quint64 id, sqlite3_stmt* statement,
                                    std::shared_ptr<const SqliteStatementShape> shape) {
    if (!statement)
        return;
    const auto found = index_.constFind(sql);
    if (id == 0 || found == index_.constEnd() || found.value()->id != id || found.value()->idle) {
        sqlite3_finalize(statement);
        return;
    }
    // Ready to run again: back at its start, no values bound, no read
    // transaction held.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    found.value()->idle = statement;
    found.value()->idleShape = std::move(shape);
}

void SqliteStatementCache::clear() {
    // Finalizing a null idle pointer is a no-op in SQLite, so entries without an idle statement
    // need no check.
    for (Entry& e : order_)
        sqlite3_finalize(e.idle);
    order_.clear();
    index_.clear();
}

void SqliteStatementCache::setLimit(int limit) {
    limit_ = limit < 0 ? 0 : limit;
    trim();
}

void SqliteStatementCache::trim() {
    while (static_cast<int>(order_.size()) > limit_) {
        Entry& last = order_.back();
        sqlite3_finalize(last.idle);
        index_.remove(last.sql);
        order_.pop_back();
    }
}

} // namespace vorna
