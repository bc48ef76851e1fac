// An SQLite extension for the data-access tests that run through ODBC: on a
// connection the SQLite ODBC driver opened on a test database's VORNA.db,
// it attaches the schema files beside it and wraps the connection as the
// embedded driver wraps one, so the same statements meet the same engine.

#include "host/database/sqlite_extension.h"
#include "platform/db/drivers/sqlite/sqlite_connection.h"

#include <sqlite3.h>

extern "C" __attribute__((visibility("default"))) int sqlite3_extension_init(sqlite3* db, char** errorMessage,
                                                                              const sqlite3_api_routines*) {
    vorna::demo::SqliteExtension x;
    x.name = "vorna_test_schema_folder";
    x.schemas = vorna::TSqliteConnection::knownSchemas();
    x.everySchema = false;
    x.userName = QStringLiteral("VORNA");
    return vorna::demo::loadSqliteExtension(db, errorMessage, x);
}
