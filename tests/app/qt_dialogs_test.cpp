/*
 * Tests the Qt-backed dialogs by showing real message boxes, file dialogs and print dialogs
 * modally and answering them from inside their own event loops through a ModalScript. Before each
 * dialog call, a test queues a handler with modal.expect. The handler receives the window that was
 * shown, checks its text, title or options, then clicks, accepts, rejects or closes it. Only then
 * does the call under test return its answer. Handlers are used in the order they were queued. The
 * last two tests cover a modal window with no handler: with an unexpected-window callback set, it
 * is reported and closed; without one, the process dies with a message.
 */
#include "platform/app/application.h"
#include "platform/app/modal_script.h"
#include "platform/app/qt_dialogs.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vorna {
namespace {

// The real Qt dialogs, shown modally on the offscreen screen and answered
// from inside their own event loops.
class QtDialogsTest : public ::testing::Test {
protected:
    // Members are constructed in declaration order, so the application exists before the script
    // and the dialogs are created, and is destroyed after them.
    TApplication app;
    ModalScript modal;
    TQtDialogs dialogs;
};

// ASSERT_NE inside this void helper returns only from the helper. The test goes on, but the
// failure is still recorded.
void click(QWidget* window, QMessageBox::StandardButton which)
{
    auto* box = qobject_cast<QMessageBox*>(window);
    ASSERT_NE(box, nullptr);
    box->button(which)->click();
}

TEST_F(QtDialogsTest, MessageBoxesAnswerTheButtonChosenOrTheEscapeAnswer)
{
    struct Case {
        const char* name;
        Buttons offered;
        std::function<void(QWidget*)> user;
        Button expected;
    };
    // Closing a box gives its escape answer: No for Yes/No, Cancel for Ok/Cancel, and Ok when Ok
    // is the only button.
    const Case cases[] = {
        {"Yes of Yes/No", Button::Yes | Button::No,
         [](QWidget* w) { click(w, QMessageBox::Yes); }, Button::Yes},
        {"No of Yes/No", Button::Yes | Button::No, [](QWidget* w) { click(w, QMessageBox::No); },
         Button::No},
        {"closed Yes/No", Button::Yes | Button::No, [](QWidget* w) { w->close(); }, Button::No},
        {"closed Ok/Cancel", Button::Ok | Button::Cancel, [](QWidget* w) { w->close(); },
         Button::Cancel},
        {"closed Ok", Button::Ok, [](QWidget* w) { w->close(); }, Button::Ok},
    };
    for (const Case& c : cases) {
        QString seenText, seenTitle;
        // The handler captures by reference because it runs inside the message call below, within
        // this same iteration.
        modal.expect([&](QWidget* w) {
            seenText = qobject_cast<QMessageBox*>(w)->text();
            seenTitle = w->windowTitle();
            c.user(w);
        });
        const Button answer = dialogs.message(QStringLiteral("Deseja sobrescrever o arquivo?"),
                                              MessageKind::Warning, c.offered,
                                              QStringLiteral(".:: Advertência ::."));
        EXPECT_EQ(answer, c.expected) << c.name;
        EXPECT_EQ(seenText, "Deseja sobrescrever o arquivo?") << c.name;
        EXPECT_EQ(seenTitle, ".:: Advertência ::.") << c.name;
    }
    // All five queued handlers were used, one per case.
    EXPECT_EQ(modal.pendingAnswers(), 0);
}

TEST_F(QtDialogsTest, SaveFileDialogReturnsThePathChosenOrNothing)
{
    QTemporaryDir dir;
    const QString chosen = QDir(dir.path()).filePath("precos.xlsx");
    modal.expect([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        dialog->selectFile(chosen);
        static_cast<QDialog*>(dialog)->accept();  // as the Save button does
    });
    // The second handler is queued now and is used only by the second saveFileName call, which
    // gets an empty result because the dialog was rejected.
    modal.expect([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    const SaveFileRequest request{QStringLiteral("Exportar"), dir.path(),
                                  QStringLiteral("Report.xlsx"),
                                  QStringLiteral("Planilha (*.xlsx)"), QStringLiteral("xlsx"),
                                  true};
    EXPECT_EQ(dialogs.saveFileName(request), chosen);
    EXPECT_TRUE(dialogs.saveFileName(request).isEmpty());
}

TEST_F(QtDialogsTest, PrintDialogOffersThePageRangeAndTellsAcceptedFromCancelled)
{
    QPrinter printer;
    modal.expect([](QWidget* w) {
        auto* dialog = qobject_cast<QPrintDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(w->windowTitle(), "Imprimir");
        // The request's true flag and its 1 and 12 show up as the page-range option and the
        // dialog's minimum and maximum page.
        EXPECT_TRUE(dialog->testOption(QAbstractPrintDialog::PrintPageRange));
        EXPECT_EQ(dialog->minPage(), 1);
        EXPECT_EQ(dialog->maxPage(), 12);
        dialog->reject();
    });
    EXPECT_FALSE(dialogs.print(printer, PrintRequest{QStringLiteral("Imprimir"), true, 1, 12}));
    modal.expect([](QWidget* w) { qobject_cast<QDialog*>(w)->accept(); });
    // A default PrintRequest is accepted too; the result reflects only whether the dialog was
    // accepted.
    EXPECT_TRUE(dialogs.print(printer, PrintRequest{}));
}

TEST_F(QtDialogsTest, AModalWindowNobodyAnsweredIsReportedAndClosed)
{
    QStringList unexpected;
    modal.setOnUnexpected([&](QWidget* w) { unexpected.append(w->windowTitle()); });
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Mensagem"));
    // The callback records the title and the window is closed, so exec returns Rejected instead of
    // blocking.
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(unexpected, QStringList{"Mensagem"});
    EXPECT_EQ(modal.shown(), 1);
}

TEST(ModalScriptDefault, AModalWindowNobodyExpectedEndsTheTestLoudly)
{
    // ASSERT_DEATH runs the statement in a child process, so the application and script are built
    // inside it. The expected text names both the class and the window title.
    ASSERT_DEATH(
        {
            TApplication app;
            ModalScript modal;
            QDialog dialog;
            dialog.setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
            dialog.exec();
        },
        "unexpected modal window QDialog \"Inconsistências Contábeis\"");
}

} // namespace
} // namespace vorna
