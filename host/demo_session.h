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
// routines installed in the connection.
class DemoSession {
public:
    // Opens the database in `folder` (the default folder when empty),
    // creating and seeding it first when there is none. Messages about what
    // it did go to `log`.
    DemoSession(const QString& folder, QTextStream& log);
    ~DemoSession();
    DemoSession(const DemoSession&) = delete;
    DemoSession& operator=(const DemoSession&) = delete;

    TDbHandle handle() const { return handle_; }
    const QString& folder() const { return folder_; }
    // The host's own database component on that connection.
    static QString databaseName() { return QStringLiteral("VORNA_HOST"); }

    // Prints every statement the session runs, with its parameters.
    void traceTo(QTextStream& out);
    // Sets the session's company, as the host does after it logs in.
    void setCompany(double company);

private:
    QString folder_;
    int hookId_ = 0;
    TDbHandle handle_ = nullptr;
    std::unique_ptr<TDatabase> database_;
};

// The role password the database checks "SET ROLE" against: the setting
// "ROLE PASSWORD" (environment VORNA_ROLE_PASSWORD or the configuration file).
// When there is none yet, a new random one is stored in the configuration
// file and `log` says where.
QString rolePasswordSetting(QTextStream& log);

// Creates the demo database in `folder`, with `catalogueProducts` products of
// the large catalogue on top; false (with a message on `err`) when one is
// there already and `overwrite` is off.
bool createDemo(const QString& folder, bool overwrite, QTextStream& log, QTextStream& err,
                int catalogueProducts = 0);

// Runs a command body and turns any error into a message and exit code 1.
int guarded(QTextStream& err, const std::function<int()>& body);

} // namespace vorna::host
