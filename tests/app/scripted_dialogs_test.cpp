/*
 * Tests ScriptedDialogs, an IDialogs implementation that answers from queued expectations and
 * records every call it receives. ScopedDialogs installs it as what Dialogs() returns while the
 * scope lives; the last test shows that nested scopes restore the previous implementation in
 * reverse order. A call whose queued answer is missing, of another type, or not offered by the box
 * goes to the setOnUnexpected callback and is answered as if the dialog had been closed. Without a
 * callback, such a call ends the process with a message naming it.
 */
#include "platform/app/application.h"
#include "platform/app/scripted_dialogs.h"

#include <QPrinter>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace vorna {
namespace {

class ScriptedDialogsTest : public ::testing::Test {
protected:
    ScriptedDialogsTest()
    {
        // Collecting the reports instead of dying lets each test count them and carry on.
        dialogs.setOnUnexpected([this](const QString& d) { unexpected.append(d); });
    }

    TApplication app;  // printers need a Qt application
    ScriptedDialogs dialogs;
    // Declared after dialogs, so it installs the object after it is built and uninstalls it before
    // it is destroyed.
    ScopedDialogs scoped{dialogs};
    QStringList unexpected;
};

TEST_F(ScriptedDialogsTest, AnswersInOrderAndRecordsEveryCall)
{
    // Queued answers are used in call order: the message, then the save dialog, then the
    // spreadsheet prompt. setClipboardText needs no answer, yet it is still recorded.
    dialogs.expectMessage(Button::Yes);
    dialogs.expectSaveFile(QStringLiteral("/tmp/relatorio.xlsx"));
    dialogs.expectOpenInSpreadsheet(false);

    IDialogs& d = Dialogs();
    EXPECT_EQ(d.message(QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?"),
                        MessageKind::Confirmation, Button::Yes | Button::No,
                        QStringLiteral(".:: Processo Concluído ::.")),
              Button::Yes);
    EXPECT_EQ(d.saveFileName(SaveFileRequest{QStringLiteral("Salvar"), QStringLiteral("/tmp"),
                                             QStringLiteral("Report.xlsx"),
                                             QStringLiteral("Planilha (*.xlsx)"),
                                             QStringLiteral("xlsx"), true}),
              "/tmp/relatorio.xlsx");
    d.setClipboardText(QStringLiteral("****** Mensagem Exibida ******\r\n"));
    EXPECT_FALSE(d.openInSpreadsheet(QStringLiteral("/tmp/relatorio.xlsx")));

    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join('\n').toStdString();
    EXPECT_EQ(dialogs.pendingAnswers(), 0);
    const auto& calls = dialogs.calls();
    // Four calls: the clipboard call counts even though nothing was queued for it.
    ASSERT_EQ(calls.size(), 4);
    EXPECT_EQ(calls[0].type, ScriptedDialogs::Type::Message);
    EXPECT_EQ(calls[0].text, "Exportação concluída! \r\nDeseja visualizar a planilha?");
    EXPECT_EQ(calls[0].caption, ".:: Processo Concluído ::.");
    EXPECT_EQ(calls[0].kind, MessageKind::Confirmation);
    EXPECT_EQ(calls[0].buttons, Button::Yes | Button::No);
    // The save call keeps the whole request it was given, such as the suggested file name.
    EXPECT_EQ(calls[1].saveFile.fileName, "Report.xlsx");
    EXPECT_EQ(calls[2].type, ScriptedDialogs::Type::Clipboard);
    EXPECT_EQ(calls[2].text, "****** Mensagem Exibida ******\r\n");
    EXPECT_EQ(calls[3].type, ScriptedDialogs::Type::OpenInSpreadsheet);
    EXPECT_EQ(calls[3].text, "/tmp/relatorio.xlsx");
}

// A message given only text and kind, with no caption, records the caption that belongs to its
// kind; for example, Error is recorded as "Erro".
TEST_F(ScriptedDialogsTest, ABoxWithoutCaptionGetsTheCaptionOfItsKind)
{
    const std::pair<MessageKind, const char*> cases[] = {
        {MessageKind::Information, "Informação"},
        {MessageKind::Warning, "Aviso"},
        {MessageKind::Error, "Erro"},
        {MessageKind::Confirmation, "Confirmação"},
    };
    for (const auto& [kind, caption] : cases) {
        dialogs.expectMessage(Button::Ok);
        Dialogs().message(QStringLiteral("texto"), kind);
        EXPECT_EQ(dialogs.calls().back().caption, QString::fromUtf8(caption));
    }
}

TEST_F(ScriptedDialogsTest, ADialogNobodyExpectedIsReportedAndAnsweredAsClosed)
{
    struct Case {
        const char* name;
        std::function<void()> queue;
        std::function<bool()> callAnswersAsClosed;
    };
    // Declared before the cases because the print case captures it by reference.
    QPrinter printer;
    // Each call must return its closed answer: No for Yes/No, Cancel for Ok/Cancel, Ok for an
    // Ok-only box even when Yes was queued, false for print and for the spreadsheet prompt, and an
    // empty path for save when a message answer was queued instead.
    const Case cases[] = {
        {"message, nothing queued", [] {},
         [] {
             return Dialogs().message(QStringLiteral("Deseja sobrescrever?"), MessageKind::Warning,
                                      Button::Yes | Button::No) == Button::No;
         }},
        {"message, a save dialog queued", [this] { dialogs.expectSaveFile(QStringLiteral("x")); },
         [] {
             return Dialogs().message(QStringLiteral("ok?"), MessageKind::Confirmation,
                                      Button::Ok | Button::Cancel) == Button::Cancel;
         }},
        {"answer the box does not offer", [this] { dialogs.expectMessage(Button::Yes); },
         [] { return Dialogs().message(QStringLiteral("só OK"), MessageKind::Information) ==
                     Button::Ok; }},
        {"print, nothing queued", [] {}, [&] { return !Dialogs().print(printer, {}); }},
        {"save file, a message queued", [this] { dialogs.expectMessage(Button::Ok); },
         [] { return Dialogs().saveFileName({}).isEmpty(); }},
        {"open in spreadsheet, nothing queued", [] {},
         [] { return !Dialogs().openInSpreadsheet(QStringLiteral("/tmp/a.xlsx")); }},
    };
    for (const Case& c : cases) {
        // Resetting before each case keeps anything an earlier case queued from carrying into the
        // next.
        dialogs.clear();
        unexpected.clear();
        c.queue();
        EXPECT_TRUE(c.callAnswersAsClosed()) << c.name;
        // Exactly one report per case: the mismatch is reported once, not once per queued item.
        EXPECT_EQ(unexpected.size(), 1) << c.name;
    }
}

TEST_F(ScriptedDialogsTest, ThePrintAnswerIsWrittenIntoThePrinter)
{
    QPrinter printer;
    // The first answer accepts pages 2 to 3 with 2 copies, writing to a .pdf file. The second
    // rejects the dialog, so the second print returns false.
    dialogs.expectPrint({true, 2, 3, 2, QStringLiteral("/tmp/saida.pdf")});
    dialogs.expectPrint({false, 0, 0, 1, {}});
    ASSERT_TRUE(Dialogs().print(printer, PrintRequest{QStringLiteral("Imprimir"), true, 1, 5}));
    // The accepted answer is applied to the printer: range, copies, and a PDF output format
    // alongside the file name.
    EXPECT_EQ(printer.printRange(), QPrinter::PageRange);
    EXPECT_EQ(printer.fromPage(), 2);
    EXPECT_EQ(printer.toPage(), 3);
    EXPECT_EQ(printer.copyCount(), 2);
    EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(printer.outputFileName(), "/tmp/saida.pdf");
    EXPECT_FALSE(Dialogs().print(printer, {}));
    // The recorded request keeps the caller's maximum page of 5, not the range the answer chose.
    EXPECT_EQ(dialogs.calls()[0].printRequest.maxPage, 5);
    EXPECT_TRUE(unexpected.isEmpty());
}

TEST(ScriptedDialogsDefault, AnUnexpectedDialogEndsTheTestLoudly)
{
    // The default with no callback dies. The regex allows any text between the prefix and the
    // message text.
    ASSERT_DEATH(
        {
            ScriptedDialogs dialogs;
            dialogs.message(QStringLiteral("Relatório exportado com sucesso"),
                            MessageKind::Information);
        },
        "unexpected message box.*Relatório exportado com sucesso");
}

// Each ScopedDialogs puts back on destruction whatever Dialogs() returned when it was built, so
// inner, then outer, then the real one reappear.
TEST(ScriptedDialogsScope, RestoresTheFormerImplementation)
{
    IDialogs& real = Dialogs();
    ScriptedDialogs outer;
    {
        ScopedDialogs a(outer);
        ScriptedDialogs inner;
        {
            ScopedDialogs b(inner);
            EXPECT_EQ(&Dialogs(), &inner);
        }
        EXPECT_EQ(&Dialogs(), &outer);
    }
    EXPECT_EQ(&Dialogs(), &real);
}

} // namespace
} // namespace vorna
