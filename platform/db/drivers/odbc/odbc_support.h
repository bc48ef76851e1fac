#pragma once

#include "platform/core/platform_export.h"
#include "platform/db/connection.h"

#include <QString>
#include <QStringList>
#include <sql.h>
#include <sqlext.h>
#include <string>
#include <vector>

namespace vorna {

class EDatabaseError;

// The driver's diagnostics for a failed call, as the layer's message: an
// Oracle text ("ORA-00001: ...") as the server wrote it, any other text after
// its SQLSTATE and native code ("[SQLSTATE 23000, native 19] UNIQUE ...").
// The driver manager's and driver's bracketed prefixes are dropped; on an
// SQLite back end also the engine code the driver appends. Secrets
// (IDENTIFIED BY, PWD=, and `secret` itself) never reach the text.
QString OdbcDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle, bool sqliteBackEnd,
                        const QString& secret = QString());
// The same for one diagnostic record's parts.
VORNA_PLATFORM_API QString FormatOdbcMessage(const QString& sqlState, int native, QString text,
                                             bool sqliteBackEnd, const QString& secret = QString());
[[noreturn]] void ThrowOdbcError(SQLSMALLINT handleType, SQLHANDLE handle, bool sqliteBackEnd,
                                 const QString& prefix = QString());

// A statement text with its named or numbered parameters as plain ODBC
// markers: `?` for each occurrence, `markers` telling which parameter (an
// index into the statement's parameter names) each one takes.
struct TOdbcStatementText {
    std::string utf8;
    std::vector<int> markers;
};
// "?N" markers of an adapted statement (N counted from 1).
VORNA_PLATFORM_API TOdbcStatementText NumberedToOdbcMarkers(const QString& sql);
// ":name" parameters; `names` collects the names in order of first
// appearance (without regard to case).
VORNA_PLATFORM_API TOdbcStatementText NamedToOdbcMarkers(const QString& sql, QStringList& names);

// The values bound to one statement's markers; they live as long as the
// statement may read them (the cursor keeps them).
class TOdbcParamBuffers {
public:
    // Binds each marker of `text` to its parameter (null when missing).
    void bind(SQLHSTMT stmt, const TOdbcStatementText& text,
              const std::vector<const TBoundParam*>& byIndex, bool sqliteBackEnd);

private:
    struct Slot {
        std::string bytes;
        double real = 0;
        qint64 integer = 0;
        SQL_TIMESTAMP_STRUCT stamp{};
        SQLLEN indicator = 0;
    };
    std::vector<Slot> slots_;
};

} // namespace vorna
