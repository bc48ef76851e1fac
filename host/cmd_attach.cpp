/*
 * Registers the attach command and holds the library-loading options shared with other commands.
 * addPluginOptions declares those options, and pluginOptions reads and checks them into a
 * PluginSession::Options, stopping at the first bad one. runAttach parses its own command line,
 * builds a PluginSession from those options, and while that session exists counts the "*BDE*" rows
 * still in the session table. It prints the count before the session ends.
 */
#include "host/command.h"
#include "host/database/demo_database.h"
#include "host/plugin_options.h"
#include "platform/db/query.h"

#include <QCommandLineParser>
#include <QTextStream>

namespace vorna::host {

void addPluginOptions(QCommandLineParser& p) {
    p.addOption({QStringLiteral("db"), QStringLiteral("Database folder (default: %1).").arg(demo::defaultDemoFolder()),
                 QStringLiteral("DIR")});
    p.addOption({odbcOptionName(), odbcOptionHelp(), QStringLiteral("SOURCE")});
    p.addOption({QStringLiteral("library"),
                 QStringLiteral("The module to load (default: %1).").arg(defaultLibraryPath()), QStringLiteral("PATH")});
    p.addOption({QStringLiteral("param"),
                 QStringLiteral("A connection parameter handed to the library (a \"*BDE*NAME\" row); "
                                "repeatable, in order. Example: --param \"DEFAULT COMPANY=2\"."),
                 QStringLiteral("NAME=VALUE")});
    p.addOption({QStringLiteral("language"), QStringLiteral("Language handed to the library: 1 Portuguese, 2 Spanish, 3 English."),
                 QStringLiteral("N")});
    p.addOption({QStringLiteral("trace-sql"), QStringLiteral("Print every statement sent to the database.")});
}

bool pluginOptions(const QCommandLineParser& p, PluginSession::Options& o, QTextStream& err) {
    o.db = p.value(QStringLiteral("db"));
    // odbcSource reconciles --db with --odbc and writes the chosen source into o.odbc. When it
    // returns false it has already written its reason to err.
    if (!odbcSource(o.db, p.isSet(odbcOptionName()), p.value(odbcOptionName()), QStringLiteral("vorna-host"), err,
                    o.odbc))
        return false;
    o.library = p.value(QStringLiteral("library"));
    o.params = p.values(QStringLiteral("param"));
    // Each --param is checked with isHandoffParam before any session is created. A malformed one
    // ends the command with status 2 and is never handed to the library.
    for (const QString& param : o.params) {
        if (!PluginSession::isHandoffParam(param)) {
            err << "vorna-host: --param needs NAME=VALUE with a name, got '" << param << "'\n";
            return false;
        }
    }
    o.traceSql = p.isSet(QStringLiteral("trace-sql"));
    if (p.isSet(QStringLiteral("language"))) {
        bool ok = false;
        o.language = p.value(QStringLiteral("language")).toInt(&ok);
        // A text that is not a number leaves ok false; "0" or "4" parse but fall outside 1 to 3.
        if (!ok || o.language < 1 || o.language > 3) {
            err << "vorna-host: --language takes 1, 2 or 3\n";
            return false;
        }
    }
    return true;
}

namespace {

int runAttach(const QStringList& args) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Loads the library, hands the demo database session over (handoff rows and\n"
        "DBSync), then calls LibExit and unloads it, reporting each step."));
    p.addHelpOption();
    addPluginOptions(p);
    // A value here is the exit status when parsing alone ends the run; nullopt means carry on.
    if (const std::optional<int> done = parseCommandLine(p, QStringLiteral("attach"), args, out, err))
        return *done;
    if (!p.positionalArguments().isEmpty()) {
        err << "vorna-host attach: unexpected argument '" << p.positionalArguments().first() << "'\n";
        return 2;
    }
    PluginSession::Options o;
    if (!pluginOptions(p, o, err))
        return 2;
    // The session and the query live only inside the lambda, so the session ends when the lambda
    // returns, after the count is printed.
    return guarded(err, [&] {
        PluginSession session(o, out, true);
        TQuery q;
        q.setDatabaseName(DemoSession::databaseName());
        // LIKE '*BDE*%' matches every name that begins with "*BDE*", the prefix the --param rows
        // carry.
        q.SQL().Add(QStringLiteral("select count(*) N from vorna.vorna_session where name like '*BDE*%'"));
        q.Open();
        out << "- handoff rows left: " << q.FieldByName(QStringLiteral("N")).AsInteger() << "\n";
        return 0;
    });
}

} // namespace
} // namespace vorna::host

VORNA_HOST_COMMAND("attach", "load the library, hand the session over, release and unload it", vorna::host::runAttach);
