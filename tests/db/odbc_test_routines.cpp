// A loadable SQLite extension for the ODBC driver's tests: it makes a
// connection the SQLite ODBC driver opens (LoadExt) a connection of the
// embedded driver's kind, with a few routines of its own, so the tests reach
// the dialect catalogue, server routines and their errors through ODBC.

#include "platform/db/drivers/sqlite/sqlite_connection.h"
#include "platform/db/session.h"

#include <dlfcn.h>
#include <memory>
#include <sqlite3.h>

namespace {

using namespace vorna;

struct Loaded {
    TSession session{QStringLiteral("odbc_test_routines")};
    std::unique_ptr<TSqliteConnection> connection;
};

void anchor(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_int(ctx, 1); }
void release(void* p) { delete static_cast<Loaded*>(p); }

int load(sqlite3* db, char** error) {
    // Qt comes with this module; it is not made to be unloaded.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&load), &info) && info.dli_fname)
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    try {
        auto loaded = std::make_unique<Loaded>();
        loaded->connection = TSqliteConnection::wrap(loaded->session, db, QStringLiteral("vorna"));
        loaded->connection->setStatementCacheLimit(0);
        TSqliteConnection& c = *loaded->connection;
        c.addFunction(QStringLiteral("TESTE.PKG_TESTE.DOBRO"), 1,
                      [](TSqliteConnection&, const QVector<QVariant>& a) -> QVariant { return a.value(0).toDouble() * 2; });
        c.addProcedure(QStringLiteral("TESTE.PKG_TESTE.FALHA"), 1,
                       [](TSqliteConnection&, const QVector<QVariant>& a) -> QVariant {
                           throw ERoutineError(QStringLiteral("ORA-20001: falhou com %1").arg(a.value(0).toString()));
                       });
        c.addProcedure(QStringLiteral("SYS.SET_ROLE"), 2, [](TSqliteConnection&, const QVector<QVariant>& a) -> QVariant {
            if (a.value(1).toString() != QLatin1String("certa"))
                throw ERoutineError(QStringLiteral("ORA-01979: missing or invalid password for role '%1'")
                                        .arg(a.value(0).toString()));
            return {};
        });
        Loaded* raw = loaded.release();
        if (sqlite3_create_function_v2(db, "vorna_odbc_test_routines", 0, SQLITE_UTF8, raw, anchor, nullptr, nullptr,
                                       release) != SQLITE_OK)
            return SQLITE_ERROR;
        return SQLITE_OK;
    } catch (const std::exception& e) {
        if (error)
            *error = sqlite3_mprintf("%s", e.what());
        return SQLITE_ERROR;
    }
}

} // namespace

extern "C" {
__attribute__((visibility("default"))) int sqlite3_vornaodbctestroutines_init(sqlite3* db, char** error,
                                                                              const sqlite3_api_routines*) {
    return load(db, error);
}
__attribute__((visibility("default"))) int sqlite3_extension_init(sqlite3* db, char** error,
                                                                const sqlite3_api_routines*) {
    return load(db, error);
}
}
