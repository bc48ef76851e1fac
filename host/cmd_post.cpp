// vorna-host post: posts a demo invoice to accounting from a host button, with
// the library attached. The demo database has no chart of accounts, so the
// posting fails with the accounting marker and the library's error
// translator opens its list of inconsistencies.

#include "host/command.h"
#include "host/demo_session.h"
#include "host/plugin_options.h"
#include "host/unattended.h"
#include "platform/app/dispatch.h"
#include "platform/core/exception.h"
#include "platform/db/query.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPushButton>
#include <QTextStream>
#include <optional>

namespace vorna::host {
namespace {

// The invoice's key (SEQUENCIAL_NOTA_SAIDA) by its number.
double invoiceKey(int number, double company) {
    // The two Add calls make one statement; the leading space of the second string keeps FROM's
    // table name and WHERE apart.
    TQuery q;
    q.setDatabaseName(DemoSession::databaseName());
    q.SQL().Add(QStringLiteral("SELECT SEQUENCIAL_NOTA_SAIDA FROM VORNA_VEN.NOTA_SAIDA"));
    q.SQL().Add(QStringLiteral(" WHERE NOTA_SAIDA = :nota AND CODIGO_EMPRESA = :empresa"));
    q.ParamByName(QStringLiteral("nota")).setAsFloat(number);
    q.ParamByName(QStringLiteral("empresa")).setAsFloat(company);
    q.Open();
    // The message names both the company and the number, for example "company 1 has no invoice
    // with the number 1003".
    if (q.Eof())
        throw Exception(QStringLiteral("company %1 has no invoice with the number %2").arg(company).arg(number));
    // If more than one row matches, only the first row's key is used.
    return q.FieldByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA")).AsFloat();
}

// Counts every row of the inconsistency table, for all companies, not only this invoice's.
int countInconsistencies() {
    TQuery q;
    q.setDatabaseName(DemoSession::databaseName());
    q.SQL().Add(QStringLiteral("SELECT COUNT(*) N FROM VORNA_FIS.INCONSISTENCIA_CONTABILIZACAO"));
    q.Open();
    return static_cast<int>(q.FieldByName(QStringLiteral("N")).AsInteger());
}

// Usage errors return 2 before the application object or the session exists. Inside guarded the
// invoice key is looked up, the button is clicked and the line reporting the outcome and the
// remaining inconsistencies is printed.
int runPost(const QStringList& args) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Posts an outgoing invoice of the demo database to accounting, as a host's\n"
        "\"Contabilizar\" button would, with the library attached. The demo posting\n"
        "always fails: the library's error translator shows the inconsistencies the\n"
        "server recorded, then clears them. Without a display use --preview-png.\n\n"
        "Example:\n  vorna-host post --invoice 1003 --preview-png inconsistencias.png"));
    p.addHelpOption();
    p.addOption({QStringLiteral("invoice"), QStringLiteral("Invoice number (NOTA_SAIDA) to post."), QStringLiteral("N")});
    p.addOption({QStringLiteral("company"), QStringLiteral("Company of the invoice (default 1)."), QStringLiteral("N"),
                 QStringLiteral("1")});
    p.addOption({QStringLiteral("preview-png"),
                 QStringLiteral("Save a picture of the window the error opens to FILE and close it."),
                 QStringLiteral("FILE")});
    addPluginOptions(p);
    if (const std::optional<int> done = parseCommandLine(p, QStringLiteral("post"), args, out, err))
        return *done;
    if (!p.positionalArguments().isEmpty()) {
        err << "vorna-host post: unexpected argument '" << p.positionalArguments().first() << "'\n";
        return 2;
    }
    bool ok = false;
    // A missing --invoice gives an empty value, which toInt refuses, so it lands in the same
    // message as "abc" or "0".
    const int number = p.value(QStringLiteral("invoice")).toInt(&ok);
    if (!ok || number <= 0) {
        err << "vorna-host post: --invoice needs an invoice number, e.g. --invoice 1003\n";
        return 2;
    }
    const double company = p.value(QStringLiteral("company")).toDouble(&ok);
    if (!ok) {
        err << "vorna-host post: --company needs a number\n";
        return 2;
    }
    const QString picture = p.value(QStringLiteral("preview-png"));
    if (p.isSet(QStringLiteral("preview-png")) && picture.isEmpty()) {
        err << "vorna-host post: --preview-png needs a file name\n";
        return 2;
    }
    // Without a display the window can only be handled by taking its picture.
    if (picture.isEmpty() && !HasDisplay()) {
        err << "vorna-host post: the window needs a display; use --preview-png FILE on this machine\n";
        return 2;
    }
    PluginSession::Options o;
    if (!pluginOptions(p, o, err))
        return 2;
    // Set after pluginOptions, so the session gets this company whatever the plugin options held.
    o.company = company;

    const auto app = WidgetApplication();
    return guarded(err, [&] {
        PluginSession session(o, out, false);
        // An unknown invoice throws here, before the button exists, so nothing is posted.
        const double key = invoiceKey(number, company);
        // Emplaced before the click, so it is already waiting when the error's window opens.
        std::optional<ModalWindowSnapshot> snapshot;
        if (!picture.isEmpty())
            snapshot.emplace(picture);

        // The host's button: its handler runs through the application
        // object, so the error it raises goes to the library's translator.
        QPushButton contabilizar(QStringLiteral("Contabilizar"));
        bool posted = false;
        // posted becomes true only if ExecSQL returns; when the call throws, the line after it
        // never runs and posted stays false.
        connectHandler(&contabilizar, &QPushButton::clicked, &contabilizar, [&] {
            TQuery q;
            q.setDatabaseName(DemoSession::databaseName());
            q.SQL().Add(QStringLiteral("BEGIN VORNA_FIS.PKG_CTB_ONLINE.CONTABILIZA_NOTA_SAIDA(:seq); END;"));
            q.ParamByName(QStringLiteral("seq")).setAsFloat(key);
            q.ExecSQL();
            posted = true;
        });
        // The click runs the handler above through its connection before the next line is reached.
        contabilizar.click();

        // Counted after the click, so the count reflects whatever the error window left in the
        // table.
        out << "vorna-host: invoice " << number << (posted ? " posted" : " not posted: the error went to the library")
            << "; inconsistencies left recorded: " << countInconsistencies() << "\n";
        // The picture is checked only when one was asked for; an error in writing it is reported
        // before the case where no window came up.
        if (snapshot) {
            if (!snapshot->error().isEmpty())
                throw Exception(QStringLiteral("Cannot write %1: %2").arg(picture, snapshot->error()));
            if (!snapshot->saved())
                throw Exception(QStringLiteral("no window was shown, so no picture was saved"));
            out << "vorna-host: picture of the window saved to " << picture << "\n";
        }
        // Returns 0 whether or not the posting went through; the outcome is only reported in the
        // output line.
        return 0;
    });
}

} // namespace
} // namespace vorna::host

// Registers runPost under the name "post" with its one-line description.
VORNA_HOST_COMMAND("post", "post a demo invoice to accounting; the failure opens the inconsistency window",
                   vorna::host::runPost);
