// vorna-host price-report: the multiple price tables report through the
// library's export, modal or not. With options the host fills the report
// window as a user would (the company chosen in its list, the warehouse and
// the tables typed into their fields, each field left so that its check
// runs) and then previews, prints, or exports the report.

#include "host/command.h"
#include "host/demo_session.h"
#include "host/plugin_options.h"
#include "host/unattended.h"
#include "platform/app/dialogs.h"
#include "platform/app/print_queues.h"
#include "platform/core/exception.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTextStream>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

namespace vorna::host {
namespace {

enum class Output { Window, Preview, PreviewPng, Print, Pdf, Xlsx };

// The host's answers: the print dialog prints to the chosen PDF file (or to
// the chosen print queue, or the one it opened on), the export's questions
// get "no", messages go to the error stream.
class ReportDialogs final : public IDialogs {
public:
    ReportDialogs(QTextStream& err, QString pdf, const QString& queue)
        : unattended_(err, Button::No), pdf_(std::move(pdf)) {
        unattended_.choosePrinter(queue);
    }
    // What the window says while it opens -- its re-check of the tables it
    // restored from the last use -- is about that last use, not about what
    // the host was asked to do: it is shown as a warning and decides
    // nothing. From the filling on, a message means the window refused
    // what the host asked.
    void startFilling() { filling_ = true; }
    Button showMessage(const MessageRequest& request) override {
        if (filling_) {
            refusals_.append(request);
            return unattended_.showMessage(request);
        }
        MessageRequest warning = request;
        warning.text = QStringLiteral("warning: ") + request.text;
        return unattended_.showMessage(warning);
    }
    bool print(QPrinter& printer, const PrintRequest& request) override {
        if (!pdf_.isEmpty()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf_);
            return true;
        }
        return unattended_.print(printer, request);
    }
    const QString& printError() const { return unattended_.printError(); }
    QString saveFileName(const SaveFileRequest&) override { return QString(); }
    void setClipboardText(const QString&) override {}
    bool openInSpreadsheet(const QString&) override { return false; }
    // The messages shown since the filling began.
    const QList<MessageRequest>& messages() const { return refusals_; }

private:
    UnattendedDialogs unattended_;
    QString pdf_;
    bool filling_ = false;
    QList<MessageRequest> refusals_;
};

// Acts on the library's windows as they come up: each handler runs once,
// inside the window's own event loop, for the first window of its name.
class WindowDriver : public QObject {
public:
    // `required`: the window must come up for the run to count as done.
    void on(const QString& objectName, std::function<void(QWidget*)> handler, bool required = true) {
        handlers_.append({objectName, std::move(handler), false, required});
    }
    void start() {
        connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start(50);
    }
    bool allDone() const {
        for (const auto& h : handlers_)
            if (h.required && !h.done)
                return false;
        return true;
    }

private:
    struct Handler {
        QString name;
        std::function<void(QWidget*)> run;
        bool done;
        bool required;
    };
    void poll() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            for (auto& h : handlers_) {
                if (h.done || w->objectName() != h.name)
                    continue;
                h.done = true;
                // Let the window lay itself out and run its showing first.
                QTimer::singleShot(100, w, [w, run = h.run] { run(w); });
            }
        }
    }
    QList<Handler> handlers_;
    QTimer timer_;
};

template <class T>
T* child(QWidget* window, const QString& name) {
    T* found = window->findChild<T*>(name);
    if (!found)
        throw Exception(QStringLiteral("The window has no field %1").arg(name));
    return found;
}

// Types into a field the way a user does: focus, the text, then Tab so the
// field is left and its check runs.
void typeInto(QWidget* window, const QString& field, const QString& text) {
    auto* edit = child<QLineEdit>(window, field);
    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    edit->insert(text);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QApplication::sendEvent(edit, &tab);
    Q_UNUSED(window);
}

int runPriceReport(const QStringList& args) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Opens the multiple price tables report through the library's export\n"
        "Ex_F_RTabelaPrecoMultiplas. Without an output option the window is left to\n"
        "the user (needs a display). With one, the host fills the window as a user\n"
        "would and then previews, prints or exports the report.\n\n"
        "Example:\n"
        "  vorna-host price-report --company 1 --warehouse 0 --tables 1,2 --pdf tabelas.pdf\n"
        "  vorna-host price-report --company 1 --warehouse 0 --tables 1,2 --printer escritorio"));
    p.addHelpOption();
    p.addOption({QStringLiteral("modeless"), QStringLiteral("Show the window not modally (no clock check).")});
    p.addOption({QStringLiteral("company"), QStringLiteral("Company to choose in the window's list."), QStringLiteral("N")});
    p.addOption({QStringLiteral("warehouse"), QStringLiteral("Warehouse to type (0: all)."), QStringLiteral("N")});
    p.addOption({QStringLiteral("tables"), QStringLiteral("Up to seven price table numbers, comma separated; an "
                                                          "empty place leaves its field empty (e.g. 1,,3)."),
                 QStringLiteral("N[,N...]")});
    p.addOption({QStringLiteral("preview"), QStringLiteral("Show the report in the preview window (needs a display).")});
    p.addOption({QStringLiteral("preview-png"), QStringLiteral("Save a picture of the report's preview to FILE."),
                 QStringLiteral("FILE")});
    p.addOption({QStringLiteral("print"), QStringLiteral("Print the report on the default printer.")});
    p.addOption({QStringLiteral("printer"),
                 QStringLiteral("Print the report on this queue of the system's spooler (CUPS) without asking; a "
                                "queue that is missing or refuses the job ends with status 1."),
                 QStringLiteral("QUEUE")});
    p.addOption({QStringLiteral("pdf"), QStringLiteral("Print the report into a PDF file."), QStringLiteral("FILE")});
    p.addOption({QStringLiteral("xlsx"), QStringLiteral("Export the report's rows to a workbook."), QStringLiteral("FILE")});
    addPluginOptions(p);
    if (const std::optional<int> done = parseCommandLine(p, QStringLiteral("price-report"), args, out, err))
        return *done;
    if (!p.positionalArguments().isEmpty()) {
        err << "vorna-host price-report: unexpected argument '" << p.positionalArguments().first() << "'\n";
        return 2;
    }
    Output output = Output::Window;
    int outputs = 0;
    const std::pair<const char*, Output> choices[] = {{"preview", Output::Preview}, {"preview-png", Output::PreviewPng},
                                                      {"print", Output::Print},     {"printer", Output::Print},
                                                      {"pdf", Output::Pdf},         {"xlsx", Output::Xlsx}};
    for (const auto& [option, kind] : choices) {
        if (p.isSet(QLatin1String(option))) {
            output = kind;
            ++outputs;
        }
    }
    if (outputs > 1) {
        err << "vorna-host price-report: choose one of --preview, --preview-png, --print, --printer, --pdf, --xlsx\n";
        return 2;
    }
    const QString queue = p.value(QStringLiteral("printer"));
    if (p.isSet(QStringLiteral("printer")) && queue.trimmed().isEmpty()) {
        err << "vorna-host price-report: --printer needs a print queue name\n";
        return 2;
    }
    QString file;
    for (const char* option : {"preview-png", "pdf", "xlsx"})
        if (p.isSet(QLatin1String(option)))
            file = p.value(QLatin1String(option));
    if (outputs == 1 && output != Output::Preview && output != Output::Print && file.isEmpty()) {
        err << "vorna-host price-report: the output file name is empty\n";
        return 2;
    }
    if ((output == Output::Window || output == Output::Preview) && !HasDisplay()) {
        err << "vorna-host price-report: the window needs a display; use --preview-png, --pdf or --xlsx FILE\n";
        return 2;
    }
    QStringList tables = p.value(QStringLiteral("tables")).split(QLatin1Char(','));
    if (tables.size() > 7) {
        err << "vorna-host price-report: at most seven tables\n";
        return 2;
    }
    for (const QString& t : tables) {
        bool ok = true;
        if (!t.trimmed().isEmpty())
            t.trimmed().toInt(&ok);
        if (!ok) {
            err << "vorna-host price-report: '" << t << "' is not a table number\n";
            return 2;
        }
    }
    PluginSession::Options o;
    if (!pluginOptions(p, o, err))
        return 2;
    if (p.isSet(QStringLiteral("company"))) {
        bool ok = false;
        o.company = p.value(QStringLiteral("company")).toDouble(&ok);
        if (!ok) {
            err << "vorna-host price-report: --company needs a number\n";
            return 2;
        }
    }

    const auto app = WidgetApplication();
    return guarded(err, [&] {
        if (!queue.isEmpty())
            ReadyPrintQueue(queue);  // refused before the report is made
        PluginSession session(o, out, false);
        session.database().setCompany(o.company);
        ReportDialogs dialogs(err, output == Output::Pdf ? file : QString(), queue);
        std::optional<ScopedDialogs> scope;
        if (output != Output::Window && output != Output::Preview)
            scope.emplace(dialogs);

        WindowDriver driver;
        bool filled = false;
        bool failed = false;
        if (output != Output::Window) {
            driver.on(QStringLiteral("F_RTabelaPrecoMultiplas"), [&](QWidget* w) {
                dialogs.startFilling();
                try {
                    if (p.isSet(QStringLiteral("company"))) {
                        auto* list = child<QComboBox>(w, QStringLiteral("cmbEmpresa"));
                        const int index = list->findData(o.company);
                        if (index < 0)
                            throw Exception(QStringLiteral("company %1 is not in the report's list").arg(o.company));
                        list->setCurrentIndex(index);
                    }
                    if (p.isSet(QStringLiteral("warehouse")))
                        typeInto(w, QStringLiteral("edtAlmoxarifado"), p.value(QStringLiteral("warehouse")));
                    if (p.isSet(QStringLiteral("tables")))
                        for (int i = 0; i < 7; ++i)
                            typeInto(w, QStringLiteral("edtTabela%1").arg(i + 1), tables.value(i).trimmed());
                    filled = true;
                    // A user told that a field was refused does not go on
                    // to print: no report is made without what was asked.
                    if (!dialogs.messages().isEmpty()) {
                        w->close();
                        return;
                    }
                    const char* button = output == Output::Xlsx ? "B_Exportar"
                                         : (output == Output::Print || output == Output::Pdf) ? "B_Imprime"
                                                                                             : "B_Visualiza";
                    child<QAbstractButton>(w, QLatin1String(button))->click();
                } catch (const std::exception& e) {
                    err << "vorna-host price-report: " << e.what() << "\n";
                }
                w->close();
            });
            if (output == Output::PreviewPng) {
                driver.on(QStringLiteral("F_Preview"), [&](QWidget* w) {
                    const QString why = SaveWindowPicture(*w, file);
                    if (!why.isEmpty())
                        err << "vorna-host price-report: cannot save " << file << ": " << why << "\n";
                    w->close();
                });
            }
            // An error (an output that cannot be written) opens the library's
            // error window, which nobody here could close: its text goes to
            // the error stream and the run fails.
            driver.on(QStringLiteral("F_Erro"), [&](QWidget* w) {
                failed = true;
                if (auto* text = w->findChild<QPlainTextEdit*>(QStringLiteral("Memo1")))
                    err << "vorna-host price-report: " << text->toPlainText() << "\n";
                w->close();
            }, false);
            if (output == Output::Xlsx) {
                driver.on(QStringLiteral("F_RelatorioExportar"), [&](QWidget* w) {
                    child<QComboBox>(w, QStringLiteral("cxComboFormaExportar"))->setCurrentIndex(0);
                    child<QLineEdit>(w, QStringLiteral("caminho"))->setText(file);
                    child<QAbstractButton>(w, QStringLiteral("B_Localiza"))->click();
                    w->close();
                });
            }
            driver.start();
        }

        using ReportFn = void(void*, uint8_t);
        const bool modal = !p.isSet(QStringLiteral("modeless"));
        PrintJobRecorder sent;
        session.function<ReportFn>("Ex_F_RTabelaPrecoMultiplas")(nullptr, modal ? 1 : 0);
        if (!modal) {
            // The window stays after the call: the host's own loop runs it
            // until it is closed.
            QEventLoop loop;
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->objectName() == QLatin1String("F_RTabelaPrecoMultiplas") && w->isVisible())
                        return;
                loop.quit();
            });
            watch.start(100);
            QTimer::singleShot(200, &loop, [] {});  // give the window its showing first
            loop.exec();
        }
        if (output == Output::Window)
            return 0;
        if (failed)
            return 1;
        if (!dialogs.printError().isEmpty())
            throw Exception(dialogs.printError());
        for (const MessageRequest& m : dialogs.messages())
            if (m.kind == MessageKind::Warning || m.text.startsWith(QStringLiteral("Atenção")) ||
                m.text.startsWith(QStringLiteral("Almoxarifado")) || m.text.startsWith(QStringLiteral("Erro")))
                return 1;  // the window said what was wrong
        if (!filled || !driver.allDone())
            throw Exception(QStringLiteral("the report window did not come up as expected"));
        if (!file.isEmpty())
            out << "vorna-host: written to " << file << "\n";
        // Taken by the spooler is not yet printed: a queue stopped after
        // taking the job keeps it.
        const bool printed = TellPrintJobs(sent.jobs(), out, err);
        if (!queue.isEmpty() && printed)
            out << "vorna-host: sent to the print queue " << queue << "\n";
        return printed ? 0 : 1;
    });
}

} // namespace
} // namespace vorna::host

VORNA_HOST_COMMAND("price-report", "the multiple price tables report: window, preview, print, PDF or workbook",
                   vorna::host::runPriceReport);
