#pragma once

#include "platform/core/platform_export.h"
#include "platform/db/database_error.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace vorna {

// What the adapter needs to know of a server routine the connection offers.
struct RoutineRef {
    enum Kind { Function, Procedure, Table };
    Kind kind;
    QString sqliteName;
};

// The statements an Oracle statement becomes on the embedded engine.
struct AdaptedSql {
    QStringList statements;   // run in order; the last one's rows are the result
    QStringList paramNames;   // ?N in the statements is paramNames[N-1]
    QSet<QString> quotedNames;  // identifiers written in double quotes keep their case
    // An anonymous block or SET ROLE: the statements run as one unit, all or
    // nothing, and the whole yields no rows.
    bool procedural = false;
};

using RoutineLookup = std::function<std::optional<RoutineRef>(const QString& upperName)>;
// The connection's own table for a session-private table, by its qualified
// name in upper case ("VORNA.CLAUSULA_IN"); nothing for an ordinary table.
using SessionTableLookup = std::function<std::optional<QString>(const QString& upperQualifiedName)>;

// Rewrites the Oracle constructs the application's statements use:
// named parameters (:name, :1) become numbered ones, registered routine names
// (two or three parts, with or without an argument list) become calls of the
// engine functions that implement them, TABLE(f(...)) a table-valued function,
// anonymous BEGIN ... END; blocks a list of statements with procedure calls as
// selects, DELETE without FROM, SYSDATE, USER, MINUS and SET ROLE; a
// parameter that is an operand of || goes through vorna_text, which writes a
// number as the server does. An ORDER BY term without NULLS FIRST/LAST gets
// the server's null ordering (nulls after the other values ascending, before
// them descending). A qualified name of a session-private table becomes the
// connection's own table.
// Raises EDatabaseError for what it cannot express, and for text after the
// end of a block or of SET ROLE.
VORNA_PLATFORM_API AdaptedSql AdaptOracleSql(const QString& sql, const RoutineLookup& routines,
                                             const SessionTableLookup& sessionTables = {});

// The error for text that follows a complete statement ("update A; update
// B"): one statement runs at a time, and running only the first would report
// success for work never done. `rest` is quoted in the message, shortened and
// with secrets masked.
VORNA_PLATFORM_API EDatabaseError TextAfterStatementError(const QString& rest);

// The engine function name a routine is registered under.
VORNA_PLATFORM_API QString SqliteRoutineName(const QString& oracleName);

} // namespace vorna
