/*
 * Owns the connections it opens or adopts and hands out their raw pointers as handles.
 * openConnection picks a driver, and adopt stores the connection before running every connection
 * hook on it, closing it again if a hook throws. Database components are kept by name as pointers
 * the session does not own. Closing a connection, or destroying the session, clears the handle of
 * each component bound to it. Statement text and parameters pass through the secret masks before
 * they reach the trace callback.
 */
#include "platform/db/session.h"

#include "platform/db/database.h"
#include "platform/db/database_error.h"
#include "platform/db/drivers/odbc/odbc_connection.h"
#include "platform/db/drivers/sqlite/sqlite_connection.h"
#include "platform/db/role_statement.h"

#include <algorithm>

namespace vorna {

TSession::TSession(QString name) : name_(std::move(name)) {}

TSession::~TSession() {
    // Databases still registered point at a dying session; let go of them
    // first so that none of them closes a connection twice.
    for (TDatabase* db : std::vector<TDatabase*>(databases_))
        db->setHandle(nullptr);
    // Connections are destroyed here, in the body, while every other member of the session still
    // exists.
    connections_.clear();
}

TSession& TSession::Default() {
    static TSession session(QStringLiteral("Default"));
    return session;
}

TDbHandle TSession::openConnection(const QString& driverName, const TStrings& params) {
    // Trimmed and upper-cased, so " sqlite " selects the same driver as "SQLITE".
    const QString driver = driverName.trimmed().toUpper();
    // The embedded engine serves the application's Oracle dialect, so a
    // component configured for ORACLE reaches it unchanged.
    if (driver == QLatin1String("SQLITE") || driver == QLatin1String("ORACLE"))
        return adopt(TSqliteConnection::open(*this, params));
    if (driver == QLatin1String("ODBC"))
        return adopt(TOdbcConnection::open(*this, params));
    throw EDatabaseError(QStringLiteral("Unknown driver: %1").arg(driverName));
}

TDbHandle TSession::adopt(std::unique_ptr<TConnection> connection) {
    TConnection* raw = connection.get();
    // Stored before the hooks run, so the catch below can find and destroy it through
    // closeConnection.
    connections_.push_back(std::move(connection));
    try {
        runConnectionHooks(*raw);
    } catch (...) {
        closeConnection(raw);
        throw;
    }
    return raw;
}

void TSession::closeConnection(TDbHandle handle) {
    auto it = std::find_if(connections_.begin(), connections_.end(),
                           [handle](const auto& c) { return c.get() == handle; });
    // An unknown or already closed handle is ignored, so closing twice does nothing. The loop
    // below walks a copy of databases_, so it stays valid if setHandle changes that list.
    if (it == connections_.end())
        return;
    // Components still holding the handle must not use it afterwards.
    for (TDatabase* db : std::vector<TDatabase*>(databases_))
        if (db->Handle() == handle)
            db->setHandle(nullptr);
    connections_.erase(it);
}

bool TSession::owns(const TConnection* handle) const {
    return std::any_of(connections_.begin(), connections_.end(),
                       [handle](const auto& c) { return c.get() == handle; });
}

int TSession::addConnectionHook(ConnectionHook hook) {
    const int id = nextHookId_++;
    hooks_.emplace(id, std::move(hook));
    return id;
}

void TSession::removeConnectionHook(int id) { hooks_.erase(id); }

void TSession::runConnectionHooks(TConnection& connection) {
    // A std::map runs the hooks in ascending id, which is the order they were added in; the first
    // hook that throws stops the rest.
    for (auto& [id, hook] : hooks_)
        hook(connection);
}

void TSession::trace(const QString& sql, const QVector<TBoundParam>& params) const {
    if (trace_)
        trace_(TTraceEvent{MaskSecrets(sql), MaskSecretParams(params)});
}

QVector<TBoundParam> MaskSecretParams(QVector<TBoundParam> params) {
    for (TBoundParam& p : params) {
        // Null values stay null, so a trace still tells an unbound secret from a set one. The
        // vector is taken by value, so the caller's values are untouched.
        if ((p.secret || NamesSecret(p.name)) && !p.value.isNull()) {
            p.value = QStringLiteral("********");
            p.secret = true;
        }
    }
    return params;
}

TDatabase* TSession::findDatabase(const QString& name) const {
    for (TDatabase* db : databases_)
        if (db->DatabaseName().compare(name, Qt::CaseInsensitive) == 0)
            return db;
    return nullptr;
}

void TSession::registerDatabase(TDatabase* db) {
    if (db->DatabaseName().isEmpty())
        return;
    TDatabase* other = findDatabase(db->DatabaseName());
    // Registering the same component again changes nothing. Another component whose name differs
    // only in case, say "Main" and "MAIN", throws.
    if (other && other != db)
        throw EDatabaseError(QStringLiteral("Duplicate database name '%1'").arg(db->DatabaseName()));
    if (!other)
        databases_.push_back(db);
}

void TSession::unregisterDatabase(TDatabase* db) {
    databases_.erase(std::remove(databases_.begin(), databases_.end(), db), databases_.end());
}

} // namespace vorna
