#pragma once

#include <QString>
#include <QTextStream>

namespace vorna {
class TQuery;
}

namespace vorna::host {

// Binds one --param NAME=VALUE (or NAME:TYPE=VALUE) to the query. Without a
// type a number binds as a float (the server's numbers), an ISO date as a
// date-time, anything else as text. False, with a message naming `command`
// on `err`, when the assignment is malformed or the statement has no such
// parameter.
bool bindParam(TQuery& q, const QString& assignment, const QString& command, QTextStream& err);

// The help text of the --param option.
QString bindParamHelp();

} // namespace vorna::host
