/*
 * Keeps a named database's settings and its connection state, which is the pair handle_ and
 * owned_. Connected() is just a non-null handle, and on disconnect only a handle opened through
 * the session's openConnection is closed. Settings change only while disconnected. The session
 * registers each database by name, so renaming and destruction unregister it, and queries attach
 * while open so that a disconnect closes them first.
 */
#include "platform/db/database.h"

#include "platform/db/database_error.h"
#include "platform/db/query.h"
#include "platform/db/session.h"

#include <algorithm>

namespace vorna {

// A null session falls back to the process's default session.
TDatabase::TDatabase(QObject* owner, TSession* session)
    : QObject(owner), session_(session ? session : &TSession::Default()) {}

TDatabase::~TDatabase() {
    try {
        setConnected(false);
    } catch (...) {
        // A destructor cannot report; closing never throws in practice.
    }
    session_->unregisterDatabase(this);
}

void TDatabase::checkInactive() const {
    if (Connected())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open database"));
}

// Unregisters under the old name before registering under the new one; when registering fails, the
// old name is restored and registered again before the error is passed on.
void TDatabase::setDatabaseName(const QString& name) {
    if (name == databaseName_)
        return;
    checkInactive();
    session_->unregisterDatabase(this);
    const QString previous = databaseName_;
    databaseName_ = name;
    try {
        session_->registerDatabase(this);
    } catch (...) {
        databaseName_ = previous;
        session_->registerDatabase(this);
        throw;
    }
}

void TDatabase::setDriverName(const QString& name) {
    checkInactive();
    driverName_ = name;
}

void TDatabase::setParams(const TStrings& params) {
    checkInactive();
    params_.Assign(params);
}

void TDatabase::setParamsText(const QString& text) {
    checkInactive();
    params_.setText(text);
}

void TDatabase::setConnected(bool on) {
    if (on == Connected())
        return;
    // The datasets close while the connection is still held, and handle_ is cleared before the
    // session closes it, so Connected() is already false by then; an adopted handle is only
    // dropped, not closed.
    if (!on) {
        CloseDataSets();
        TDbHandle h = handle_;
        const bool owned = owned_;
        handle_ = nullptr;
        owned_ = false;
        if (owned)
            session_->closeConnection(h);
        return;
    }
    // When openConnection throws, handle_ stays null and the database remains disconnected.
    handle_ = session_->openConnection(driverName_, params_);
    owned_ = true;
    // The connection stays open even when the handler fails, as the handler
    // runs on an established session.
    if (AfterConnect)
        AfterConnect(*this);
}

void TDatabase::setHandle(TDbHandle handle) {
    if (handle == handle_)
        return;
    // The ownership check comes before disconnecting, so a handle from another session leaves the
    // current connection as it was.
    if (handle && !session_->owns(handle))
        throw EDatabaseError(QStringLiteral("Database handle owned by a different session"));
    setConnected(false);
    handle_ = handle;
    owned_ = false;
}

void TDatabase::CloseDataSets() {
    // Closing detaches, so work on a copy.
    for (TQuery* q : std::vector<TQuery*>(dataSets_))
        q->Close();
}

void TDatabase::attachDataSet(TQuery* q) {
    if (std::find(dataSets_.begin(), dataSets_.end(), q) == dataSets_.end())
        dataSets_.push_back(q);
}

// Removes every entry for the query, so a query attached twice is still fully detached.
void TDatabase::detachDataSet(TQuery* q) {
    dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), q), dataSets_.end());
}

} // namespace vorna
