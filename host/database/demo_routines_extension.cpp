// The demo database's server routines as an SQLite loadable extension
// (vorna_demo_routines.so), so that a connection another program opens on
// the demo's VORNA.db (the SQLite ODBC driver with its LoadExt option, the
// sqlite3 shell's .load) behaves as the embedded demo does: every schema
// file attached under its name, the builtins and session-private tables of
// the embedded driver, the dialect catalogue and the server routines. A
// folder that is no whole demo database is refused with the reason.

#include "host/database/demo_database.h"
#include "host/database/sqlite_extension.h"

#include <sqlite3.h>

namespace {

int loadDemoRoutines(sqlite3* db, char** errorMessage) {
    vorna::demo::SqliteExtension x;
    x.name = "vorna_demo_routines";
    x.schemas = vorna::demo::demoSchemas();
    x.everySchema = true;
    x.check = [](sqlite3* native) { vorna::demo::requireCompleteDemoDatabase(native); };
    x.install = [](vorna::TSqliteConnection& c) { vorna::demo::installServerRoutines(c); };
    x.userName = vorna::demo::demoUserName();
    return vorna::demo::loadSqliteExtension(db, errorMessage, x);
}

} // namespace

extern "C" {

// The entry point SQLite derives from the file name.
__attribute__((visibility("default"))) int sqlite3_vornademoroutines_init(sqlite3* db, char** errorMessage,
                                                                           const sqlite3_api_routines*) {
    return loadDemoRoutines(db, errorMessage);
}

// The one SQLite tries first when the loader names none.
__attribute__((visibility("default"))) int sqlite3_extension_init(sqlite3* db, char** errorMessage,
                                                                   const sqlite3_api_routines*) {
    return loadDemoRoutines(db, errorMessage);
}

} // extern "C"
