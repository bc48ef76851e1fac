#include "errors/erro.h"
#include "library/library.h"
#include "platform/app/application.h"
#include "platform/app/dispatch.h"
#include "platform/app/modal_script.h"
#include "platform/app/scripted_dialogs.h"
#include "platform/db/database_error.h"
#include "platform/db/query.h"
#include "tests/support/demo_fixture.h"

#include <QAction>
#include <QDir>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace vorna;

namespace {

class TranslatorTest : public testing::Test {
protected:
    TranslatorTest() : conn(demo.folder()) {
        library::Load();
        library::DBSync(conn.handle());
        dialogs.setOnUnexpected([](const QString& d) { ADD_FAILURE() << d.toStdString(); });
        modalScript = std::make_unique<ModalScript>();  // needs the application the library made
        modalScript->setOnUnexpected([](QWidget* w) { ADD_FAILURE() << "unexpected window " << w->objectName().toStdString(); });
    }
    ~TranslatorTest() override {
        modalScript.reset();
        library::LibExit();
        library::Unload();
    }

    // An error raised inside a button's handler of some window.
    void raiseFromButton(std::function<void()> handler) {
        QPushButton button;
        connectHandler(&button, &QPushButton::clicked, &button, std::move(handler));
        button.click();
    }

    int countInconsistencies() {
        TQuery q;
        q.setDatabaseName(QStringLiteral("Data_Base"));
        q.SQL().Add(QStringLiteral("select count(*) N from vorna_fis.inconsistencia_contabilizacao"));
        q.Open();
        return static_cast<int>(q.FieldByName(QStringLiteral("N")).AsInteger());
    }

    void saveShot(QWidget* w, const char* name) {
        const QString dir = qEnvironmentVariable("VORNA_TEST_OUTPUT");
        if (!dir.isEmpty() && QDir().mkpath(dir))
            w->grab().save(dir + QLatin1Char('/') + QLatin1String(name));
    }

    test::DemoDatabase demo;
    test::DemoConnection conn;
    ScriptedDialogs dialogs;
    ScopedDialogs scope{dialogs};
    std::unique_ptr<ModalScript> modalScript;
};

} // namespace

TEST_F(TranslatorTest, ShowsTheDatabaseWordingAndKeepsTheRawText) {
    QString shown;
    modalScript->expect([&](QWidget* w) {
        EXPECT_EQ(w, F_Erro);
        shown = F_Erro->Memo1->toPlainText();
        saveShot(w, "f_erro.png");
        // Enter closes the window.
        QTest::keyClick(w, Qt::Key_Return);
        if (w->isVisible()) {
            ADD_FAILURE() << "Enter did not close the window";
            static_cast<QDialog*>(w)->reject();
        }
    });
    test::TraceRecorder trace;
    raiseFromButton([] { throw EDatabaseError(QStringLiteral("no such table: vorna_ven.nada")); });
    EXPECT_EQ(modalScript->shown(), 1);
    EXPECT_FALSE(F_Erro->isVisible());
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_NE(shown, QStringLiteral("no such table: vorna_ven.nada"));
    EXPECT_EQ(F_Erro->sMensagemTecnica, QStringLiteral("no such table: vorna_ven.nada"));
    ASSERT_EQ(trace.events.size(), 1u);
    EXPECT_EQ(trace.events[0].sql, QStringLiteral("select vorna.pkg_erro.mensagem_erro(:1) mensagem from dual"));
    EXPECT_EQ(trace.events[0].params[0].value.toString(), QStringLiteral("no such table: vorna_ven.nada"));
}

TEST_F(TranslatorTest, CopiesTheTechnicalInformation) {
    F_Erro->Memo1->setPlainText(QStringLiteral("Mensagem ao usuário"));
    F_Erro->sMensagemTecnica = QStringLiteral("ORA-00942: table or view does not exist");
    F_Erro->CopiarInformacoes->trigger();
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("****** Mensagem Exibida ******\r\n"
                                                      "Mensagem ao usuário\r\n"
                                                      "\r\n"
                                                      "\r\n"
                                                      "****** Mensagem Técnica ******\r\n"
                                                      "ORA-00942: table or view does not exist\r\n"));
}

TEST_F(TranslatorTest, AccountingErrorsShowTheInconsistenciesInstead) {
    int shown = 0;
    int recorded = 0;
    F_Erro->ShowInconsistencies = [&] {
        ++shown;
        recorded = countInconsistencies();
    };
    test::TraceRecorder trace;
    raiseFromButton([] {
        TQuery q;
        q.setDatabaseName(QStringLiteral("Data_Base"));
        q.SQL().Add(QStringLiteral("BEGIN VORNA_FIS.PKG_CTB_ONLINE.CONTABILIZA_NOTA_SAIDA(1); END;"));
        q.ExecSQL();
    });
    EXPECT_EQ(shown, 1);
    EXPECT_GT(recorded, 0);
    EXPECT_EQ(countInconsistencies(), 0);
    for (const QString& s : trace.statements())
        EXPECT_FALSE(s.contains(QStringLiteral("mensagem_erro"))) << s.toStdString();
    EXPECT_TRUE(F_Erro->sMensagemTecnica.isEmpty());
}

TEST_F(TranslatorTest, MarkerInSmallLettersIsAnOrdinaryError) {
    modalScript->expect([](QWidget* w) {
        QTest::keyClick(w, Qt::Key_Enter);
        if (w->isVisible()) {
            ADD_FAILURE() << "Enter did not close the window";
            static_cast<QDialog*>(w)->reject();
        }
    });
    raiseFromButton([] { throw Exception(QStringLiteral("ORA-20100: ctb_online falhou")); });
    EXPECT_EQ(modalScript->shown(), 1);
    EXPECT_EQ(F_Erro->sMensagemTecnica, QStringLiteral("ORA-20100: ctb_online falhou"));
}

TEST_F(TranslatorTest, SilentAbortShowsNothing) {
    raiseFromButton([] { Abort(); });
    EXPECT_EQ(modalScript->shown(), 0);
    EXPECT_TRUE(dialogs.calls().isEmpty());
}
