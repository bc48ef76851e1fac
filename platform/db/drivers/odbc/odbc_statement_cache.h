#pragma once

#include "platform/db/drivers/odbc/odbc_support.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <list>
#include <memory>

namespace vorna {

// A statement text made ready for the driver once: adapted (on an SQLite
// back end), its parameters as ODBC markers.
struct TOdbcPrepared {
    std::vector<TOdbcStatementText> statements;  // run in order; the last one's rows are the result
    QStringList paramNames;                      // what a marker's index names
    QSet<QString> quotedNames;
    bool procedural = false;
    bool changesSchema = false;                  // CREATE, ALTER or DROP: the declared types change
};

// The statements one ODBC connection has run, by the text the application
// sent: what the text became for the driver and, for a single statement, one
// statement handle prepared with it, ready to run again with new values.
// A handle belongs to one cursor at a time: take() hands it out, giveBack()
// closes it and keeps it (or frees it when the entry has one already, is
// gone, or the cache is). The least recently used texts are dropped beyond
// the limit, their handles freed.
class OdbcStatementCache {
public:
    struct Lookup {
        std::shared_ptr<const TOdbcPrepared> prepared;  // null when the text is not cached
        SQLHSTMT statement = SQL_NULL_HSTMT;            // taken from the entry, or null
    };

    explicit OdbcStatementCache(int limit) : limit_(limit < 0 ? 0 : limit) {}
    ~OdbcStatementCache() { clear(); }
    OdbcStatementCache(const OdbcStatementCache&) = delete;
    OdbcStatementCache& operator=(const OdbcStatementCache&) = delete;

    Lookup take(const QString& sql);
    void insert(const QString& sql, std::shared_ptr<const TOdbcPrepared> prepared);
    void giveBack(const QString& sql, SQLHSTMT statement);
    // Frees every kept handle and forgets every text.
    void clear();

    int limit() const { return limit_; }
    void setLimit(int limit);

private:
    struct Entry {
        QString sql;
        std::shared_ptr<const TOdbcPrepared> prepared;
        SQLHSTMT idle = SQL_NULL_HSTMT;
    };
    using Order = std::list<Entry>;  // most recently used first

    void trim();
    static void release(Entry& e);

    int limit_;
    Order order_;
    QHash<QString, Order::iterator> index_;
};

} // namespace vorna
