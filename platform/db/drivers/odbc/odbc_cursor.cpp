#include "platform/db/drivers/odbc/odbc_cursor.h"

#include "platform/db/database_error.h"
#include "platform/db/drivers/odbc/odbc_statement_cache.h"
#include "platform/db/drivers/sqlite/declared_type.h"

#include <charconv>
#include <cstring>

namespace vorna {

namespace {

QString attributeText(SQLHSTMT stmt, SQLUSMALLINT col, SQLUSMALLINT field) {
    char buf[512] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLColAttribute(stmt, col, field, buf, sizeof buf, &length, nullptr)))
        return QString();
    return QString::fromUtf8(buf, std::min<int>(length, static_cast<int>(sizeof buf) - 1));
}

// The type of a column of another back end by the driver's SQL type.
TFieldType typeFromSqlType(SQLSMALLINT sqlType, SQLSMALLINT scale) {
    switch (sqlType) {
    case SQL_SMALLINT:
    case SQL_TINYINT: return TFieldType::ftSmallint;
    case SQL_INTEGER:
    case SQL_BIGINT: return TFieldType::ftInteger;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE: return TFieldType::ftFloat;
    case SQL_TYPE_DATE:
    case SQL_DATE: return TFieldType::ftDate;
    case SQL_TYPE_TIME:
    case SQL_TIME: return TFieldType::ftTime;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP: return TFieldType::ftDateTime;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR: return TFieldType::ftMemo;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return TFieldType::ftBlob;
    default: break;
    }
    (void)scale;
    return TFieldType::ftString;
}

OdbcFetch fetchFor(TFieldType type, bool sqlite) {
    switch (type) {
    case TFieldType::ftBlob: return OdbcFetch::Binary;
    case TFieldType::ftInteger:
    case TFieldType::ftSmallint: return sqlite ? OdbcFetch::Number : OdbcFetch::Integer;
    case TFieldType::ftFloat:
    case TFieldType::ftBCD: return sqlite ? OdbcFetch::Number : OdbcFetch::Real;
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: return sqlite ? OdbcFetch::Text : OdbcFetch::Timestamp;
    default: return OdbcFetch::Text;
    }
}

// The engine's text of a value in a numeric column: what the engine holds
// (an integer or a float), or, when it holds a text there, the text.
void putNumber(TRowBuffer& rows, const std::string& s) {
    const char* b = s.data();
    const char* e = b + s.size();
    qint64 i = 0;
    auto ri = std::from_chars(b + (s.size() > 1 && *b == '+' ? 1 : 0), e, i);
    if (ri.ec == std::errc() && ri.ptr == e) {
        rows.putInteger(i);
        return;
    }
    double d = 0;
    auto rd = std::from_chars(b, e, d);
    if (rd.ec == std::errc() && rd.ptr == e && !s.empty()) {
        rows.putReal(d);
        return;
    }
    rows.putText(s.data(), static_cast<int>(s.size()));
}

// The text is exactly how the engine writes an integer ("-12") or a float
// ("12.5", "100.0", "1.0e+20"): no sign but '-', no leading zero, no blank.
bool enginesNumberText(const std::string& s) {
    size_t i = s.size() > 1 && s[0] == '-' ? 1 : 0;
    const size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i;
    if (i == start || (s[start] == '0' && i - start > 1))
        return false;
    if (i == s.size())
        return true;
    if (s[i] != '.')
        return false;
    const size_t fraction = ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i;
    if (i == fraction)
        return false;
    if (i == s.size())
        return true;
    if (s[i] != 'e' || i + 2 >= s.size() || (s[i + 1] != '+' && s[i + 1] != '-'))
        return false;
    for (i += 2; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

QString two(int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }

} // namespace

OdbcCursor::OdbcCursor(SQLHSTMT stmt, std::unique_ptr<TOdbcParamBuffers> params, bool sqliteBackEnd,
                       const QSet<QString>& quotedNames, const DeclaredType& declaredType,
                       const DeclaredTypes* declared, OdbcStatementLease lease)
    : stmt_(stmt), lease_(std::move(lease)), params_(std::move(params)), sqlite_(sqliteBackEnd) {
    try {
        describe(quotedNames, declaredType, declared);
    } catch (...) {
        // No destructor runs for a cursor that failed to be made.
        SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
        throw;
    }
}

OdbcCursor::~OdbcCursor() {
    if (const std::shared_ptr<OdbcStatementCache> cache = lease_.cache.lock()) {
        cache->giveBack(lease_.sql, stmt_);
        return;
    }
    SQLFreeStmt(stmt_, SQL_CLOSE);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
}

void OdbcCursor::describe(const QSet<QString>& quotedNames, const DeclaredType& declaredType,
                          const DeclaredTypes* declared) {
    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(stmt_, &count)))
        ThrowOdbcError(SQL_HANDLE_STMT, stmt_, sqlite_);
    if (count == 0) {
        SQLLEN changed = 0;
        if (SQL_SUCCEEDED(SQLRowCount(stmt_, &changed)) && changed > 0)
            changes_ = changed;
        return;
    }
    // The first row before the columns: a computed column is typed by it.
    step();
    columns_.reserve(static_cast<size_t>(count));
    fetch_.reserve(static_cast<size_t>(count));
    std::vector<int> undeclaredText;
    for (SQLSMALLINT c = 1; c <= count; ++c) {
        SQLCHAR nameBuf[512] = {};
        SQLSMALLINT nameLength = 0, sqlType = 0, scale = 0, nullable = 0;
        SQLULEN size = 0;
        if (!SQL_SUCCEEDED(SQLDescribeCol(stmt_, static_cast<SQLUSMALLINT>(c), nameBuf, sizeof nameBuf,
                                          &nameLength, &sqlType, &size, &scale, &nullable)))
            ThrowOdbcError(SQL_HANDLE_STMT, stmt_, sqlite_);
        QString name = QString::fromUtf8(reinterpret_cast<const char*>(nameBuf),
                                         std::min<int>(nameLength, static_cast<int>(sizeof nameBuf) - 1));
        // Unquoted names are upper case on the server.
        if (!quotedNames.contains(name))
            name = name.toUpper();
        TFieldType type = TFieldType::ftString;
        OdbcFetch how = OdbcFetch::Text;
        if (sqlite_) {
            const auto col = static_cast<SQLUSMALLINT>(c);
            const QByteArray typeName = attributeText(stmt_, col, SQL_DESC_TYPE_NAME).toUtf8();
            std::optional<QByteArray> decl;
            if (declared && declared->size() == count) {
                decl = declared->at(c - 1);
            } else if (const QString table = attributeText(stmt_, col, SQL_DESC_TABLE_NAME); !table.isEmpty()) {
                // Without the back end's word, a table's column is typed by
                // the driver's type name, which leaves out precision and
                // scale: a DECIMAL's scale is looked up.
                decl = typeName;
                const QByteArray upper = typeName.toUpper();
                if (declaredType && (upper.startsWith("NUMERIC") || upper.startsWith("DECIMAL")))
                    decl = declaredType(attributeText(stmt_, col, SQL_DESC_CATALOG_NAME), table,
                                        attributeText(stmt_, col, SQL_DESC_BASE_COLUMN_NAME), typeName);
            }
            if (decl) {
                type = FieldTypeFromDeclared(decl->constData());
                how = fetchFor(type, true);
            } else {
                // Computed: the driver names the first value's kind.
                const QByteArray kind = typeName.toLower();
                if (kind == "integer" || kind == "double" || kind == "bigint" || kind == "float" || kind == "real") {
                    type = TFieldType::ftFloat;
                    how = OdbcFetch::Number;
                } else if (kind == "blob") {
                    type = TFieldType::ftBlob;
                    how = OdbcFetch::Binary;
                } else {
                    undeclaredText.push_back(c - 1);
                }
            }
        } else {
            type = typeFromSqlType(sqlType, scale);
            // The server's DATE holds a time of day too and is reported as a
            // timestamp; the application reads it as a date, as on the
            // embedded engine.
            if (type == TFieldType::ftDateTime &&
                attributeText(stmt_, static_cast<SQLUSMALLINT>(c), SQL_DESC_TYPE_NAME).compare(
                    QLatin1String("DATE"), Qt::CaseInsensitive) == 0)
                type = TFieldType::ftDate;
            how = fetchFor(type, false);
        }
        columns_.push_back(TColumnInfo{name, type});
        fetch_.push_back(how);
    }
    if (!hasRow_) {
        for (int col : undeclaredText)
            fetch_[static_cast<size_t>(col)] = OdbcFetch::Loose;
        return;
    }
    // The first row is read whole, in column order, and handed out by the
    // first fetch.
    first_.reset(count);
    readRow(first_);
    step();
    // A computed text in the engine's full date-and-time shape is a date-time.
    std::vector<int> startsNull;
    for (int col : undeclaredText) {
        // A computed column that starts with a null is typed by its first
        // value that is not null among the next rows: the driver hands every
        // value out as text, so one written exactly as the engine writes
        // numbers is taken for the number it most likely was.
        if (first_.kind(0, col) == TRowBuffer::Kind::Null) {
            fetch_[static_cast<size_t>(col)] = OdbcFetch::Loose;
            startsNull.push_back(col);
        }
        if (first_.kind(0, col) != TRowBuffer::Kind::Text)
            continue;
        const QByteArray text = first_.bytes(0, col);
        columns_[static_cast<size_t>(col)].type = FieldTypeFromFirstText(
            reinterpret_cast<const unsigned char*>(text.constData()), static_cast<int>(text.size()));
    }
    // A bounded look-ahead, as on the embedded engine: a column null all
    // along stays a text.
    while (!startsNull.empty() && hasRow_ && first_.rows() <= kComputedTypeLookAhead) {
        readRow(first_);
        step();
        const int row = first_.rows() - 1;
        std::erase_if(startsNull, [&](int col) {
            switch (first_.kind(row, col)) {
            case TRowBuffer::Kind::Null: return false;
            case TRowBuffer::Kind::Integer:
            case TRowBuffer::Kind::Real:
                columns_[static_cast<size_t>(col)].type = TFieldType::ftFloat;
                fetch_[static_cast<size_t>(col)] = OdbcFetch::Number;
                return true;
            default: {
                const QByteArray text = first_.bytes(row, col);
                columns_[static_cast<size_t>(col)].type = FieldTypeFromFirstText(
                    reinterpret_cast<const unsigned char*>(text.constData()), static_cast<int>(text.size()));
                return true;
            }
            }
        });
    }
}

bool OdbcCursor::step() {
    const SQLRETURN rc = SQLFetch(stmt_);
    if (rc == SQL_NO_DATA) {
        hasRow_ = false;
        return false;
    }
    if (!SQL_SUCCEEDED(rc)) {
        hasRow_ = false;
        ThrowOdbcError(SQL_HANDLE_STMT, stmt_, sqlite_);
    }
    hasRow_ = true;
    return true;
}

bool OdbcCursor::readBytes(int col, SQLSMALLINT cType) {
    bytes_.clear();
    const SQLUSMALLINT column = static_cast<SQLUSMALLINT>(col + 1);
    const size_t terminator = cType == SQL_C_CHAR ? 1 : 0;
    char chunk[4096];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(stmt_, column, cType, chunk, sizeof chunk, &indicator);
        if (rc == SQL_NO_DATA)
            return true;  // every part read
        if (!SQL_SUCCEEDED(rc))
            ThrowOdbcError(SQL_HANDLE_STMT, stmt_, sqlite_);
        if (indicator == SQL_NULL_DATA)
            return false;
        // A part that did not fit comes with a warning and fills the buffer;
        // the last part comes with its length.
        const bool truncated = rc == SQL_SUCCESS_WITH_INFO &&
                               (indicator == SQL_NO_TOTAL || static_cast<size_t>(indicator) + terminator > sizeof chunk);
        if (!truncated) {
            // A last part of untold length is a text up to its terminator.
            const size_t length = indicator == SQL_NO_TOTAL
                                      ? (terminator ? strnlen(chunk, sizeof chunk - terminator) : sizeof chunk)
                                      : std::min(static_cast<size_t>(indicator), sizeof chunk - terminator);
            bytes_.append(chunk, length);
            return true;
        }
        bytes_.append(chunk, sizeof chunk - terminator);
    }
}

bool OdbcCursor::readFixed(int col, SQLSMALLINT cType, void* value, SQLLEN size) {
    SQLLEN indicator = 0;
    if (!SQL_SUCCEEDED(SQLGetData(stmt_, static_cast<SQLUSMALLINT>(col + 1), cType, value, size, &indicator)))
        ThrowOdbcError(SQL_HANDLE_STMT, stmt_, sqlite_);
    return indicator != SQL_NULL_DATA;
}

void OdbcCursor::readRow(TRowBuffer& rows) {
    const int n = static_cast<int>(columns_.size());
    for (int i = 0; i < n; ++i) {
        switch (fetch_[static_cast<size_t>(i)]) {
        case OdbcFetch::Text:
            if (readBytes(i, SQL_C_CHAR))
                rows.putText(bytes_.data(), static_cast<int>(bytes_.size()));
            else
                rows.putNull();
            break;
        case OdbcFetch::Number:
            if (readBytes(i, SQL_C_CHAR))
                putNumber(rows, bytes_);
            else
                rows.putNull();
            break;
        case OdbcFetch::Loose:
            if (!readBytes(i, SQL_C_CHAR))
                rows.putNull();
            else if (enginesNumberText(bytes_))
                putNumber(rows, bytes_);
            else
                rows.putText(bytes_.data(), static_cast<int>(bytes_.size()));
            break;
        case OdbcFetch::Binary:
            if (readBytes(i, SQL_C_BINARY))
                rows.putBlob(bytes_.data(), static_cast<int>(bytes_.size()));
            else
                rows.putNull();
            break;
        case OdbcFetch::Integer: {
            qint64 v = 0;
            readFixed(i, SQL_C_SBIGINT, &v, sizeof v) ? rows.putInteger(v) : rows.putNull();
            break;
        }
        case OdbcFetch::Real: {
            double v = 0;
            readFixed(i, SQL_C_DOUBLE, &v, sizeof v) ? rows.putReal(v) : rows.putNull();
            break;
        }
        case OdbcFetch::Timestamp: {
            SQL_TIMESTAMP_STRUCT t{};
            if (!readFixed(i, SQL_C_TYPE_TIMESTAMP, &t, sizeof t)) {
                rows.putNull();
                break;
            }
            QString iso = QString::number(t.year).rightJustified(4, QLatin1Char('0')) + QLatin1Char('-') +
                          two(t.month) + QLatin1Char('-') + two(t.day);
            const bool midnight = t.hour == 0 && t.minute == 0 && t.second == 0;
            if (columns_[static_cast<size_t>(i)].type == TFieldType::ftTime)
                iso = two(t.hour) + QLatin1Char(':') + two(t.minute) + QLatin1Char(':') + two(t.second);
            else if (!(midnight && columns_[static_cast<size_t>(i)].type == TFieldType::ftDate))
                iso += QLatin1Char(' ') + two(t.hour) + QLatin1Char(':') + two(t.minute) + QLatin1Char(':') +
                       two(t.second);
            const QByteArray utf8 = iso.toUtf8();
            rows.putText(utf8.constData(), static_cast<int>(utf8.size()));
            break;
        }
        }
    }
}

bool OdbcCursor::fetch(TRowBuffer& rows) {
    if (first_.handOutRow(rows, firstNext_))
        return true;
    if (!hasRow_)
        return false;
    readRow(rows);
    step();
    return true;
}

} // namespace vorna
