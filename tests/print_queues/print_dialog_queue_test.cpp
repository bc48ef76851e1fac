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
#include <QPrintDialog>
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

} // namespace
} // namespace vorna
