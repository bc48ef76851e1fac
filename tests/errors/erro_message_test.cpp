// The error window's text as the user sees and copies it, for wordings the
// database returns with line breaks at their end.

#include "errors/erro.h"
#include "library/library.h"
#include "platform/app/dispatch.h"
#include "platform/app/modal_script.h"
#include "platform/app/scripted_dialogs.h"
#include "platform/db/database_error.h"
#include "tests/support/demo_fixture.h"

#include <QAction>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace vorna;

namespace {

class ErrorWordingTest : public testing::Test {
protected:
    // demo is declared before conn, so the database folder exists when conn is built from it; the
    // library is loaded and synced to that connection before any window is used.
    ErrorWordingTest() : conn(demo.folder()) {
        library::Load();
        library::DBSync(conn.handle());
        // Any dialog or modal window the test did not script fails the test instead of waiting for
        // input.
        dialogs.setOnUnexpected([](const QString& d) { ADD_FAILURE() << d.toStdString(); });
        modalScript = std::make_unique<ModalScript>();
        modalScript->setOnUnexpected(
            [](QWidget* w) { ADD_FAILURE() << "unexpected window " << w->objectName().toStdString(); });
    }
    ~ErrorWordingTest() override {
        // The modal script is dropped before the library exits and unloads, the reverse of the
        // order in which they were set up.
        modalScript.reset();
        library::LibExit();
        library::Unload();
    }

    // The database words the error ORA-20998 as `wording`.
    void wordAs(const QString& wording) {
        // Deleting sequence -1 first leaves only the latest wording for ORA-20998, however often
        // this is called.
        conn.handle()->execute(QStringLiteral("delete from vorna.mensagem_erro where sequencia = -1"), {});
        conn.handle()->execute(QStringLiteral("insert into vorna.mensagem_erro (sequencia, codigo_erro, mensagem) "
                                              "values (-1, 'ORA-20998', :m)"),
                               {TBoundParam{"m", TFieldType::ftString, wording}});
    }

    test::DemoDatabase demo;
    test::DemoConnection conn;
    ScriptedDialogs dialogs;
    ScopedDialogs scope{dialogs};
    std::unique_ptr<ModalScript> modalScript;
};

} // namespace

TEST_F(ErrorWordingTest, TrailingLineBreaksOfTheWordingAreDropped) {
    const struct {
        const char* wording;
        const char* shown;
    } cases[] = {
        {"Registro em uso.\n", "Registro em uso."},
        {"Registro em uso.\r\n", "Registro em uso."},
        {"Registro em uso.\r", "Registro em uso."},
        {"Registro em uso.\r\n\r\n\n", "Registro em uso."},
        {"Registro em uso.\r\nTente de novo.\r\n", "Registro em uso.\nTente de novo."},
        {"Registro em uso.\n\nTente de novo.", "Registro em uso.\n\nTente de novo."},
        {"Registro em uso.", "Registro em uso."},
        {"Registro em uso.  \n", "Registro em uso.  "},
    };
    const QString raw = QStringLiteral("ORA-20998: registro bloqueado por outra sessão");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wording);
        wordAs(QString::fromUtf8(c.wording));
        QString shown;
        int lines = 0;
        QString copied;
        modalScript->expect([&](QWidget* w) {
            shown = F_Erro->Memo1->toPlainText();
            lines = F_Erro->Memo1->document()->blockCount();
            // Counting dialog calls before the copy means copied is set only if the copy added a
            // call; otherwise it stays empty and the last check fails.
            const qsizetype before = dialogs.calls().size();
            F_Erro->CopiarInformacoes->trigger();
            if (dialogs.calls().size() > before)
                copied = dialogs.calls().last().text;
            // Accepting closes the error window, so the click below can return.
            static_cast<QDialog*>(w)->accept();
        });
        QPushButton button;
        // The click runs the handler at once; its exception is expected to bring up the error
        // window, which the scripted callback reads and closes before click returns.
        connectHandler(&button, &QPushButton::clicked, &button, [&] { throw EDatabaseError(raw); });
        button.click();

        const QString expected = QString::fromUtf8(c.shown);
        EXPECT_EQ(shown.toStdString(), expected.toStdString());
        // One text block per line: the case with two inner line breaks expects 3 blocks, so only
        // the trailing breaks are removed.
        EXPECT_EQ(lines, expected.count(QLatin1Char('\n')) + 1);
        QString memoLines;
        // In the copied text every shown line ends with CRLF; the two-line case, for example,
        // gives "Registro em uso.\r\nTente de novo.\r\n".
        for (const QString& line : expected.split(QLatin1Char('\n')))
            memoLines += line + QStringLiteral("\r\n");
        EXPECT_EQ(copied.toStdString(), (QStringLiteral("****** Mensagem Exibida ******\r\n") + memoLines +
                                         QStringLiteral("\r\n\r\n****** Mensagem Técnica ******\r\n") + raw +
                                         QStringLiteral("\r\n"))
                                            .toStdString());
    }
}
