// vorna-host mirror: prints the invoice mirror of chosen invoices through one
// of the library's five layout exports, on the host's invoice-mirror form.

#include "host/command.h"
#include "host/demo_session.h"
#include "host/espelho_nota_saida_form.h"
#include "host/plugin_options.h"
#include "host/unattended.h"
#include "platform/app/dialogs.h"
#include "platform/app/print_queues.h"
#include "platform/core/exception.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>
#include <QWidget>
#include <optional>
#include <set>

namespace vorna::host {
namespace {

// Pairs the layout name typed on the command line with the name of the library export that prints
// that layout; runMirror hands exportName to session.function to get the printing call.
struct Layout {
    const char* name;
    const char* exportName;
};

// The positional argument must equal one of these five names exactly, so "Quemora" or "tenio2" are
// refused; each name appears once, so at most one entry matches.
constexpr Layout kLayouts[] = {
    {"quemora", "ex_impressao_nota_espelho_quemora"},
    {"vessopalta", "ex_impressao_nota_espelho_vessopalta"},
    {"tenio", "ex_impressaonotaespelhotenio"},
    {"darnwick", "ex_impressao_nota_espelho_darnwick"},
    {"solmera", "ex_impressao_nota_espelho_solmera"},
};

// Appends to the caller's list; duplicates are kept. Empty parts are skipped, so "1001,,1003"
// gives 1001 and 1003. The whole parse fails on any part that is not a positive integer, such as
// "1001,x" or "0", and it also fails when nothing was given, such as "" or ",".
bool parseInvoices(const QString& text, QList<int>& numbers)
{
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok || n <= 0)
            return false;
        numbers << n;
    }
    return !numbers.isEmpty();
}

// The companies that have invoices with these numbers; numbers without any
// go to `unknown`.
std::set<double> companiesOf(const QList<int>& numbers, QList<int>& unknown)
{
    // One query serves every number: it is closed, given the next number and reopened for each.
    TQuery q;
    q.setDatabaseName(DemoSession::databaseName());
    q.SQL().Add(QStringLiteral("SELECT DISTINCT CODIGO_EMPRESA FROM VORNA_VEN.NOTA_SAIDA WHERE NOTA_SAIDA = :nota"));
    std::set<double> companies;
    for (int n : numbers) {
        q.Close();
        q.ParamByName(QStringLiteral("nota")).setAsFloat(n);
        q.Open();
        // A number with no rows goes only to unknown and adds no company. For example, 1001 under
        // company 1 and 1003 under companies 1 and 2 give {1, 2} with nothing unknown.
        if (q.Eof())
            unknown << n;
        for (; !q.Eof(); q.Next())
            companies.insert(q.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat());
    }
    // The set is sorted and holds each company once, so the caller's size() counts distinct
    // companies.
    return companies;
}

// For example, [1003, 1007] becomes "1003, 1007", the form used in the error messages.
QString joinNumbers(const QList<int>& numbers)
{
    QStringList s;
    for (int n : numbers)
        s << QString::number(n);
    return s.join(QStringLiteral(", "));
}

// Every usage error returns 2 before the application object, the plugin session or the database is
// touched. Inside guarded the lambda settles the company, finds the invoices, sets up the
// printer's outputs and dialogs, calls the layout export and reports what it did; its result, 0 or
// 1, is the exit status.
int runMirror(const QStringList& args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Prints the invoice mirror of the chosen invoices in one customer's layout\n"
        "(quemora, vessopalta, tenio, darnwick, solmera), each invoice on a fresh page, in\n"
        "ascending invoice number. Without an output option the pages go to a\n"
        "printer chosen in the print dialog (needs a display). With --pdf, --text or\n"
        "--escp nobody is asked: the host accepts the print dialog itself and writes\n"
        "the file, whole or not at all (a failed write leaves the previous file and\n"
        "ends with status 1). A printer device or FIFO is written to, never replaced.\n"
        "With --printer the print dialog picks that queue of the system's spooler\n"
        "(CUPS) by itself: a raw queue gets the ESC/P stream --escp writes, any other\n"
        "the pages drawn; a queue that is missing or refuses the job ends with status 1\n"
        "and nothing left in it. The run then follows the job (\"job RAWQ-12 sent\"); a\n"
        "job the spooler holds, or whose printer stopped after taking it, is told as\n"
        "held and ends with status 1, the job left in the queue."));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("layout"), QStringLiteral("quemora, vessopalta, tenio, darnwick or solmera"));
    p.addOption({QStringLiteral("invoices"), QStringLiteral("Invoice numbers (NOTA_SAIDA), comma separated."),
                 QStringLiteral("N[,N...]")});
    p.addOption({QStringLiteral("company"),
                 QStringLiteral("Company of the invoices (default: the one company that has them)."), QStringLiteral("N")});
    p.addOption({QStringLiteral("form-number"),
                 QStringLiteral("Number of the pre-printed form (default 0); the darnwick layout prints it."),
                 QStringLiteral("N")});
    p.addOption({QStringLiteral("preview"), QStringLiteral("Show the pages in the preview window (needs a display).")});
    p.addOption({QStringLiteral("preview-png"),
                 QStringLiteral("Show the preview, save an image of it to FILE and close it."), QStringLiteral("FILE")});
    p.addOption({QStringLiteral("pdf"), QStringLiteral("Write the pages to a PDF file."), QStringLiteral("FILE")});
    p.addOption({QStringLiteral("text"), QStringLiteral("Write a plain-text dump of the pages."), QStringLiteral("FILE")});
    p.addOption({QStringLiteral("escp"), QStringLiteral("Write the ESC/P byte stream of a dot-matrix printer."),
                 QStringLiteral("FILE")});
    p.addOption({QStringLiteral("printer"), QStringLiteral("Print to this queue of the system's spooler without asking."),
                 QStringLiteral("QUEUE")});
    addPluginOptions(p);
    // A value here means the command line has already been dealt with, for example by help or a
    // parse error, and the command ends with that status.
    if (const std::optional<int> done = parseCommandLine(p, QStringLiteral("mirror"), args, out, err))
        return *done;
    const QStringList positional = p.positionalArguments();
    // Stays null unless there is exactly one positional argument and it matches a layout name; two
    // arguments are refused even if the first is valid.
    const Layout* layout = nullptr;
    for (const Layout& l : kLayouts)
        if (positional.size() == 1 && positional.first() == QLatin1String(l.name))
            layout = &l;
    if (!layout) {
        err << "vorna-host mirror: give one layout: quemora, vessopalta, tenio, darnwick or solmera\n";
        return 2;
    }
    QList<int> numbers;
    if (!parseInvoices(p.value(QStringLiteral("invoices")), numbers)) {
        err << "vorna-host mirror: --invoices needs invoice numbers, e.g. --invoices 1001,1003\n";
        return 2;
    }
    // Zero means the pages go to the interactive print dialog; more than one is refused below.
    int outputs = 0;
    for (const char* o : {"preview", "preview-png", "pdf", "text", "escp", "printer"})
        outputs += p.isSet(QLatin1String(o)) ? 1 : 0;
    if (outputs > 1) {
        err << "vorna-host mirror: choose one of --preview, --preview-png, --pdf, --text, --escp, --printer\n";
        return 2;
    }
    // Left empty unless --company is given; the company is then worked out from the invoices
    // themselves.
    std::optional<double> company;
    if (p.isSet(QStringLiteral("company"))) {
        bool ok = false;
        company = p.value(QStringLiteral("company")).toDouble(&ok);
        if (!ok) {
            err << "vorna-host mirror: --company needs a number\n";
            return 2;
        }
    }
    double formNumber = 0;
    if (p.isSet(QStringLiteral("form-number"))) {
        bool ok = false;
        formNumber = p.value(QStringLiteral("form-number")).toDouble(&ok);
        if (!ok) {
            err << "vorna-host mirror: --form-number needs a number\n";
            return 2;
        }
    }
    PluginSession::Options o;
    if (!pluginOptions(p, o, err))
        return 2;

    // Only the four file options are checked here; --printer is checked on its own below because a
    // name made only of spaces also counts as empty.
    for (const char* o : {"preview-png", "pdf", "text", "escp"}) {
        // An empty name would leave the pages to the print dialog.
        if (p.isSet(QLatin1String(o)) && p.value(QLatin1String(o)).isEmpty()) {
            err << "vorna-host mirror: --" << o << " needs a file name\n";
            return 2;
        }
    }
    // Empty when --printer is not given, which is how the later steps tell whether a queue was
    // chosen.
    const QString queue = p.value(QStringLiteral("printer"));
    if (p.isSet(QStringLiteral("printer")) && queue.trimmed().isEmpty()) {
        // An empty name would be the default queue, which nobody chose.
        err << "vorna-host mirror: --printer needs a print queue name\n";
        return 2;
    }
    // True for both preview options, but only plain --preview needs a display; --preview-png is
    // left to run without one.
    const bool preview = p.isSet(QStringLiteral("preview")) || p.isSet(QStringLiteral("preview-png"));
    if (p.isSet(QStringLiteral("preview")) && !HasDisplay()) {
        err << "vorna-host mirror: --preview needs a display; use --preview-png FILE on this machine\n";
        return 2;
    }
    if (outputs == 0 && !HasDisplay()) {
        // Nobody could answer the print dialog.
        err << "vorna-host mirror: printing needs a display for the print dialog; on this machine print with "
               "--printer QUEUE or write the pages with --pdf, --text or --escp FILE\n";
        return 2;
    }
    // The library uses the host's application object when there is one; the
    // preview and the PDF's fonts need it.
    const auto app = WidgetApplication();

    // Errors inside are thrown as Exception and left to guarded; the return values below are the
    // exit statuses.
    return guarded(err, [&] {
        // Refused before anything is printed: a missing queue, one that
        // takes no jobs, a spooler out of reach.
        if (!queue.isEmpty())
            ReadyPrintQueue(queue);
        // Made only after the queue check, so a queue that is missing or refuses jobs stops the
        // run before the library is loaded.
        PluginSession session(o, out, false);
        QList<int> unknown;
        // With --company given, this step is skipped and unknown stays empty, so any unknown
        // numbers come out of findInvoices below, with the company named in the message.
        if (!company) {
            const std::set<double> companies = companiesOf(numbers, unknown);
            // Unknown numbers are reported before the company count, so a mix of known and unknown
            // invoices never reaches the check for several companies.
            if (!unknown.isEmpty())
                throw Exception(QStringLiteral("no invoice with the number %1").arg(joinNumbers(unknown)));
            // For example, invoices under companies 1 and 2 give "the invoices belong to 2
            // companies".
            if (companies.size() > 1)
                throw Exception(QStringLiteral("the invoices belong to %1 companies; print one company at a time "
                                               "(--company N)").arg(companies.size()));
            // The set cannot be empty here: the numbers are not empty and none of them is unknown,
            // so each one added at least one company.
            company = *companies.begin();
        }
        session.database().setCompany(*company);

        EspelhoNotaSaidaForm form(DemoSession::databaseName());
        // The unknown list is empty at this point: either companiesOf was not run, or it found no
        // unknown number, so only this company's missing numbers are collected.
        const QList<double> keys = form.findInvoices(numbers, unknown);
        if (!unknown.isEmpty())
            throw Exception(QStringLiteral("company %1 has no invoice with the number %2")
                                .arg(*company).arg(joinNumbers(unknown)));
        form.choose(keys);
        form.form().NumeroFormulario = formNumber;

        // The handlers capture err by reference; this is sound only because they are called while
        // this lambda runs.
        TRDprint& printer = *form.form().RDprint;
        // Text placed outside the page does not stop the print: it is reported and dropped.
        printer.setErrorHandler([&err](const TTextPositionError& e) {
            err << "vorna-host: text outside the page at line " << e.line << ", column " << e.col
                << " left out: " << e.text << "\n";
        });
        // The pages print as laid out; what the user should check is told
        // here (and in the preview's warning bar).
        printer.setWarningHandler([&err](const TTextJobWarning& w) {
            // Flushed at once, so each warning shows while the printing goes on.
            err << "vorna-host: warning: page " << w.page << ": " << w.message << "\n";
            err.flush();
        });
        printer.OpcoesPreview().Preview = preview;
        QString file;
        // At most one of these is set, because more than one output was refused earlier; file
        // keeps that option's name so the summary line can show it.
        for (auto [option, kind] : {std::pair{"pdf", TTextOutput::Kind::Pdf}, std::pair{"text", TTextOutput::Kind::Text},
                                    std::pair{"escp", TTextOutput::Kind::EscP}}) {
            if (p.isSet(QLatin1String(option))) {
                file = p.value(QLatin1String(option));
                printer.setOutput({kind, file, {}});
            }
        }
        UnattendedDialogs unattended(err);
        std::optional<ScopedDialogs> scoped;
        if (!queue.isEmpty()) {
            unattended.choosePrinter(queue);
            printer.setOutput({TTextOutput::Kind::Printer, {}, queue});
        }
        // The unattended answers are installed only for a file or a queue; with no output option
        // or a preview, the real dialogs stay in place.
        if (!file.isEmpty() || !queue.isEmpty())
            scoped.emplace(unattended);
        // Emplaced before the export runs, so it is waiting when the modal preview opens.
        std::optional<ModalWindowSnapshot> snapshot;
        if (p.isSet(QStringLiteral("preview-png")))
            snapshot.emplace(p.value(QStringLiteral("preview-png")));

        using MirrorFn = void(TF_Espelho_Nota_Saida**);
        // sent.jobs() below reads the jobs recorded while the export ran.
        PrintJobRecorder sent;
        session.function<MirrorFn>(layout->exportName)(form.reference());

        // A failed write or a refused queue, as reported through the dialogs, turns into an error
        // before the summary is printed.
        if (!unattended.printError().isEmpty())
            throw Exception(unattended.printError());
        // Taken by the spooler is not yet printed: a queue stopped after
        // taking the job keeps it.
        const bool printed = TellPrintJobs(sent.jobs(), out, err);
        // Reports 0 pages while the printer still has a job open, instead of a count that is not
        // yet complete.
        const int pages = printer.jobOpen() ? 0 : printer.pageCount();
        out << "vorna-host: " << layout->name << ": " << keys.size() << " invoice(s), " << pages << " page(s)";
        if (!file.isEmpty())
            out << " written to " << file;
        if (!queue.isEmpty())
            out << (printed ? " sent to the print queue " : " not printed by the print queue ") << queue;
        out << "\n";
        // The summary line is printed first, so a held job is still reported together with its
        // invoice and page counts.
        if (!printed)
            return 1;
        // The picture is checked only after printing succeeded; an error in writing it is reported
        // before the case where nothing was saved.
        if (snapshot && !snapshot->error().isEmpty())
            throw Exception(QStringLiteral("Cannot write %1: %2").arg(p.value(QStringLiteral("preview-png")),
                                                                      snapshot->error()));
        if (snapshot && !snapshot->saved())
            throw Exception(QStringLiteral("the preview image could not be saved"));
        return 0;
    });
}

} // namespace
} // namespace vorna::host

// Registers runMirror under the name "mirror" with its one-line description.
VORNA_HOST_COMMAND("mirror", "print the invoice mirror of chosen invoices in a customer's layout",
                   vorna::host::runMirror);
