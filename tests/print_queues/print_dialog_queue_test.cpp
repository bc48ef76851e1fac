// The print dialog and the text printer against the tests' own spooler, in
// this process: the dialog lists the spooler's queues and opens on the one
// chosen last; the text printer sends a raw queue the ESC/P stream; a queue
// that refuses the job is an error and keeps nothing.

#include "platform/app/application.h"
#include "platform/app/modal_script.h"
#include "platform/app/print_dialog.h"
#include "platform/app/print_queues.h"
#include "platform/app/qt_dialogs.h"
#include "platform/app/scripted_dialogs.h"
#include "platform/core/exception.h"
#include "platform/textprint/escp_encoder.h"
#include "platform/textprint/rdprint.h"
#include "tests/print_queues/cups_fixture.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPrintDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <cups/cups.h>
#include <gtest/gtest.h>

namespace vorna {
namespace {

class PrintDialogQueueTest : public test::InProcessSpoolerSuite {
protected:
    TApplication app;
};

QComboBox* printerList(QWidget* dialog) {
    // The Unix print dialog's list of printers.
    for (QComboBox* box : dialog->findChildren<QComboBox*>())
        if (box->objectName() == QLatin1String("printers"))
            return box;
    return nullptr;
}

QStringList items(const QComboBox& box) {
    QStringList names;
    for (int i = 0; i < box.count(); ++i)
        names << box.itemText(i);
    return names;
}

// The real dialog: the spooler's queues are there to pick, and the queue
// picked is where the dialog opens next time, in another print dialog too.
TEST_F(PrintDialogQueueTest, QtPrintDialogListsTheQueuesAndOpensOnTheLastChoice) {
    TQtDialogs qt;
    ScopedDialogs scope(qt);
    ModalScript modal;

    QStringList offered;
    modal.expect([&](QWidget* w) {
        QComboBox* list = printerList(w);
        if (!list) {
            ADD_FAILURE() << "the print dialog has no list of printers";
            qobject_cast<QDialog*>(w)->reject();
            return;
        }
        offered = items(*list);
        list->setCurrentIndex(list->findText(QStringLiteral("GFXQ")));
        qobject_cast<QDialog*>(w)->accept();
    });
    TPrintDialog first;
    ASSERT_TRUE(first.Execute());
    EXPECT_TRUE(offered.contains(QStringLiteral("RAWQ"))) << offered.join(u',').toStdString();
    EXPECT_TRUE(offered.contains(QStringLiteral("GFXQ"))) << offered.join(u',').toStdString();
    EXPECT_EQ(first.Printer().printerName(), QStringLiteral("GFXQ"));
    EXPECT_EQ(LastChosenPrinter(), QStringLiteral("GFXQ"));

    const struct {
        const char* name;
        QString pick;      // empty: cancel
        QString opensOn;
        QString remembered;
    } rounds[] = {
        {"opens on the last choice, then RAWQ", QStringLiteral("RAWQ"), QStringLiteral("GFXQ"), QStringLiteral("RAWQ")},
        {"cancelled: the choice stays", QString(), QStringLiteral("RAWQ"), QStringLiteral("RAWQ")},
    };
    for (const auto& r : rounds) {
        SCOPED_TRACE(r.name);
        QString openedOn;
        modal.expect([&](QWidget* w) {
            QComboBox* list = printerList(w);
            openedOn = list ? list->currentText() : QString();
            if (list && !r.pick.isEmpty()) {
                list->setCurrentIndex(list->findText(r.pick));
                qobject_cast<QDialog*>(w)->accept();
            } else {
                qobject_cast<QDialog*>(w)->reject();
            }
        });
        TPrintDialog again;  // a fresh dialog of another window
        EXPECT_EQ(again.Execute(), !r.pick.isEmpty());
        EXPECT_EQ(openedOn, r.opensOn);
        EXPECT_EQ(LastChosenPrinter(), r.remembered);
    }
    EXPECT_EQ(modal.pendingAnswers(), 0);
}

// The scripted dialogs tests answer with pick a queue the same way, and see
// which one the dialog opened on.
TEST_F(PrintDialogQueueTest, ScriptedDialogPicksAQueueAndSeesTheLastChoice) {
    ScriptedDialogs scripted;
    ScopedDialogs scope(scripted);
    ScriptedDialogs::PrintAnswer pick;
    pick.printerName = QStringLiteral("RAWQ");
    scripted.expectPrint(pick);
    scripted.expectPrint({});
    TPrintDialog first;
    ASSERT_TRUE(first.Execute());
    EXPECT_EQ(first.Printer().printerName(), QStringLiteral("RAWQ"));
    TPrintDialog second;
    ASSERT_TRUE(second.Execute());
    ASSERT_EQ(scripted.calls().size(), 2);
    EXPECT_EQ(scripted.calls().at(1).printerName, QStringLiteral("RAWQ"));
    EXPECT_EQ(second.Printer().printerName(), QStringLiteral("RAWQ"));

    QStringList unexpected;
    scripted.setOnUnexpected([&](const QString& what) { unexpected << what; });
    pick.printerName = QStringLiteral("NOSUCHQ");
    scripted.expectPrint(pick);
    TPrintDialog third;
    EXPECT_FALSE(third.Execute());
    EXPECT_EQ(unexpected.size(), 1);
}

// The text printer itself: the raw queue gets the ESC/P stream; a queue that
// refuses or holds the job, or is not there, is an error naming it, the
// printer is free again and nothing waits in the queue.
TEST_F(PrintDialogQueueTest, TextPrinterSendsRawQueuesTheStreamAndReportsRefusals) {
    TRDprint printer;
    auto job = [&] {
        printer.StartJob();
        printer.PutText(1, 1, QStringLiteral("Açúcar cristal"));
        printer.PutStyledText(3, 10, QStringLiteral("Total"), 0);
        printer.NextPage();
        printer.PutText(2, 5, QStringLiteral("página 2"));
        printer.EndJob();
    };
    printer.setOutput({TTextOutput::Kind::Printer, {}, QStringLiteral("RAWQ")});
    job();
    const std::optional<QByteArray> received = cups->rawPort().nextJob(90000);
    ASSERT_TRUE(received.has_value()) << cups->spooler().errorLog().toStdString();
    EXPECT_TRUE(*received == encodeEscP(printer.document()));

    const struct {
        const char* name;
        QString queue;
        QStringList before, after;
        QString message;
    } cases[] = {
        {"rejecting", QStringLiteral("RAWQ"), {"cupsreject", "RAWQ"}, {"cupsaccept", "RAWQ"},
         QStringLiteral("\"RAWQ\" is not accepting jobs")},
        {"stopped graphics", QStringLiteral("GFXQ"), {"cupsdisable", "GFXQ"}, {"cupsenable", "GFXQ"},
         QStringLiteral("\"GFXQ\" is stopped")},
        {"missing", QStringLiteral("NOSUCHQ"), {}, {}, QStringLiteral("no print queue named \"NOSUCHQ\"")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.before.isEmpty()) {
            ASSERT_EQ(cups->spooler().tool(c.before.first(), c.before.mid(1)), 0);
        }
        printer.setOutput({TTextOutput::Kind::Printer, {}, c.queue});
        QString message;
        try {
            job();
        } catch (const Exception& e) {
            message = e.message();
        }
        const QStringList pending = cups->spooler().pendingJobs(c.queue);
        if (!c.after.isEmpty()) {
            EXPECT_EQ(cups->spooler().tool(c.after.first(), c.after.mid(1)), 0);
        }
        EXPECT_TRUE(message.contains(c.message)) << message.toStdString();
        EXPECT_FALSE(printer.jobOpen());
        EXPECT_TRUE(pending.isEmpty() || c.queue == QLatin1String("NOSUCHQ")) << pending.join(u'\n').toStdString();
    }
}

// A choice the configuration file cannot take is a warning, never a failed
// print: the dialog's answer stands, nothing is remembered, and the log says
// why the next dialog will not open on it.
TEST_F(PrintDialogQueueTest, AChoiceThatCannotBeRememberedIsAWarningNotAFailedPrint) {
    // A folder where the file would be: not even the superuser can write it.
    const QString config = dir.filePath(QStringLiteral("blocked/vorna.ini"));
    ASSERT_TRUE(QDir().mkpath(config));
    qputenv("VORNA_CONFIG", config.toUtf8());
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&,
                                                                const QString& message) {
        if (type == QtWarningMsg)
            warnings << message;
    });
    ScriptedDialogs scripted;
    ScopedDialogs scope(scripted);
    ScriptedDialogs::PrintAnswer pick;
    pick.printerName = QStringLiteral("RAWQ");
    scripted.expectPrint(pick);
    TPrintDialog dialog;
    const bool printed = dialog.Execute();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(printed);
    EXPECT_EQ(dialog.Printer().printerName(), QStringLiteral("RAWQ"));
    EXPECT_TRUE(LastChosenPrinter().isEmpty());
    const QStringList about = warnings.filter(QStringLiteral("will not be offered next time"));
    ASSERT_EQ(about.size(), 1) << warnings.join(u'\n').toStdString();
    EXPECT_TRUE(about.first().contains(config)) << about.first().toStdString();
}

// Two pages of a form, so the order of the copies shows.
TTextDocument twoPageJob(TRDprint& printer) {
    printer.StartJob();
    printer.PutText(1, 1, QStringLiteral("Folha um"));
    printer.NextPage();
    printer.PutText(1, 1, QStringLiteral("Folha dois"));
    printer.EndJob();
    return printer.document();
}

QByteArray streamOf(const TTextDocument& doc, const QList<int>& pages) {
    TTextDocument d = doc;
    d.pages.clear();
    for (int page : pages)
        d.pages.append(doc.pages.at(page));
    return encodeEscP(d);
}

// The dot-matrix printer gets the copies the user asked for: the spooler's
// copies attribute repeats the whole stream (collated), and uncollated
// copies feed each page n times. One copy is the stream once.
TEST_F(PrintDialogQueueTest, TextPrinterCopiesReachTheRawQueue) {
    TRDprint printer;
    printer.setOutput({TTextOutput::Kind::Printer, {}, QStringLiteral("RAWQ")});
    const struct {
        const char* name;
        int copies;
        bool collate;
        QList<int> pages;  // the pages the printer must feed, in order
    } cases[] = {
        {"one copy", 1, true, {0, 1}},
        {"two collated", 2, true, {0, 1, 0, 1}},
        {"two uncollated", 2, false, {0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        printer.setCopies(c.copies, c.collate);
        const TTextDocument doc = twoPageJob(printer);
        const std::optional<QByteArray> received = cups->rawPort().nextJob(90000);
        ASSERT_TRUE(received.has_value()) << cups->spooler().errorLog().toStdString();
        // A repeated stream resets the printer at each copy; a stream of
        // repeated pages once.
        const QByteArray once = encodeEscP(doc);
        const QByteArray expected = c.collate ? once.repeated(c.copies) : streamOf(doc, c.pages);
        EXPECT_EQ(received->size(), expected.size());
        EXPECT_TRUE(*received == expected);
        EXPECT_EQ(received->count("Folha um"), c.copies);
        EXPECT_EQ(received->count("Folha dois"), c.copies);
    }
}

// The preview's print asks where: the dialog opens on the queue chosen last
// (not the printer's own queue), and the pages go to the queue picked there,
// in the copies asked for; the window tells the job's number.
TEST_F(PrintDialogQueueTest, PreviewPrintGoesWhereTheDialogPoints) {
    ASSERT_TRUE(RememberChosenPrinter(QStringLiteral("GFXQ")));
    ScriptedDialogs scripted;
    ScopedDialogs scope(scripted);
    ScriptedDialogs::PrintAnswer pick;
    pick.printerName = QStringLiteral("RAWQ");
    pick.copies = 2;
    scripted.expectPrint(pick);
    ScriptedDialogs::PrintAnswer cancel;
    cancel.accepted = false;
    scripted.expectPrint(cancel);

    ModalScript modal;
    QStringList status;
    modal.expect([&](QWidget* w) {
        auto* print = w->findChild<QPushButton*>(QStringLiteral("btnImprimir"));
        auto* line = w->findChild<QLabel*>(QStringLiteral("lblStatus"));
        if (!print || !line) {
            ADD_FAILURE() << "the preview has no print button or status line";
        } else {
            print->click();
            status << line->text();
            print->click();  // cancelled this time
            status << line->text();
        }
        qobject_cast<QDialog*>(w)->accept();
    });
    TRDprint printer;
    printer.setOutput({TTextOutput::Kind::Printer, {}, QStringLiteral("GFXQ")});
    printer.OpcoesPreview().Preview = true;
    const TTextDocument doc = twoPageJob(printer);

    ASSERT_EQ(scripted.calls().size(), 2);
    EXPECT_EQ(scripted.calls().at(0).printerName, QStringLiteral("GFXQ"));
    EXPECT_EQ(scripted.calls().at(0).printRequest.maxPage, 2);
    EXPECT_EQ(LastChosenPrinter(), QStringLiteral("RAWQ"));
    const std::optional<QByteArray> received = cups->rawPort().nextJob(90000);
    ASSERT_TRUE(received.has_value()) << cups->spooler().errorLog().toStdString();
    EXPECT_TRUE(*received == encodeEscP(doc).repeated(2));
    EXPECT_EQ(cups->pdfPort().waitingJobs(), 0);
    ASSERT_EQ(status.size(), 2);
    EXPECT_TRUE(status.at(0).contains(QRegularExpression(QStringLiteral("RAWQ-\\d+")))) << status.at(0).toStdString();
    EXPECT_EQ(status.at(1), QStringLiteral("Impressão cancelada."));
    EXPECT_EQ(modal.pendingAnswers(), 0);
}

// The job carries its name into the queue's list; a job the spooler holds
// is told as held, not as printed, and stays in the queue for the user.
TEST_F(PrintDialogQueueTest, AHeldJobIsListedByItsNameAndToldAsHeld) {
    ASSERT_EQ(cups->spooler().addRawQueue(QStringLiteral("HOLDQ"), cups->rawPort().port()), QString());
    ASSERT_EQ(cups->spooler().tool(QStringLiteral("lpadmin"),
                                   {QStringLiteral("-p"), QStringLiteral("HOLDQ"), QStringLiteral("-o"),
                                    QStringLiteral("job-hold-until-default=indefinite")}),
              0);
    TRDprint printer;
    printer.setOutput({TTextOutput::Kind::Printer, {}, QStringLiteral("HOLDQ")});
    printer.setJobName(QStringLiteral("Espelho quemora: notas 1001, 1002"));
    PrintJobRecorder sent;
    twoPageJob(printer);
    ASSERT_EQ(sent.jobs().size(), 1);
    const PrintJob job = sent.jobs().first();
    EXPECT_EQ(job.name(), QStringLiteral("HOLDQ-%1").arg(job.id));

    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "HOLDQ", 0, CUPS_WHICHJOBS_ACTIVE);
    QStringList titles;
    for (int i = 0; i < count; ++i)
        if (jobs[i].id == job.id)
            titles << QString::fromUtf8(jobs[i].title);
    cupsFreeJobs(count, jobs);
    EXPECT_EQ(titles, QStringList{QStringLiteral("Espelho quemora: notas 1001, 1002")});

    const PrintJobOutcome outcome = WatchPrintJob(job, 30000);
    EXPECT_EQ(outcome.state, PrintJobOutcome::State::Held) << outcome.reason.toStdString();
    EXPECT_TRUE(outcome.reason.contains(QStringLiteral("holds it until it is released"))) << outcome.reason.toStdString();
    EXPECT_FALSE(outcome.queueStopped);

    // The preview's print says so as well, in its status line.
    ScriptedDialogs scripted;
    ScopedDialogs scope(scripted);
    ScriptedDialogs::PrintAnswer pick;
    pick.printerName = QStringLiteral("HOLDQ");
    scripted.expectPrint(pick);
    ModalScript modal;
    QString status;
    modal.expect([&](QWidget* w) {
        if (auto* print = w->findChild<QPushButton*>(QStringLiteral("btnImprimir")))
            print->click();
        if (auto* line = w->findChild<QLabel*>(QStringLiteral("lblStatus")))
            status = line->text();
        qobject_cast<QDialog*>(w)->accept();
    });
    printer.OpcoesPreview().Preview = true;
    twoPageJob(printer);
    EXPECT_TRUE(status.contains(QRegularExpression(QStringLiteral("^Trabalho HOLDQ-\\d+ retido na fila"))))
        << status.toStdString();

    EXPECT_EQ(cups->spooler().tool(QStringLiteral("cancel"), {QStringLiteral("-a"), QStringLiteral("HOLDQ")}), 0);
    EXPECT_EQ(cups->spooler().tool(QStringLiteral("lpadmin"), {QStringLiteral("-x"), QStringLiteral("HOLDQ")}), 0);
    EXPECT_EQ(cups->rawPort().waitingJobs(), 0);
}

} // namespace
} // namespace vorna
