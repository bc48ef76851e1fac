#include "host/command.h"
#include "host/database/demo_database.h"
#include "host/demo_session.h"

#include <QCommandLineParser>
#include <QTextStream>

namespace vorna::host {
namespace {

int runInit(const QStringList& args) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Creates the embedded demo database (six schema files with their seed data)\n"
        "in a folder. Refuses to replace an existing database unless --force is given;\n"
        "nothing else in the folder is touched. Other commands create it on first use."));
    p.addHelpOption();
    p.addOption({QStringLiteral("db"), QStringLiteral("Database folder (default: %1).").arg(demo::defaultDemoFolder()),
                 QStringLiteral("DIR")});
    p.addOption({QStringLiteral("force"), QStringLiteral("Replace an existing demo database.")});
    if (!p.parse(QStringList{QStringLiteral("vorna-host init")} + args)) {
        err << "vorna-host init: " << p.errorText() << "\n";
        return 2;
    }
    if (p.isSet(QStringLiteral("help"))) {
        out << p.helpText();
        return 0;
    }
    if (!p.positionalArguments().isEmpty()) {
        err << "vorna-host init: unexpected argument '" << p.positionalArguments().first() << "'\n";
        return 2;
    }
    const QString folder = p.isSet(QStringLiteral("db")) ? p.value(QStringLiteral("db")) : demo::defaultDemoFolder();
    return guarded(err, [&] { return createDemo(folder, p.isSet(QStringLiteral("force")), out, err) ? 0 : 1; });
}

} // namespace
} // namespace vorna::host

VORNA_HOST_COMMAND("init", "create and seed the embedded demo database", vorna::host::runInit);
