/*
 * Keeps, per statement text, its prepared form and at most one idle statement handle, in a list
 * ordered by last use with a hash from text to list node. take() moves an entry to the front and
 * hands out its idle handle, leaving the slot empty until giveBack() closes, resets and stores a
 * handle there. insert() adds texts at the front, and trim() drops entries from the back, freeing
 * their handles, while the count is over the limit.
 */
#include "platform/db/drivers/odbc/odbc_statement_cache.h"

namespace vorna {

void OdbcStatementCache::release(Entry& e) {
    if (e.idle != SQL_NULL_HSTMT)
        SQLFreeHandle(SQL_HANDLE_STMT, e.idle);
    e.idle = SQL_NULL_HSTMT;
}

OdbcStatementCache::Lookup OdbcStatementCache::take(const QString& sql) {
    auto it = index_.constFind(sql);
    if (it == index_.constEnd())
        return {};
    // splice relinks the node without copying it, so the iterators stored in index_ stay valid
    // after the reorder.
    order_.splice(order_.begin(), order_, it.value());
    Entry& e = order_.front();
    Lookup out{e.prepared, e.idle};
    e.idle = SQL_NULL_HSTMT;
    return out;
}

void OdbcStatementCache::insert(const QString& sql, std::shared_ptr<const TOdbcPrepared> prepared) {
    // A limit of zero caches nothing; a text already present keeps its entry and any idle handle.
    if (limit_ == 0 || index_.contains(sql))
        return;
    order_.push_front(Entry{sql, std::move(prepared), SQL_NULL_HSTMT});
    index_.insert(sql, order_.begin());
    trim();
}

void OdbcStatementCache::giveBack(const QString& sql, SQLHSTMT statement) {
    auto it = index_.constFind(sql);
    if (it == index_.constEnd() || it.value()->idle != SQL_NULL_HSTMT) {
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        return;
    }
    // Ready to run again: no open rows, no values of the last run bound.
    if (!SQL_SUCCEEDED(SQLFreeStmt(statement, SQL_CLOSE)) ||
        !SQL_SUCCEEDED(SQLFreeStmt(statement, SQL_RESET_PARAMS))) {
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        return;
    }
    it.value()->idle = statement;
}

void OdbcStatementCache::clear() {
    for (Entry& e : order_)
        release(e);
    order_.clear();
    index_.clear();
}

void OdbcStatementCache::setLimit(int limit) {
    limit_ = limit < 0 ? 0 : limit;
    trim();
}

void OdbcStatementCache::trim() {
    while (static_cast<int>(order_.size()) > limit_) {
        release(order_.back());
        index_.remove(order_.back().sql);
        order_.pop_back();
    }
}

} // namespace vorna
