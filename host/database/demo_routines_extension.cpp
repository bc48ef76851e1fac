// The demo database's server routines as an SQLite loadable extension, so
// that a connection someone else opens on the demo's VORNA.db (the SQLite
// ODBC driver with its LoadExt option, the sqlite3 shell's .load) behaves as
// the embedded demo does: the schemas attached under their names, the
// builtins and session-private tables of the embedded driver, the dialect
// catalogue and the server routines.
//
// The module links the system's libsqlite3 and calls it directly, so it can
// only be loaded by a program that uses that same library (libsqlite3odbc,
// the sqlite3 shell and Python do).

#include "host/database/demo_database.h"

#include "platform/core/exception.h"
#include "platform/db/drivers/sqlite/sqlite_connection.h"
#include "platform/db/session.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <dlfcn.h>
#include <memory>
#include <sqlite3.h>

namespace {

using namespace vorna;

// What the extension leaves on a connection: the wrapper and the session it
// belongs to, freed when the connection closes.
struct LoadedRoutines {
    TSession session{QStringLiteral("vorna_demo_routines")};
    std::unique_ptr<TSqliteConnection> connection;
    QString folder;
};

// The function whose destructor ends the wrapper's life with the
// connection's. Calling it tells which demo folder the connection is on.
constexpr const char* kAnchorFunction = "vorna_demo_routines_folder";

void anchorFolder(sqlite3_context* ctx, int, sqlite3_value**) {
    auto* loaded = static_cast<LoadedRoutines*>(sqlite3_user_data(ctx));
    const QByteArray folder = QDir::toNativeSeparators(loaded->folder).toUtf8();
    sqlite3_result_text(ctx, folder.constData(), static_cast<int>(folder.size()), SQLITE_TRANSIENT);
}

void releaseRoutines(void* p) { delete static_cast<LoadedRoutines*>(p); }

// The loaded module stays in memory once its code has been handed to a
// connection: SQLite unloads an extension whose initialisation failed, and
// Qt, which comes with it, is not made to be unloaded from a running
// program.
void keepModuleLoaded() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&keepModuleLoaded), &info) && info.dli_fname)
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

QStringList attachedSchemas(sqlite3* db) {
    QStringList names;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA database_list", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))).toUpper();
    sqlite3_finalize(st);
    return names;
}

void detach(sqlite3* db, const QStringList& schemas) {
    for (const QString& schema : schemas)
        sqlite3_exec(db, QStringLiteral("DETACH DATABASE \"%1\"").arg(schema).toUtf8().constData(), nullptr,
                     nullptr, nullptr);
}

// Attaches the demo's schema files that sit beside the connection's main
// file, every one of them, under their schema names; returns what it
// attached. Nothing stays attached when one of them fails.
QStringList attachDemoSchemas(sqlite3* db) {
    const char* main = sqlite3_db_filename(db, "main");
    if (!main || !*main)
        throw Exception(QStringLiteral(
            "the demo routines need a connection on the demo database's VORNA.db file, not on a "
            "database in memory"));
    const QFileInfo mainFile(QString::fromUtf8(main));
    const QDir folder = mainFile.absoluteDir();
    if (QFileInfo(demo::demoSchemaFile(folder.path(), demo::demoSchemas().first())) != mainFile)
        throw Exception(QStringLiteral("the demo routines need a connection on the demo database's %1.db "
                                       "file, not on %2")
                            .arg(demo::demoSchemas().first(), QDir::toNativeSeparators(mainFile.filePath())));
    const QStringList already = attachedSchemas(db);
    QStringList missing;
    for (const QString& schema : demo::demoSchemas()) {
        if (already.contains(schema))
            throw Exception(QStringLiteral("the connection has a database named %1 already (are the demo "
                                           "routines loaded twice?)")
                                .arg(schema));
        if (!QFileInfo(demo::demoSchemaFile(folder.path(), schema)).isFile())
            missing << schema + QStringLiteral(".db");
    }
    if (!missing.isEmpty())
        throw Exception(QStringLiteral("%1 missing in %2 (create the demo database with vorna-host init)")
                            .arg(missing.join(QStringLiteral(", ")), QDir::toNativeSeparators(folder.path())));
    QStringList attached;
    for (const QString& schema : demo::demoSchemas()) {
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = QStringLiteral("ATTACH DATABASE ?1 AS \"%1\"").arg(schema).toUtf8();
        int rc = sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            const QByteArray path = demo::demoSchemaFile(folder.path(), schema).toUtf8();
            sqlite3_bind_text(st, 1, path.constData(), static_cast<int>(path.size()), SQLITE_TRANSIENT);
            rc = sqlite3_step(st);
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE && rc != SQLITE_OK) {
            const QString why = QString::fromUtf8(sqlite3_errmsg(db));
            detach(db, attached);
            throw Exception(QStringLiteral("cannot attach %1.db: %2").arg(schema, why));
        }
        attached << schema;
    }
    return attached;
}

// Everything the embedded demo connection has, on `db`; throws with the
// reason when the database is not a whole demo database.
void loadRoutines(sqlite3* db) {
    const QStringList attached = attachDemoSchemas(db);
    try {
        demo::requireCompleteDemoDatabase(db);
    } catch (...) {
        detach(db, attached);
        throw;
    }
    auto loaded = std::make_unique<LoadedRoutines>();
    loaded->folder = QFileInfo(QString::fromUtf8(sqlite3_db_filename(db, "main"))).absolutePath();
    loaded->connection = TSqliteConnection::wrap(loaded->session, db, demo::demoUserName());
    // Nothing is prepared through the wrapper that could outlive a
    // statement: a kept statement would stop the owner from closing.
    loaded->connection->setStatementCacheLimit(0);
    demo::installServerRoutines(*loaded->connection);
    // From here on the connection owns the routines: the anchor's destructor
    // frees them when it closes.
    LoadedRoutines* raw = loaded.release();
    const int rc = sqlite3_create_function_v2(db, kAnchorFunction, 0, SQLITE_UTF8, raw, anchorFolder, nullptr,
                                              nullptr, releaseRoutines);
    if (rc != SQLITE_OK)
        throw Exception(QStringLiteral("cannot register the demo routines: %1")
                            .arg(QString::fromUtf8(sqlite3_errmsg(db))));
}

// A connection the routines could not be loaded into is of no use as the
// demo database, and a program that ignores the failed load (the SQLite ODBC
// driver only writes it to stderr) must not go on as if it were: every
// statement is refused, except the dialect catalogue, which answers with the
// reason, so the platform's ODBC driver fails its connect with it.
struct LoadFailure {
    QByteArray message;
};

constexpr const char* kCatalogueFunction = "vorna_dialect_catalogue";

void failedCatalogue(sqlite3_context* ctx, int, sqlite3_value**) {
    const auto* failure = static_cast<const LoadFailure*>(sqlite3_user_data(ctx));
    sqlite3_result_error(ctx, failure->message.constData(), static_cast<int>(failure->message.size()));
}

void releaseFailure(void* p) { delete static_cast<LoadFailure*>(p); }

int refuseAfterFailure(void*, int action, const char*, const char* function, const char*, const char*) {
    if (action == SQLITE_SELECT)
        return SQLITE_OK;
    if (action == SQLITE_FUNCTION && function && sqlite3_stricmp(function, kCatalogueFunction) == 0)
        return SQLITE_OK;
    return SQLITE_DENY;
}

void refuseConnection(sqlite3* db, const QString& reason) {
    auto* failure = new LoadFailure{reason.toUtf8()};
    if (sqlite3_create_function_v2(db, kCatalogueFunction, 0, SQLITE_UTF8, failure, failedCatalogue, nullptr,
                                   nullptr, releaseFailure) != SQLITE_OK)
        delete failure;
    sqlite3_set_authorizer(db, refuseAfterFailure, nullptr);
}

} // namespace

extern "C" {

// The entry point SQLite derives from the file name vorna_demo_routines.so.
__attribute__((visibility("default"))) int sqlite3_vornademoroutines_init(sqlite3* db, char** errorMessage,
                                                                           const sqlite3_api_routines*) {
    keepModuleLoaded();
    // A second load on a connection that has the routines leaves it as it
    // is: working.
    if (attachedSchemas(db).contains(demo::demoSchemas().first())) {
        if (errorMessage)
            *errorMessage = sqlite3_mprintf("vorna_demo_routines: the connection has a database named %s "
                                            "already (are the demo routines loaded twice?)",
                                            demo::demoSchemas().first().toUtf8().constData());
        return SQLITE_ERROR;
    }
    QString failure;
    try {
        loadRoutines(db);
        return SQLITE_OK;
    } catch (const vorna::Exception& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    failure = QStringLiteral("vorna_demo_routines: ") + failure;
    refuseConnection(db, failure);
    if (errorMessage)
        *errorMessage = sqlite3_mprintf("%s", failure.toUtf8().constData());
    return SQLITE_ERROR;
}

// The generic entry point, for loaders that ask for it by name.
__attribute__((visibility("default"))) int sqlite3_extension_init(sqlite3* db, char** errorMessage,
                                                                   const sqlite3_api_routines* api) {
    return sqlite3_vornademoroutines_init(db, errorMessage, api);
}

} // extern "C"
