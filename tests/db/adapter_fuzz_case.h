#pragma once

// One statement through the Oracle dialect adapter and the secret masker,
// judged by what must hold for any statement whatever; the fuzz target and
// the replay of its corpus both use it.

#include "platform/db/drivers/sqlite/oracle_adapter.h"

#include <QList>
#include <QString>
#include <optional>

namespace vorna::test {

// The routines and session-private tables a demo connection offers, as the
// adapter sees them (VORNA.CLAUSULA_IN is "vorna_clausula_in_1").
std::optional<RoutineRef> DemoRoutineLookup(const QString& upperName);
std::optional<QString> DemoSessionTables(const QString& upperQualifiedName);

// A parameter marker as the embedded engine reads it in a statement text:
// "?", "?N", ":name", "@name", "$name" or "#name", outside literals, quoted
// names (also `...` and [...]) and comments. `number` is N for "?N", 0
// for every other form.
struct EngineMarker {
    QString text;
    long long number = 0;
};
QList<EngineMarker> EngineMarkers(const QString& sql);

// What is wrong with how `statement` was adapted and masked, empty when
// nothing is:
// - the adapter raises nothing but the database error (anything else
//   propagates out of this function);
// - every marker of the adapted statements is "?N" within the parameter count;
// - every complete string literal of the statement is a literal of the
//   adapted statements, unchanged and in order;
// - a role change the adapter accepts keeps its password out of what the
//   masker shows of it.
QString AdapterFault(const QString& statement);

} // namespace vorna::test
