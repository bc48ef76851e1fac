#pragma once

#include "platform/core/platform_export.h"
#include "platform/core/tstrings.h"
#include "platform/db/connection.h"

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

namespace vorna {

class TSession;
class TQuery;

// A named database of a session. Queries find it by DatabaseName (without
// regard to case). It either opens a connection of its own from DriverName
// and Params, or adopts a handle someone else opened and owns.
class VORNA_PLATFORM_API TDatabase : public QObject {
    Q_OBJECT
public:
    explicit TDatabase(QObject* owner = nullptr, TSession* session = nullptr);
    ~TDatabase() override;

    TSession& Session() const { return *session_; }

    const QString& DatabaseName() const { return databaseName_; }
    void setDatabaseName(const QString& name);

    const QString& DriverName() const { return driverName_; }
    void setDriverName(const QString& name);

    // The connection parameters, one name=value line each. Changing them
    // while connected is refused.
    const TStrings& Params() const { return params_; }
    void setParams(const TStrings& params);
    void setParamsText(const QString& text);

    bool LoginPrompt() const { return loginPrompt_; }
    void setLoginPrompt(bool on) { loginPrompt_ = on; }

    bool Connected() const { return handle_ != nullptr; }
    void setConnected(bool on);
    void Open() { setConnected(true); }
    void Close() { setConnected(false); }

    // The connection in use. Assigning a handle adopts it: the component is
    // connected, does not own it and runs no AfterConnect. Assigning null
    // disconnects without closing an adopted connection.
    TDbHandle Handle() const { return handle_; }
    void setHandle(TDbHandle handle);
    bool ownsHandle() const { return owned_; }

    // Runs after the component opened a connection by itself.
    std::function<void(TDatabase&)> AfterConnect;

    int DataSetCount() const { return static_cast<int>(dataSets_.size()); }
    TQuery* DataSets(int i) const { return dataSets_.at(i); }
    void CloseDataSets();

    // Called by queries as they open and close on this database.
    void attachDataSet(TQuery* q);
    void detachDataSet(TQuery* q);

private:
    void checkInactive() const;

    TSession* session_;
    QString databaseName_;
    QString driverName_;
    TStrings params_;
    bool loginPrompt_ = true;
    TDbHandle handle_ = nullptr;
    bool owned_ = false;
    std::vector<TQuery*> dataSets_;
};

} // namespace vorna
