#include "host/database/sqlite_extension.h"

#include "platform/core/exception.h"
#include "platform/db/drivers/sqlite/sqlite_connection.h"
#include "platform/db/session.h"

#include <QDir>
#include <QFileInfo>
#include <dlfcn.h>
#include <memory>
#include <sqlite3.h>

namespace vorna::demo {

namespace {

// What a module leaves on a connection: the wrapper and the session it
// belongs to, freed when the connection closes.
struct Loaded {
    explicit Loaded(const char* name) : session(QString::fromUtf8(name)) {}
    TSession session;
    std::unique_ptr<TSqliteConnection> connection;
    QString folder;
};

// The anchor function's destructor ends the wrapper's life with the
// connection's; calling it tells the folder the connection is on.
void anchorFolder(sqlite3_context* ctx, int, sqlite3_value**) {
    const auto* loaded = static_cast<const Loaded*>(sqlite3_user_data(ctx));
    const QByteArray folder = QDir::toNativeSeparators(loaded->folder).toUtf8();
    sqlite3_result_text(ctx, folder.constData(), static_cast<int>(folder.size()), SQLITE_TRANSIENT);
}

void releaseLoaded(void* p) { delete static_cast<Loaded*>(p); }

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

QString schemaFile(const QDir& folder, const QString& schema) {
    return folder.absoluteFilePath(schema + QStringLiteral(".db"));
}

// Attaches the schema files beside the connection's main file under their
// schema names; returns what it attached. Nothing stays attached when one
// of them fails.
QStringList attachSchemas(sqlite3* db, const SqliteExtension& x) {
    const QString first = x.schemas.first();
    const char* main = sqlite3_db_filename(db, "main");
    if (!main || !*main)
        throw Exception(QStringLiteral("%1 needs a connection on a %2.db file, not on a database in memory")
                            .arg(QString::fromUtf8(x.name), first));
    const QFileInfo mainFile(QString::fromUtf8(main));
    const QDir folder = mainFile.absoluteDir();
    if (QFileInfo(schemaFile(folder, first)) != mainFile)
        throw Exception(QStringLiteral("%1 needs a connection on the %2.db file, not on %3")
                            .arg(QString::fromUtf8(x.name), first, QDir::toNativeSeparators(mainFile.filePath())));
    QStringList present;
    QStringList missing;
    for (const QString& schema : x.schemas) {
        if (QFileInfo(schemaFile(folder, schema)).isFile())
            present << schema;
        else
            missing << schema + QStringLiteral(".db");
    }
    if (x.everySchema && !missing.isEmpty())
        throw Exception(QStringLiteral("%1 missing in %2").arg(missing.join(QStringLiteral(", ")),
                                                               QDir::toNativeSeparators(folder.path())));
    QStringList attached;
    for (const QString& schema : present) {
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = QStringLiteral("ATTACH DATABASE ?1 AS \"%1\"").arg(schema).toUtf8();
        int rc = sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            const QByteArray path = schemaFile(folder, schema).toUtf8();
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

void load(sqlite3* db, const SqliteExtension& x) {
    const QStringList attached = attachSchemas(db, x);
    try {
        if (x.check)
            x.check(db);
    } catch (...) {
        detach(db, attached);
        throw;
    }
    auto loaded = std::make_unique<Loaded>(x.name);
    loaded->folder = QFileInfo(QString::fromUtf8(sqlite3_db_filename(db, "main"))).absolutePath();
    loaded->connection = TSqliteConnection::wrap(loaded->session, db, x.userName);
    // Nothing is prepared through the wrapper that could outlive a
    // statement: a kept statement would stop the owner from closing.
    loaded->connection->setStatementCacheLimit(0);
    if (x.install)
        x.install(*loaded->connection);
    // From here on the connection owns the wrapper: the anchor's destructor
    // frees it when the connection closes.
    Loaded* raw = loaded.release();
    const QByteArray anchor = QByteArray(x.name) + "_folder";
    const int rc = sqlite3_create_function_v2(db, anchor.constData(), 0, SQLITE_UTF8, raw, anchorFolder, nullptr,
                                              nullptr, releaseLoaded);
    if (rc != SQLITE_OK)
        throw Exception(QStringLiteral("cannot register %1: %2")
                            .arg(QString::fromUtf8(x.name), QString::fromUtf8(sqlite3_errmsg(db))));
}

// A connection the module could not be loaded into is of no use, and a
// program that ignores the failed load (the SQLite ODBC driver only writes
// it to stderr) must not go on as if it were: every statement is refused,
// except the dialect catalogue, which answers with the reason.
struct LoadFailure {
    QByteArray message;
};

constexpr const char* kCatalogueFunction = "vorna_dialect_catalogue";

void failedCatalogue(sqlite3_context* ctx, int, sqlite3_value**) {
    const auto* failure = static_cast<const LoadFailure*>(sqlite3_user_data(ctx));
    sqlite3_result_error(ctx, failure->message.constData(), static_cast<int>(failure->message.size()));
}

void releaseFailure(void* p) { delete static_cast<LoadFailure*>(p); }

// For SQLITE_FUNCTION the function's name is the authorizer's fourth
// argument.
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

int loadSqliteExtension(sqlite3* db, char** errorMessage, const SqliteExtension& x) {
    keepModuleLoaded();
    // A second load on a connection that has the module leaves it as it
    // is: working.
    if (attachedSchemas(db).contains(x.schemas.first())) {
        if (errorMessage)
            *errorMessage = sqlite3_mprintf("%s: the connection has a database named %s already (is %s loaded "
                                            "twice?)",
                                            x.name, x.schemas.first().toUtf8().constData(), x.name);
        return SQLITE_ERROR;
    }
    QString failure;
    try {
        load(db, x);
        return SQLITE_OK;
    } catch (const Exception& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    failure = QString::fromUtf8(x.name) + QStringLiteral(": ") + failure;
    refuseConnection(db, failure);
    if (errorMessage)
        *errorMessage = sqlite3_mprintf("%s", failure.toUtf8().constData());
    return SQLITE_ERROR;
}

} // namespace vorna::demo
