#pragma once

#include <QString>
#include <QStringList>
#include <functional>

struct sqlite3;

namespace vorna {
class TSqliteConnection;
}

namespace vorna::demo {

// What an SQLite loadable extension module of ours does to a connection
// another program opened (the SQLite ODBC driver's LoadExt, the sqlite3
// shell's .load): the schema files beside its main file attached under their
// schema names, the connection wrapped as the embedded driver wraps one
// (builtins, DUAL, case-sensitive LIKE, session-private tables, the dialect
// catalogue) for as long as the connection lives. The module links the
// system's libsqlite3 and calls it directly, so only a program that uses
// that same library can load it.
struct SqliteExtension {
    // The module's name, heading its messages and naming the SQL function
    // "<name>_folder()" that tells the folder the connection is on.
    const char* name;
    // The schemas whose "<SCHEMA>.db" files are attached; the main file must
    // be the first one's.
    QStringList schemas;
    // Every one of them must be there; otherwise those that are.
    bool everySchema = true;
    // Checks the attached database before it is wrapped (may throw).
    std::function<void(sqlite3*)> check;
    // Installs what the module adds on the wrapped connection (may throw).
    std::function<void(TSqliteConnection&)> install;
    // The user the wrapped connection's routines see.
    QString userName;
};

// The body of a module's entry point. When the connection is no database
// the module can serve, the load fails with the reason and the connection
// is left refusing every statement, but for the dialect catalogue, which
// answers with the reason (so the platform's ODBC driver fails its connect
// with it); a second load on a connection that has the module leaves it
// working.
int loadSqliteExtension(sqlite3* db, char** errorMessage, const SqliteExtension& extension);

} // namespace vorna::demo
