/*
 * Drives the multiple-price-tables filter window on the demo database through scripted modal
 * handling. Each test first queues steps with answer(), then calls
 * library::ExFRTabelaPrecoMultiplas. With true the window runs modally, and the queued steps act
 * on it once it is active; nested answer() calls queue the lookup or preview window that a step
 * opens. Keystrokes go to whichever widget holds the focus. Table numbers are seeded into the
 * cache file with save() before opening and read back with ReadFiltrosVen119 after closing, while
 * ScriptedDialogs records the message and print dialogs that come up.
 */
#include "data/data_module_library.h"
#include "data/data_services.h"
#include "forms/num_edit.h"
#include "forms/preview.h"
#include "library/library.h"
#include "lookup/pesquisa_global5.h"
#include "platform/app/application.h"
#include "platform/app/modal_script.h"
#include "platform/app/scripted_dialogs.h"
#include "platform/db/query.h"
#include "platform/report/report.h"
#include "reports/price_tables/filtros_ven119.h"
#include "reports/price_tables/rtabela_preco_multiplas.h"
#include "tests/support/demo_fixture.h"
#include "tests/support/snapshot.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vorna;

namespace {

// Sends one key press and release to the focused widget. ASSERT_NE inside a void helper only
// leaves the helper, so the calling test goes on after the failure is marked.
void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr) << "no widget has the focus";
    QTest::keyClick(focused, k, mods);
}
// Sends each character to the focused widget as one key event, with the upper-case code as the key
// and the character itself as the text: "atacado" arrives as Key_A with text "a", then Key_T with
// text "t", and so on.
void type(const QString& text) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr) << "no widget has the focus";
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, focused, static_cast<Qt::Key>(c.toUpper().unicode()), QString(c),
                            Qt::NoModifier);
}

// The library loaded on a fresh demo database and attached to it, the
// temporary folder a private one, the clocks in step.
class PriceWindowTest : public testing::Test {
protected:
    // Members are built in declaration order, so demo exists before conn takes its folder. The
    // environment is set before library::Load so that loading already sees the private folders,
    // and the company is set only after DBSync has attached the connection.
    PriceWindowTest() : conn(demo.folder()) {
        qputenv("VORNA_ROLE_PASSWORD", test::DemoDatabase::rolePassword().toUtf8());
        qputenv("TMPDIR", temp.path().toUtf8());
        qputenv("XDG_CACHE_HOME", temp.filePath(QStringLiteral("cache")).toUtf8());
        library::Load();
        library::DBSync(conn.handle());
        DataModule_Library->SetEmpresa(1);
        modal = std::make_unique<ModalScript>();  // needs the application the library made
        // Any window or dialog that no step expects becomes a test failure carrying its object
        // name or text.
        modal->setOnUnexpected([](QWidget* w) { ADD_FAILURE() << "unexpected window " << w->objectName().toStdString(); });
        dialogs.setOnUnexpected([](const QString& d) { ADD_FAILURE() << "unexpected dialog: " << d.toStdString(); });
    }
    // Undoes the constructor in reverse. The modal script goes first, while the library it needs
    // is still loaded; then the library is shut down and unloaded, the clock override is cleared
    // and the folder variables are removed.
    ~PriceWindowTest() override {
        modal.reset();
        library::LibExit();
        library::Unload();
        library::SetLocalClock({});
        qunsetenv("TMPDIR");
        qunsetenv("XDG_CACHE_HOME");
    }

    // Answers the next modal window once it is the active one.
    void answer(std::function<void(QWidget*)> steps) {
        // The window is activated and pending events are handled before the steps run, so
        // QApplication::focusWidget() already points inside it when key() or type() are called.
        // The steps are moved into the lambda, so each answer() call owns its own copy.
        modal->expect([steps = std::move(steps)](QWidget* w) {
            w->activateWindow();
            QApplication::setActiveWindow(w);
            QApplication::processEvents();
            steps(w);
        });
    }
    // The user's own cache folder keeps the tables.
    QString savedFile() const { return temp.filePath(QStringLiteral("cache/vorna/FILTROS_VEN119.ini")); }
    // Writes the given bytes as the saved tables, creating the cache folders first. Tests pass
    // CRLF lines with and without a section header and with keys in either case; the first test
    // shows that lower-case "tabela1=2" still fills the first table.
    void save(const QByteArray& text) {
        QDir().mkpath(QFileInfo(savedFile()).absolutePath());
        QFile f(savedFile());
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }

    // Declaration order matters: conn is built from demo's folder, scope takes a reference to
    // dialogs, and modal is created in the constructor body and reset first in the destructor.
    test::DemoDatabase demo;
    test::DemoConnection conn;
    QTemporaryDir temp;
    ScriptedDialogs dialogs;
    ScopedDialogs scope{dialogs};
    std::unique_ptr<ModalScript> modal;
};

// Dereferences the window's global pointer, so it can only be used while the window exists, as it
// does inside the answer() steps.
TF_RTabelaPrecoMultiplas& window() { return *F_RTabelaPrecoMultiplas; }

} // namespace

// Saved tabela1=2 and TABELA2=1 show up as 2 and 1 in the first two table edits, each with its
// description beside it, and the third stays empty. The window is checked, snapshotted and left
// with B_Sair, all inside the single modal step.
TEST_F(PriceWindowTest, OpensWithTheHostsCompanyItsWarehouseAndTheSavedTables) {
    save("tabela1=2\r\nTABELA2=1\r\n");
    answer([&](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Relatório Múltiplas Tabelas de Preço"));
        EXPECT_EQ(window().SelectedCompany(), 1.0);
        EXPECT_TRUE(window().cmbEmpresa->currentText().startsWith(QStringLiteral("( 01) ")))
            << window().cmbEmpresa->currentText().toStdString();
        EXPECT_EQ(window().edtAlmoxarifado->Value(), 1.0);
        EXPECT_FALSE(window().lblAlmoxarifado->text().isEmpty());
        EXPECT_NE(window().lblAlmoxarifado->text(), QStringLiteral("<Todos>"));
        EXPECT_EQ(window().edtTabela[0]->text(), QStringLiteral("2"));
        EXPECT_EQ(window().txtTabela[0]->text(), QStringLiteral("ATACADO AÇOUGUES"));
        EXPECT_EQ(window().txtTabela[1]->text(), QStringLiteral("VAREJO SANTA CATARINA"));
        EXPECT_TRUE(window().txtTabela[2]->text().isEmpty());
        test::saveSnapshot(w, QStringLiteral("rtabela_preco_multiplas"));
        window().B_Sair->click();
    });
    // With true the call returns only after the modal window is closed, by which time the queued
    // steps have run.
    library::ExFRTabelaPrecoMultiplas(true);
    EXPECT_EQ(modal->shown(), 1);
    // Pending events are handled before the global pointer is checked.
    TApplication::ProcessMessages();
    EXPECT_EQ(F_RTabelaPrecoMultiplas, nullptr);  // freed after its modal showing
}

// Table 3 of company 1 is refused when the focus tries to leave the field, and the field is
// emptied.
TEST_F(PriceWindowTest, ATableThatIsNotOfUnitPricesIsRefusedAndTheFocusStays) {
    answer([&](QWidget*) {
        window().edtTabela[0]->setFocus();
        type(QStringLiteral("3"));  // company 1's table 3 is a fiscal list
        // The answer to the message is queued before Tab because the message comes up while Tab is
        // being handled; without it the dialog would be reported as unexpected.
        dialogs.expectMessage(Button::Ok);
        key(Qt::Key_Tab);
        EXPECT_TRUE(window().edtTabela[0]->hasFocus());
        EXPECT_TRUE(window().edtTabela[0]->text().isEmpty());
        EXPECT_TRUE(window().txtTabela[0]->text().isEmpty());
        // Enter moves on as Tab does, and a good table passes.
        type(QStringLiteral("1"));
        key(Qt::Key_Return);
        // Return moved the focus on like Tab does, from the first table edit to the second.
        EXPECT_TRUE(window().edtTabela[1]->hasFocus());
        EXPECT_EQ(window().txtTabela[0]->text(), QStringLiteral("VAREJO SANTA CATARINA"));
        window().B_Sair->click();
    });
    library::ExFRTabelaPrecoMultiplas(true);
    // Exactly one dialog came up in the whole run, so table 1 passed without any.
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("Atenção! Tabela 3 não é do Tipo Único!"));
    EXPECT_EQ(dialogs.calls()[0].kind, MessageKind::Information);
}

TEST_F(PriceWindowTest, AWarehouseOfAnotherCompanyGoesBackToAll) {
    answer([&](QWidget*) {
        window().edtAlmoxarifado->setFocus();
        // Selecting first makes the typed "10" replace the preset 1 instead of adding to it.
        window().edtAlmoxarifado->selectAll();
        type(QStringLiteral("10"));  // company 2's
        dialogs.expectMessage(Button::Ok);
        key(Qt::Key_Tab);
        EXPECT_TRUE(window().edtAlmoxarifado->hasFocus());
        EXPECT_EQ(window().edtAlmoxarifado->Value(), 0.0);
        EXPECT_EQ(window().lblAlmoxarifado->text(), QStringLiteral("<Todos>"));
        window().B_Sair->click();
    });
    library::ExFRTabelaPrecoMultiplas(true);
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("Almoxarifado não localizado para essa empresa!"));
}

// F3 in the third table edit opens F_PesquisaGlobal5 as a second modal window.
TEST_F(PriceWindowTest, F3PicksATableFromTheLookup) {
    answer([&](QWidget*) {
        window().edtTabela[2]->setFocus();
        // Queued before F3 so the lookup, shown modally from inside the first step, gets answered;
        // modal->shown() counts both windows, giving 2 at the end.
        answer([&](QWidget* lookup) {
            EXPECT_EQ(lookup, F_PesquisaGlobal5);
            type(QStringLiteral("atacado"));
            key(Qt::Key_Return);  // one table: chosen at once
        });
        key(Qt::Key_F3);
        EXPECT_EQ(window().edtTabela[2]->text(), QStringLiteral("2"));
        EXPECT_EQ(window().txtTabela[2]->text(), QStringLiteral("ATACADO AÇOUGUES"));
        window().B_Sair->click();
    });
    library::ExFRTabelaPrecoMultiplas(true);
    EXPECT_EQ(modal->shown(), 2);
}

// Visualiza binds the edits trimmed, so " 2 " becomes "2" and an empty edit becomes an empty
// string. Closing saves the texts as typed, so " 2 " comes back with its blanks, among seven
// entries.
TEST_F(PriceWindowTest, VisualizaRunsTheReportWithTrimmedTablesAndClosingSavesThem) {
    save("[FILTROS_VEN119]\r\nTABELA1=1\r\n");
    int pages = 0;
    answer([&](QWidget*) {
        window().edtTabela[1]->setText(QStringLiteral(" 2 "));
        answer([&](QWidget* preview) {
            EXPECT_NE(qobject_cast<TF_Preview*>(preview), nullptr);
            // Read while the preview is open, after the report has been prepared for it.
            pages = window().ppRelatorio->PageCount();
            static_cast<QDialog*>(preview)->close();
        });
        window().B_Visualiza->click();
        EXPECT_EQ(window().Q_Relatorio->ParamByName(QStringLiteral("TABELA2")).AsString(), QStringLiteral("2"));
        EXPECT_EQ(window().Q_Relatorio->ParamByName(QStringLiteral("TABELA3")).AsString(), QString());
        EXPECT_EQ(window().Q_Relatorio->ParamByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat(), 1.0);
        EXPECT_FALSE(window().ppImage1->Picture.isNull());  // the company's logo
        // Escape on the window closes it, which saves the tables that the last check reads back.
        QTest::keyClick(&window(), Qt::Key_Escape);
    });
    library::ExFRTabelaPrecoMultiplas(true);
    EXPECT_GT(pages, 0);
    EXPECT_EQ(ReadFiltrosVen119(savedFile()), (QStringList{"1", " 2 ", "", "", "", "", ""}));
}

// The print dialog's answer sends the output to a PDF in the private folder. pdftotext, which must
// be on the path, turns it into text within 30 seconds so the report name can be looked for.
TEST_F(PriceWindowTest, ImprimePrintsThroughThePrintDialog) {
    const QString pdf = temp.filePath(QStringLiteral("impresso.pdf"));
    save("TABELA1=1\r\n");
    answer([&](QWidget*) {
        // Queued before the click that brings up the print dialog.
        dialogs.expectPrint({true, 0, 0, 1, pdf});
        window().B_Imprime->click();
        window().B_Sair->click();
    });
    library::ExFRTabelaPrecoMultiplas(true);
    QProcess text;
    // -layout keeps the page layout, and "-" writes the text to standard output, which is read
    // below.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("VEN119"))) << printed.toStdString();
}

// Clearing every edit and closing overwrites both saved tables with seven empty values.
TEST_F(PriceWindowTest, SevenEmptyTablesAreSavedEmpty) {
    save("[FILTROS_VEN119]\r\nTABELA1=1\r\nTABELA2=2\r\n");
    answer([&](QWidget*) {
        for (QLineEdit* edit : window().edtTabela)
            edit->clear();
        // The file is read only after the modal call returns, so the save made on closing is
        // already written.
        window().close();
    });
    library::ExFRTabelaPrecoMultiplas(true);
    EXPECT_EQ(ReadFiltrosVen119(savedFile()), QStringList(7, QString()));
}

// With false the call returns while the window is still shown. The window raises no dialog and
// issues no statement naming SYSDATE among those the trace recorder collects, and closing only
// hides it.
TEST_F(PriceWindowTest, NotModalTheWindowStaysAfterClosing) {
    test::TraceRecorder trace;
    library::SetLocalClock([] { return QDateTime(QDate(2000, 1, 1), QTime(0, 0)); });  // no check made
    library::ExFRTabelaPrecoMultiplas(false);
    QPointer<QWidget> shown = F_RTabelaPrecoMultiplas;
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(dialogs.calls().isEmpty());
    for (const QString& s : trace.statements())
        EXPECT_FALSE(s.contains(QStringLiteral("SYSDATE"), Qt::CaseInsensitive)) << s.toStdString();
    // Pending events are handled before the pointer is checked; the QPointer would turn null if
    // the widget had been deleted.
    shown->close();
    TApplication::ProcessMessages();
    EXPECT_FALSE(shown.isNull());  // hidden, kept by the application object
    EXPECT_FALSE(shown->isVisible());
}
