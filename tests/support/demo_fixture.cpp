/*
 * Supplies the demo-database fixtures for tests. A master database is built once per program in a
 * temporary folder, and each DemoDatabase copies its schema files into a folder of its own.
 * DemoConnection installs the server-routines hook on the default session, then opens a connection
 * on such a folder through SQLite or ODBC, and undoes both in reverse order. TraceRecorder keeps
 * the default session's trace events while it exists.
 */
#include "tests/support/demo_fixture.h"

#include "host/database/demo_database.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

namespace vorna::test {

namespace {

// Function-local statics: the folder lives until the program exits, and the lambda seeds it only
// on the first call. master is declared before made, so the folder exists before seeding.
const QString& masterFolder() {
    static QTemporaryDir master;
    static const bool made = [] {
        demo::createDemoDatabase(master.path(), DemoDatabase::rolePassword(), false);
        return true;
    }();
    (void)made;
    static const QString path = master.path();
    return path;
}

} // namespace

// folder_ is initialised from dir_, which is declared before it and so is built first. QFile::copy
// will not overwrite, and the fresh temporary folder holds nothing yet.
DemoDatabase::DemoDatabase() : folder_(dir_.path()) {
    const QString from = masterFolder();
    for (const QString& schema : demo::demoSchemas()) {
        const QString src = demo::demoSchemaFile(from, schema);
        if (!QFile::copy(src, demo::demoSchemaFile(folder_, schema)))
            throw std::runtime_error("cannot copy the demo database");
    }
}

// Members are initialised in declaration order, so the hook is installed before the connection
// opens. The ODBC string names only the first schema file.
DemoConnection::DemoConnection(const QString& folder, bool throughOdbc)
    : hook_(demo::installServerRoutinesHook(TSession::Default())),
      handle_(throughOdbc
                  ? TSession::Default().openConnection(
                        QStringLiteral("ODBC"),
                        TStrings{QStringLiteral("SERVER NAME=DRIVER=%1;Database=%2;LoadExt=%3;NoCreat=1")
                                     .arg(QStringLiteral(VORNA_SQLITE_ODBC_DRIVER),
                                          demo::demoSchemaFile(folder, demo::demoSchemas().first()),
                                          QStringLiteral(VORNA_DEMO_ROUTINES_EXTENSION))})
                  : TSession::Default().openConnection(
                        QStringLiteral("SQLITE"), TStrings{QStringLiteral("SERVER NAME=") + folder,
                                                           QStringLiteral("USER NAME=") + demo::demoUserName()})) {}

// Closes the connection before removing the hook, the reverse of construction.
DemoConnection::~DemoConnection() {
    TSession::Default().closeConnection(handle_);
    TSession::Default().removeConnectionHook(hook_);
}

// The callback captures this, so the destructor must clear it before the recorder goes away.
TraceRecorder::TraceRecorder() {
    TSession::Default().setTraceCallback([this](const TTraceEvent& e) { events.push_back(e); });
}

TraceRecorder::~TraceRecorder() { TSession::Default().setTraceCallback(nullptr); }

// The SQL of each event, in the order reported.
QStringList TraceRecorder::statements() const {
    QStringList out;
    for (const auto& e : events)
        out << e.sql;
    return out;
}

} // namespace vorna::test
