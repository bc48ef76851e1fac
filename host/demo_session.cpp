/*
 * Sets up and tears down the demo's database connection for the host's commands. A DemoSession
 * opens either an ODBC source, which must bring the demo routines with it, or the demo folder on
 * the embedded SQLite driver with the server routines hook installed, creating the demo database
 * first when it is missing. The constructor opens the connection, checks it and hands it to a
 * TDatabase through adoptHandle, and each failing step undoes the connection and hook before
 * rethrowing. The destructor releases them in reverse order. The free functions check the --odbc
 * option, build its help text, create the demo with a stored role password and turn exceptions
 * into an exit code.
 */
#include "host/demo_session.h"

#include "host/database/demo_catalogue.h"
#include "host/database/demo_database.h"
#include "host/database/role_password.h"
#include "host/plugin_session.h"
#include "platform/core/exception.h"
#include "platform/core/settings.h"
#include "platform/db/database_error.h"
#include "platform/db/drivers/odbc/odbc_connection.h"
#include "platform/db/query.h"
#include "platform/db/session.h"

#include <QDir>
#include <QFileInfo>

namespace vorna::host {

QString rolePasswordSetting(QTextStream& log) {
    const QString name = QStringLiteral("ROLE PASSWORD");
    // A password stored earlier is reused, so every database created on this machine shares it.
    QString pw = Setting(name);
    if (!pw.isEmpty())
        return pw;
    pw = demo::newRolePassword();
    // A database whose password nobody holds cannot be opened again: no
    // database is made with a password that was not stored.
    QString reason;
    // The password is stored before it is returned, so a failed store throws before
    // createDemoDatabase is ever called.
    if (!StoreSetting(name, pw, &reason))
        throw Exception(reason + QStringLiteral("; no database was created"));
    log << "Generated a database role password and stored it in " << SettingsFile() << "\n";
    return pw;
}

bool createDemo(const QString& folder, bool overwrite, QTextStream& log, QTextStream& err,
                int catalogueProducts) {
    // An existing demo is only replaced with overwrite set; otherwise the reason goes to err and
    // nothing is touched.
    if (demo::demoDatabaseExists(folder) && !overwrite) {
        err << "vorna-host: a demo database already exists in " << QDir(folder).absolutePath()
            << "; use --force to replace it\n";
        return false;
    }
    demo::createDemoDatabase(folder, rolePasswordSetting(log), overwrite, catalogueProducts);
    log << "Created the demo database in " << QDir(folder).absolutePath() << "\n";
    if (catalogueProducts > 0) {
        // The log names only the first and last table of the list, so a single table prints as
        // "from X to X".
        const QStringList tables = demo::catalogueTableNumbers();
        log << "with " << catalogueProducts << " catalogue products in the price tables "
            << tables.first() << " to " << tables.last() << " of company "
            << demo::CatalogueLayout::kCompany << "\n";
    }
    return true;
}

QString odbcOptionName() { return QStringLiteral("odbc"); }

namespace {

// The demo routines' extension module sits beside the library's module.
QString demoRoutinesExtension() {
    return QFileInfo(defaultLibraryPath()).absolutePath() + QStringLiteral("/vorna_demo_routines.so");
}

} // namespace

QString odbcOptionHelp() {
    return QStringLiteral(
        "Open the database through ODBC instead of the embedded engine: a data source name "
        "of odbc.ini, or a connection string such as \"DRIVER=/usr/lib/x86_64-linux-gnu/odbc/"
        "libsqlite3odbc.so;Database=DIR/VORNA.db;LoadExt=%1\" (the demo "
        "database on the SQLite ODBC driver with the demo routines loaded). Not with --db.")
        .arg(demoRoutinesExtension());
}

// Returns false after writing the reason to err; on true, source is empty when --odbc was not
// given and holds the trimmed source otherwise.
bool odbcSource(const QString& db, bool odbcSet, const QString& odbc, const QString& command, QTextStream& err,
                QString& source) {
    source.clear();
    if (!odbcSet)
        return true;
    // A source of only spaces counts as none, since it is trimmed before the check.
    if (odbc.trimmed().isEmpty()) {
        err << command << ": --odbc needs a data source name or a connection string\n";
        return false;
    }
    if (!db.isEmpty()) {
        err << command << ": give --db or --odbc, not both (the ODBC source names its own database)\n";
        return false;
    }
    source = odbc.trimmed();
    return true;
}


DemoSession::DemoSession(const QString& folder, QTextStream& log, const QString& odbc)
    : folder_(folder.isEmpty() && odbc.isEmpty() ? demo::defaultDemoFolder() : folder), odbc_(odbc) {
    TSession& session = TSession::Default();
    if (!odbc_.isEmpty()) {
        // Checked before opening, so nothing needs to be undone when it throws.
        if (!folder_.isEmpty())
            throw Exception(QStringLiteral("give a database folder or an ODBC source, not both"));
        // The server routines come with the source: the demo routines'
        // extension on the SQLite ODBC driver, the packages of a real server.
        handle_ = session.openConnection(QStringLiteral("ODBC"), TStrings{QStringLiteral("SERVER NAME=") + odbc_});
        try {
            // The connection is closed here because adoptHandle, which would otherwise clean up,
            // has not run yet.
            requireDemoRoutines();
        } catch (...) {
            session.closeConnection(handle_);
            throw;
        }
        adoptHandle();
        return;
    }
    if (!demo::demoDatabaseExists(folder_)) {
        QTextStream err(stderr);
        // createDemo's result is not checked; openConnection below is what fails if the database
        // still is not there.
        createDemo(folder_, false, log, err);
    }
    // The hook must be in place before openConnection so that the new connection gets the server
    // routines; it is removed again if opening fails.
    hookId_ = demo::installServerRoutinesHook(session);
    // Exactly the demo's schema files are attached, and every one must be
    // there.
    TStrings params{QStringLiteral("SERVER NAME=") + folder_,
                    QStringLiteral("USER NAME=") + demo::demoUserName(),
                    QStringLiteral("SCHEMAS=") + demo::demoSchemas().join(QLatin1Char(','))};
    try {
        handle_ = session.openConnection(QStringLiteral("SQLITE"), params);
    } catch (...) {
        session.removeConnectionHook(hookId_);
        throw;
    }
    adoptHandle();
}

void DemoSession::requireDemoRoutines() {
    auto* connection = dynamic_cast<TOdbcConnection*>(handle_);
    // Only an SQLite back end without the dialect catalogue is examined; any other ODBC source
    // passes unchecked.
    if (!connection || !connection->sqliteBackEnd() || connection->hasDialectCatalogue())
        return;
    // Another SQLite database may well be used with plain tables; the demo's
    // is of no use without its routines, and its first statement would
    // fail with a routine "that must be declared", which says nothing of why.
    const QString file = connection->sqliteMainFile();
    // Matched case-insensitively on the file name alone, e.g. ".../data/vorna.db" against
    // "VORNA.db", so any folder holding that file name counts as the demo.
    if (QFileInfo(file).fileName().compare(demo::demoSchemas().first() + QStringLiteral(".db"), Qt::CaseInsensitive) != 0)
        return;
    throw Exception(QStringLiteral(
                        "the ODBC source opens the demo database %1 without the demo routines extension: it is "
                        "not loaded, so the server routines (VORNA.PKG_VORNA and the others) are missing. Load it "
                        "with LoadExt=%2 in the connection string, or a line \"LoadExt = %2\" in the data "
                        "source of odbc.ini")
                        .arg(QDir::toNativeSeparators(file), demoRoutinesExtension()));
}

void DemoSession::adoptHandle() {
    try {
        database_ = std::make_unique<TDatabase>();
        database_->setDatabaseName(databaseName());
        database_->setHandle(handle_);
    } catch (...) {
        database_.reset();
        TSession::Default().closeConnection(handle_);
        // hookId_ is set only on the SQLite path, so an ODBC session has no hook to remove.
        if (hookId_)
            TSession::Default().removeConnectionHook(hookId_);
        throw;
    }
}

DemoSession::~DemoSession() {
    TSession& session = TSession::Default();
    // The trace callback holds a reference to a caller's stream, so it is cleared first, before
    // anything else runs on the session.
    session.setTraceCallback(nullptr);
    // The TDatabase is dropped before its handle is closed, so it never holds a closed connection.
    database_.reset();
    session.closeConnection(handle_);
    if (hookId_)
        session.removeConnectionHook(hookId_);
}

QString DemoSession::serverName() const {
    // An ODBC connection string can carry a password, which is shown as "***".
    return odbc_.isEmpty() ? folder_ : MaskConnectionPassword(odbc_, QStringLiteral("***"));
}

void DemoSession::traceTo(QTextStream& out) {
    TSession::Default().setTraceCallback([&out](const TTraceEvent& e) {
        // Each newline in the SQL is followed by five spaces, so continued lines line up under the
        // text after "SQL> ".
        out << "SQL> " << QString(e.sql).replace(QLatin1Char('\n'), QLatin1String("\n     ")) << "\n";
        for (const TBoundParam& p : e.params)
            out << "     :" << p.name << " = "
                << (p.value.isNull() ? QStringLiteral("null") : p.value.toString()) << "\n";
        out.flush();
    });
}

void DemoSession::setCompany(double company) {
    TQuery q;
    q.setDatabaseName(databaseName());
    // Sets the current company through the server package; the value goes in as a float bound to
    // :empresa.
    q.SQL().Add(QStringLiteral("BEGIN VORNA.PKG_VORNA.SET_EMPRESA(:empresa); END;"));
    q.ParamByName(QStringLiteral("empresa")).setAsFloat(company);
    q.ExecSQL();
}

// Returns body's result, or 1 after printing the message; exceptions other than these two kinds
// still propagate.
int guarded(QTextStream& err, const std::function<int()>& body) {
    try {
        return body();
    } catch (const Exception& e) {
        err << "vorna-host: " << e.message() << "\n";
    } catch (const std::exception& e) {
        err << "vorna-host: " << e.what() << "\n";
    }
    err.flush();
    return 1;
}

} // namespace vorna::host
