#pragma once

#include "platform/core/platform_export.h"
#include "platform/db/drivers/sqlite/oracle_adapter.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace vorna {

// What a connection of the embedded engine knows of the application's
// dialect beyond the engine's own: the server routines it offers and the
// session-private tables it keeps. A connection publishes it through the SQL
// function vorna_dialect_catalogue(), so that a client reaching the same
// engine through another road (ODBC) adapts statements exactly as the
// embedded driver does.
//
// The text form has one line per entry, fields separated by a TAB:
//   F|P|T <TAB> ORACLE.QUALIFIED.NAME <TAB> engine_function_name
//   S     <TAB> SCHEMA.TABLE          <TAB> connection_table_name
struct VORNA_PLATFORM_API TDialectCatalogue {
    QHash<QString, RoutineRef> routines;    // by upper-case Oracle name
    QHash<QString, QString> sessionTables;  // by upper-case "SCHEMA.TABLE"

    // The SQL function a connection publishes the text through.
    static const char* functionName() { return "vorna_dialect_catalogue"; }

    QString format() const;
    // Lines it cannot read are skipped: a newer publisher may add kinds.
    static TDialectCatalogue parse(const QString& text);

    // vorna_declared_types(sql): the declared type of each result column of
    // a statement, as the engine reports it when preparing it (never run),
    // so a client that only sees the driver's metadata types fields as the
    // embedded driver does. One field per column, TAB separated: "=TYPE",
    // or "-" for a computed column without one.
    static const char* declaredTypesFunctionName() { return "vorna_declared_types"; }
    static QList<std::optional<QByteArray>> parseDeclaredTypes(const QByteArray& text);

    RoutineLookup routineLookup() const;
    SessionTableLookup sessionTableLookup() const;
};

} // namespace vorna
