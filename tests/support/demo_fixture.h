#pragma once

#include "platform/db/connection.h"
#include "platform/db/session.h"

#include <QString>
#include <QTemporaryDir>
#include <vector>

namespace vorna::test {

// A demo database made once per test program (seeding takes a moment) and
// copied afresh for every test that asks for one, so tests never see each
// other's changes.
class DemoDatabase {
public:
    DemoDatabase();
    const QString& folder() const { return folder_; }
    // The role password the copy checks "SET ROLE" against.
    static QString rolePassword() { return QStringLiteral("TESTROLE0123456789ABCDEFGHIJK"); }

private:
    QTemporaryDir dir_;
    QString folder_;
};

// A connection of the default session on a demo copy, with the server
// routines installed; closed and unhooked on destruction. `throughOdbc`
// opens it through the ODBC driver instead: unixODBC, the SQLite ODBC
// driver and the demo routines loaded as an extension.
class DemoConnection {
public:
    explicit DemoConnection(const QString& folder, bool throughOdbc = false);
    ~DemoConnection();
    TDbHandle handle() const { return handle_; }

private:
    int hook_;
    TDbHandle handle_;
};

// Collects what the default session's trace reports while it lives.
class TraceRecorder {
public:
    TraceRecorder();
    ~TraceRecorder();
    std::vector<TTraceEvent> events;
    QStringList statements() const;
};

} // namespace vorna::test
