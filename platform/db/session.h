#pragma once

#include "platform/core/platform_export.h"
#include "platform/core/tstrings.h"
#include "platform/db/connection.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace vorna {

class TDatabase;

struct TTraceEvent {
    QString sql;                  // as the caller sent it, secrets masked
    QVector<TBoundParam> params;  // in order of first appearance; a secret's
                                  // value (see MaskSecretParams) masked
};

// The values a trace may show: a non-null value of a parameter marked
// secret, or whose name says it is one (NamesSecret), becomes "********".
VORNA_PLATFORM_API QVector<TBoundParam> MaskSecretParams(QVector<TBoundParam> params);

// A database session: it opens and owns connections, knows the database
// components by name and reports every statement to the trace callback.
class VORNA_PLATFORM_API TSession {
public:
    explicit TSession(QString name);
    ~TSession();
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    // The process-wide session named "Default".
    static TSession& Default();

    const QString& SessionName() const { return name_; }

    // Opens a connection with the named driver ("SQLITE", or "ORACLE", which
    // this build serves with the embedded engine speaking the Oracle dialect;
    // "ODBC" through the system's ODBC driver manager).
    TDbHandle openConnection(const QString& driverName, const TStrings& params);
    // Takes an already created connection into this session's ownership.
    TDbHandle adopt(std::unique_ptr<TConnection> connection);
    void closeConnection(TDbHandle handle);
    bool owns(const TConnection* handle) const;
    int connectionCount() const { return static_cast<int>(connections_.size()); }

    // Runs for every connection a driver opens or wraps in this session,
    // before it is handed out (the demo database installs its server
    // routines this way). Returns an id for removeConnectionHook.
    using ConnectionHook = std::function<void(TConnection&)>;
    int addConnectionHook(ConnectionHook hook);
    void removeConnectionHook(int id);
    void runConnectionHooks(TConnection& connection);

    using TraceCallback = std::function<void(const TTraceEvent&)>;
    void setTraceCallback(TraceCallback callback) { trace_ = std::move(callback); }
    void trace(const QString& sql, const QVector<TBoundParam>& params) const;

    // Database components register under their DatabaseName.
    TDatabase* findDatabase(const QString& name) const;
    void registerDatabase(TDatabase* db);
    void unregisterDatabase(TDatabase* db);

private:
    QString name_;
    std::vector<std::unique_ptr<TConnection>> connections_;
    std::map<int, ConnectionHook> hooks_;
    int nextHookId_ = 1;
    TraceCallback trace_;
    std::vector<TDatabase*> databases_;
};

} // namespace vorna
