#pragma once

#include "platform/db/connection.h"
#include "platform/db/drivers/odbc/odbc_support.h"
#include "platform/db/row_buffer.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <optional>
#include <functional>
#include <memory>
#include <vector>

namespace vorna {

class OdbcStatementCache;

// Where a cursor's statement handle goes when the cursor is done: back to
// the cache entry of its text, or, without one, freed.
struct OdbcStatementLease {
    std::weak_ptr<OdbcStatementCache> cache;
    QString sql;
};

// How one column's values are read from the driver.
enum class OdbcFetch : quint8 {
    Text,       // UTF-8 text as it is
    Number,     // the engine's text of a number: an integer, a float, or a text left as it is
    Loose,      // a number when the text is exactly how the engine writes one, else the text
    Integer,    // a 64-bit integer
    Real,       // a double
    Timestamp,  // a date-time, kept as ISO text as the embedded engine keeps it
    Binary,     // bytes
};

// The rows of one executed ODBC statement, read from the driver as the
// query moves on. The first row is read when the cursor is made (a computed
// column is typed by its first value, as the embedded driver types it).
class OdbcCursor : public TCursor {
public:
    // The declared type of a table's column on an SQLite back end
    // ("DECIMAL(12,2)"), for what the driver's type name leaves out.
    using DeclaredType = std::function<QByteArray(const QString& catalog, const QString& table,
                                                  const QString& column, const QByteArray& typeName)>;

    // Each result column's declared type as the SQLite back end itself
    // reports it (none for a computed column), when it can tell.
    using DeclaredTypes = QList<std::optional<QByteArray>>;

    // Takes ownership of `stmt`, executed, and of the buffers bound to it.
    OdbcCursor(SQLHSTMT stmt, std::unique_ptr<TOdbcParamBuffers> params, bool sqliteBackEnd,
               const QSet<QString>& quotedNames, const DeclaredType& declaredType,
               const DeclaredTypes* declared = nullptr, OdbcStatementLease lease = {});
    ~OdbcCursor() override;

    int columnCount() const override { return static_cast<int>(columns_.size()); }
    const TColumnInfo& column(int i) const override { return columns_.at(static_cast<size_t>(i)); }
    bool fetch(TRowBuffer& rows) override;
    qint64 rowsAffected() const override { return changes_; }

private:
    void describe(const QSet<QString>& quotedNames, const DeclaredType& declaredType,
                  const DeclaredTypes* declared);
    bool step();
    // Reads column `col` (0-based) of the current row into bytes_;
    // false for null.
    bool readBytes(int col, SQLSMALLINT cType);
    // Reads column `col` (0-based) of the current row into a value of a
    // fixed-size C type (an integer, a double, a timestamp); false for null.
    bool readFixed(int col, SQLSMALLINT cType, void* value, SQLLEN size);
    void readRow(TRowBuffer& rows);

    SQLHSTMT stmt_;
    OdbcStatementLease lease_;
    std::unique_ptr<TOdbcParamBuffers> params_;
    bool sqlite_;
    std::vector<TColumnInfo> columns_;
    std::vector<OdbcFetch> fetch_;
    std::string bytes_;
    // The first row, and the rows read ahead for a computed column that
    // starts with a null, read to type the columns; the fetches hand them
    // out first.
    TRowBuffer first_;
    int firstNext_ = 0;
    bool hasRow_ = false;
    qint64 changes_ = 0;
};

} // namespace vorna
