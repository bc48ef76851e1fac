#pragma once

#include "platform/db/connection.h"
#include "platform/db/database.h"

#include <functional>
#include <memory>

#include <QString>
#include <QTextStream>

namespace vorna::host {

// The demo host's own database session: the embedded demo database in a
// folder, opened through the process-wide session with the demo's server
// routines installed in the connection; or, given an ODBC data source, that
// source through the ODBC driver (the demo database on the SQLite ODBC
// driver with the demo routines loaded as an extension, or the host's own
// server).
class DemoSession {
public:
    // Opens the database in `folder` (the default folder when empty),
    // creating and seeding it first when there is none. Messages about what
    // it did go to `log`. With `odbc` (a data source name or a connection
    // string) that source is opened instead and `folder` must be empty:
    // nothing is created.
    DemoSession(const QString& folder, QTextStream& log, const QString& odbc = QString());
    ~DemoSession();
    DemoSession(const DemoSession&) = delete;
    DemoSession& operator=(const DemoSession&) = delete;

    TDbHandle handle() const { return handle_; }
    const QString& folder() const { return folder_; }
    // The ODBC source given, empty for the embedded database.
    const QString& odbc() const { return odbc_; }
    // What the connection's SERVER NAME is: the folder, or the ODBC source
    // without its password.
    QString serverName() const;
    // The host's own database component on that connection.
    static QString databaseName() { return QStringLiteral("VORNA_HOST"); }

    // Prints every statement the session runs, with its parameters.
    void traceTo(QTextStream& out);
    // Sets the session's company, as the host does after it logs in.
    void setCompany(double company);

private:
    // The host's database component on the opened handle; the connection is
    // closed again when that fails.
    void adoptHandle();
    // Refuses the demo's SQLite file opened through ODBC without the demo
    // routines' extension, saying how to load it.
    void requireDemoRoutines();

    QString folder_;
    QString odbc_;
    int hookId_ = 0;
    TDbHandle handle_ = nullptr;
    std::unique_ptr<TDatabase> database_;
};

// The role password the database checks "SET ROLE" against: the setting
// "ROLE PASSWORD" (environment VORNA_ROLE_PASSWORD or the configuration file).
// When there is none yet, a new random one is stored in the configuration
// file and `log` says where; when it cannot be stored, an Exception says why.
QString rolePasswordSetting(QTextStream& log);

// Creates the demo database in `folder`, with `catalogueProducts` products of
// the large catalogue on top; false (with a message on `err`) when one is
// there already and `overwrite` is off.
bool createDemo(const QString& folder, bool overwrite, QTextStream& log, QTextStream& err,
                int catalogueProducts = 0);

// The --odbc option of every command that opens the database, and its
// value checked against --db: empty when the embedded database is meant;
// false (with a message naming `command`) when both are given or the value
// is blank.
QString odbcOptionName();
QString odbcOptionHelp();
bool odbcSource(const QString& db, bool odbcSet, const QString& odbc, const QString& command, QTextStream& err,
                QString& source);

// Runs a command body and turns any error into a message and exit code 1.
int guarded(QTextStream& err, const std::function<int()>& body);

} // namespace vorna::host
