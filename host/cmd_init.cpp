/*
 * Registers the init command. It refuses positional arguments, --odbc and a malformed --products
 * with status 2. It then creates the demo database in the chosen folder through createDemo, adding
 * the requested number of catalogue products. When the solmera legal name setting is empty, it
 * stores the demo's value so that layout can print. Creation and setting failures return 1, and
 * success returns 0.
 */
#include "host/command.h"
#include "host/database/demo_catalogue.h"
#include "host/database/demo_database.h"
#include "host/database/demo_seed.h"
#include "host/demo_session.h"
#include "platform/core/settings.h"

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
        "nothing else in the folder is touched. The new files are built in a hidden\n"
        "folder beside it, and the two folders are swapped in one step (where the file\n"
        "system cannot swap them, or the folder's parent is not yours to write, a\n"
        "journal in the folder lets the next command finish the switch). A creation\n"
        "that fails (a full disk) or is killed at any point leaves either the whole\n"
        "database that was there or the whole new one. Other commands create it on\n"
        "first use, and refuse a database whose creation never finished.\n"
        "\n"
        "--products N adds a large catalogue on top of the demo data, to see the price\n"
        "tables report at scale: N products of company 1, each priced in most of the\n"
        "seven unit-price tables 101 to 107 of that company (a few credits with negative\n"
        "prices, a few whole lots with large ones), with stock movements in warehouses\n"
        "1 to 3. The demo's own rows stay as they are. In the report choose company 1,\n"
        "warehouse 0 (all) and the tables 101, 102, ..., 107. 20,000 products take\n"
        "about half a second."));
    p.addHelpOption();
    p.addOption({QStringLiteral("db"), QStringLiteral("Database folder (default: %1).").arg(demo::defaultDemoFolder()),
                 QStringLiteral("DIR")});
    p.addOption({QStringLiteral("force"), QStringLiteral("Replace an existing demo database.")});
    // --odbc is declared only so that help explains why it is refused; giving it ends the command
    // below with status 2.
    p.addOption({odbcOptionName(),
                 QStringLiteral("Refused: init makes the demo database's files, which an ODBC source only opens. "
                                "Create them with --db DIR and point the source's Database at DIR/VORNA.db."),
                 QStringLiteral("SOURCE")});
    p.addOption({QStringLiteral("products"),
                 QStringLiteral("Add N catalogue products in the price tables 101 to 107 of company 1."),
                 QStringLiteral("N")});
    if (const std::optional<int> done = parseCommandLine(p, QStringLiteral("init"), args, out, err))
        return *done;
    if (!p.positionalArguments().isEmpty()) {
        err << "vorna-host init: unexpected argument '" << p.positionalArguments().first() << "'\n";
        return 2;
    }
    // This check runs before anything is created, so a refused --odbc leaves the folder untouched.
    if (p.isSet(odbcOptionName())) {
        err << "vorna-host init: --odbc cannot create a database: init makes the demo database's files; create "
               "them with --db DIR and give the ODBC source Database=DIR/VORNA.db\n";
        return 2;
    }
    int products = 0;
    if (p.isSet(QStringLiteral("products"))) {
        bool ok = false;
        // Zero is accepted and adds no catalogue. "-5" parses but is refused, and text such as
        // "abc" fails toInt.
        products = p.value(QStringLiteral("products")).toInt(&ok);
        if (!ok || products < 0) {
            err << "vorna-host init: --products takes a whole number of 0 or more, not '"
                << p.value(QStringLiteral("products")) << "'\n";
            return 2;
        }
    }
    // Without --db the default demo folder is used directly.
    const QString folder = p.isSet(QStringLiteral("db")) ? p.value(QStringLiteral("db")) : demo::defaultDemoFolder();
    return guarded(err, [&] {
        // createDemo reports its own failure on its streams, so a false result needs only the
        // status 1 here.
        if (!createDemo(folder, p.isSet(QStringLiteral("force")), out, err, products))
            return 1;
        // Every layout prints out of the box: the solmera layout's legal name
        // is the demo issuer's unless one is set.
        const QString legalName = QStringLiteral("SOLMERA LEGAL NAME");
        // The name is stored only when the setting is empty, so a value already set survives
        // reruns and --force.
        if (Setting(legalName).isEmpty()) {
            QString reason;
            if (!StoreSetting(legalName, demo::demoSolmeraLegalName(), &reason)) {
                err << "vorna-host init: " << reason
                    << "; the demo database was created, but the solmera layout prints only once "
                    << legalName << " is set\n";
                // Returns 1 even though the database now exists; the message says it was created
                // and what is still missing.
                return 1;
            }
            out << "Stored the demo's legal name for the solmera layout in " << SettingsFile() << "\n";
        }
        return 0;
    });
}

} // namespace
} // namespace vorna::host

VORNA_HOST_COMMAND("init", "create and seed the embedded demo database", vorna::host::runInit);
