#pragma once

#include "platform/core/platform_export.h"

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
};

using RoutineLookup = std::function<std::optional<RoutineRef>(const QString& upperName)>;

// Rewrites the Oracle constructs the application's statements use:
// named parameters (:name, :1) become numbered ones, registered routine names
// (two or three parts, with or without an argument list) become calls of the
// engine functions that implement them, TABLE(f(...)) a table-valued function,
// anonymous BEGIN ... END; blocks a list of statements with procedure calls as
// selects, DELETE without FROM, SYSDATE, USER, MINUS and SET ROLE; a
// parameter that is an operand of || goes through vorna_text, which writes a
// number as the server does.
// Raises EDatabaseError for what it cannot express.
VORNA_PLATFORM_API AdaptedSql AdaptOracleSql(const QString& sql, const RoutineLookup& routines);

// The engine function name a routine is registered under.
VORNA_PLATFORM_API QString SqliteRoutineName(const QString& oracleName);

} // namespace vorna
