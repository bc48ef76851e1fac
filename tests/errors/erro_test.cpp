/*
 * Tests the error window and the accounting-inconsistency window over the demo database. Each test
 * throws from a button handler. An ordinary error is expected to be worded through
 * vorna.pkg_erro.mensagem_erro and shown in F_Erro, with the raw text kept as the technical
 * message. An "ORA-20100: CTB_ONLINE" error instead opens the inconsistency window over
 * vorna_fis.inconsistencia_contabilizacao, or shows nothing when that table is empty.
 * TranslatorTest routes message dialogs to ScriptedDialogs and modal windows to a ModalScript,
 * whose expect callback runs while the window is up, so each test reads and closes its window from
 * inside that callback.
 */
#include "data/data_module_library.h"
#include "data/data_services.h"
#include "errors/erro.h"
#include "errors/processar_contabilizacao_inconsistencia.h"
#include "forms/cx_grid.h"
#include "library/library.h"
#include "platform/app/application.h"
#include "platform/app/dispatch.h"
#include "platform/app/modal_script.h"
#include "platform/app/scripted_dialogs.h"
#include "platform/core/format_settings.h"
#include "platform/db/database_error.h"
#include "platform/db/query.h"
#include "tests/support/demo_fixture.h"
#include "tests/support/snapshot.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolButton>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace vorna;

namespace {

class TranslatorTest : public testing::Test {
protected:
    // demo precedes conn among the members, so the database folder exists when conn is built from
    // it; the library is synced to that connection right after loading.
    TranslatorTest() : conn(demo.folder()) {
        library::Load();
        library::DBSync(conn.handle());
        dialogs.setOnUnexpected([](const QString& d) { ADD_FAILURE() << d.toStdString(); });
        modalScript = std::make_unique<ModalScript>();  // needs the application the library made
        modalScript->setOnUnexpected([](QWidget* w) { ADD_FAILURE() << "unexpected window " << w->objectName().toStdString(); });
    }
    ~TranslatorTest() override {
        // The modal script goes first, while the application the library made still exists, and
        // only then does the library exit and unload.
        modalScript.reset();
        library::LibExit();
        library::Unload();
    }

    // The database words the error ORA-20998 as `wording`.
    void wordAs(const QString& wording) {
        // Deleting sequence -1 first keeps a single wording row for ORA-20998, however often this
        // is called.
        conn.handle()->execute(QStringLiteral("delete from vorna.mensagem_erro where sequencia = -1"), {});
        conn.handle()->execute(QStringLiteral("insert into vorna.mensagem_erro (sequencia, codigo_erro, mensagem) "
                                              "values (-1, 'ORA-20998', :m)"),
                               {TBoundParam{"m", TFieldType::ftString, wording}});
    }

    // An error raised inside a button's handler of some window.
    void raiseFromButton(std::function<void()> handler) {
        QPushButton button;
        // The click runs the handler synchronously, so any window its exception opens has been
        // shown and closed by the time this returns.
        connectHandler(&button, &QPushButton::clicked, &button, std::move(handler));
        button.click();
    }

    int countInconsistencies() {
        TQuery q;
        q.setDatabaseName(QStringLiteral("Data_Base"));
        // Called while the inconsistency window is up and again after it closes, to show that the
        // rows are recorded and then removed.
        q.SQL().Add(QStringLiteral("select count(*) N from vorna_fis.inconsistencia_contabilizacao"));
        q.Open();
        return static_cast<int>(q.FieldByName(QStringLiteral("N")).AsInteger());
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
        test::saveSnapshot(w, QStringLiteral("f_erro"));
        // Enter closes the window.
        QTest::keyClick(w, Qt::Key_Return);
        // If Enter left the window up, rejecting it still ends the modal loop so the test can go
        // on.
        if (w->isVisible()) {
            ADD_FAILURE() << "Enter did not close the window";
            static_cast<QDialog*>(w)->reject();
        }
    });
    // Records the statements run from here on; exactly one is expected, the wording lookup, with
    // the raw message bound as its first parameter.
    test::TraceRecorder trace;
    raiseFromButton([] { throw EDatabaseError(QStringLiteral("no such table: vorna_ven.nada")); });
    EXPECT_EQ(modalScript->shown(), 1);
    EXPECT_FALSE(F_Erro->isVisible());
    EXPECT_FALSE(shown.isEmpty());
    // A shown text that differs from the raw one proves the wording replaced it, while the raw
    // text is kept as the technical message.
    EXPECT_NE(shown, QStringLiteral("no such table: vorna_ven.nada"));
    EXPECT_EQ(F_Erro->sMensagemTecnica, QStringLiteral("no such table: vorna_ven.nada"));
    ASSERT_EQ(trace.events.size(), 1u);
    EXPECT_EQ(trace.events[0].sql, QStringLiteral("select vorna.pkg_erro.mensagem_erro(:1) mensagem from dual"));
    EXPECT_EQ(trace.events[0].params[0].value.toString(), QStringLiteral("no such table: vorna_ven.nada"));
}

TEST_F(TranslatorTest, CopiesTheTechnicalInformation) {
    // Fills the window directly without showing it, so only the copy format is tested.
    F_Erro->Memo1->setPlainText(QStringLiteral("Mensagem ao usuário"));
    F_Erro->sMensagemTecnica = QStringLiteral("ORA-00942: table or view does not exist");
    F_Erro->CopiarInformacoes->trigger();
    ASSERT_EQ(dialogs.calls().size(), 1);
    // The copy is one text: shown header, the memo line, two empty lines, technical header and the
    // technical message, each ending in CRLF.
    EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("****** Mensagem Exibida ******\r\n"
                                                      "Mensagem ao usuário\r\n"
                                                      "\r\n"
                                                      "\r\n"
                                                      "****** Mensagem Técnica ******\r\n"
                                                      "ORA-00942: table or view does not exist\r\n"));
}

namespace {

// What a user sees of the inconsistency window while it is up.
struct Shown {
    int rows = 0;
    QStringList titles;
    QString footer;
    // Length in characters of the longest description in any grid cell.
    int longestDescription = 0;
    QString printed;
    // Rows in the inconsistency table while the window is up.
    int recorded = 0;
};

// Runs pdftotext in layout mode with "-" as output, so the text comes on standard output, and
// waits up to 30 seconds for it. If the tool cannot run, the result is empty and the report checks
// fail.
QString pdfText(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST_F(TranslatorTest, AccountingErrorsShowTheInconsistenciesInstead) {
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("inconsistencias.pdf"));
    Shown shown;
    // The guarded pointer turns null once the window is deleted, which the test checks after the
    // modal loop ends.
    QPointer<QWidget> window;
    modalScript->expect([&](QWidget* w) {
        auto* f = qobject_cast<TF_ProcessarContabilizacaoInconsistencia*>(w);
        ASSERT_NE(f, nullptr);
        window = f;
        EXPECT_EQ(f, F_ProcessarContabilizacaoInconsistencia);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Inconsistências Contábeis"));
        TCustomDBGrid* view = f->cxGrid1->TableView();
        shown.rows = view->model()->rowCount();
        // Hidden columns are skipped, so only the titles the user sees are compared.
        for (int c = 0; c < view->model()->columnCount(); ++c)
            if (!view->isColumnHidden(c))
                shown.titles << view->model()->headerData(c, Qt::Horizontal).toString();
        shown.footer = f->cxGrid1->Footer()->SummaryText(QStringLiteral("CODIGO_EMPRESA"));
        // The DESCRICAO field's index is used as the model column of the description.
        const int descricao = f->Q_Inconsistencia->FieldByName(QStringLiteral("DESCRICAO")).Index();
        for (int r = 0; r < shown.rows; ++r)
            shown.longestDescription = std::max<int>(
                shown.longestDescription, view->model()->index(r, descricao).data().toString().size());
        // Counted while the window is up, before anything removes the rows.
        shown.recorded = countInconsistencies();
        test::saveSnapshot(f, QStringLiteral("inconsistencias"));
        // "&Imprime": the print dialog first, then the report.
        dialogs.expectPrint({true, 0, 0, 1, pdf});
        f->B_Imprime->click();
        shown.printed = pdfText(pdf);
        // Closing the window ends its modal loop and lets the handling of the thrown error finish.
        f->B_Sair->click();
    });
    // The session's company is 2, which the report header is later checked to show as
    // NomeEmpresa(2).
    DataModule_Library->SetEmpresa(2);
    test::TraceRecorder trace;
    // The procedure is expected to record three inconsistencies and fail with the accounting error
    // that brings up this window.
    raiseFromButton([] {
        TQuery q;
        q.setDatabaseName(QStringLiteral("Data_Base"));
        q.SQL().Add(QStringLiteral("BEGIN VORNA_FIS.PKG_CTB_ONLINE.CONTABILIZA_NOTA_SAIDA(1); END;"));
        q.ExecSQL();
    });
    EXPECT_EQ(modalScript->shown(), 1);
    EXPECT_EQ(shown.rows, 3);
    EXPECT_EQ(shown.recorded, 3);
    EXPECT_EQ(shown.titles, (QStringList{QStringLiteral("Empresa"), QStringLiteral("Data"), QStringLiteral("Chave"),
                                         QStringLiteral("Espécie"), QStringLiteral("Documento"),
                                         QStringLiteral("Descrição")}));
    EXPECT_EQ(shown.footer, QStringLiteral("Total:3"));
    EXPECT_EQ(shown.longestDescription, 250);  // the grid shows the first 250 characters
    // The printed report: header with the company in capitals and the
    // server's date twice, the whole description, the footer.
    const QString today = FormatDateTime(QStringLiteral("dd/mm/yyyy"), DataHoraServidor());
    EXPECT_TRUE(shown.printed.contains(QStringLiteral("Relação Inconsistências Contabilização"))) << shown.printed.toStdString();
    // Both ends of the period must be today's date by the server's clock.
    EXPECT_TRUE(shown.printed.contains(QRegularExpression(QStringLiteral("Período:\\s+") + today + QStringLiteral(" a ") + today)));
    // The session's company, in capitals.
    const QString company = NomeEmpresa(2);
    // The company name is escaped because characters in it, such as a dot, have meaning in a
    // pattern.
    EXPECT_TRUE(shown.printed.contains(QRegularExpression(QStringLiteral("Empresa:\\s+") + QRegularExpression::escape(company))))
        << shown.printed.toStdString();
    EXPECT_FALSE(company.isEmpty());
    EXPECT_EQ(company, company.toUpper());
    EXPECT_TRUE(shown.printed.contains(QStringLiteral("contabilizar o documento novamente.")));
    EXPECT_TRUE(shown.printed.contains(QStringLiteral("Vorna - Sistemas Corporativos - RB")));
    EXPECT_TRUE(shown.printed.contains(QStringLiteral("Pag.:")));

    // Afterwards the window is released and the recorded rows are gone.
    TApplication::ProcessMessages();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);
    EXPECT_EQ(countInconsistencies(), 0);
    // No wording lookup runs for an accounting error, and F_Erro's technical message stays empty
    // because that window is never used.
    for (const QString& s : trace.statements())
        EXPECT_FALSE(s.contains(QStringLiteral("mensagem_erro"))) << s.toStdString();
    EXPECT_TRUE(F_Erro->sMensagemTecnica.isEmpty());
}

TEST_F(TranslatorTest, AnAccountingErrorWithNothingRecordedShowsNothing) {
    // With the marker but no recorded rows, neither a window nor a dialog appears.
    raiseFromButton([] { throw Exception(QStringLiteral("ORA-20100: CTB_ONLINE - sem inconsistências")); });
    EXPECT_EQ(modalScript->shown(), 0);
    EXPECT_TRUE(dialogs.calls().isEmpty());
    TApplication::ProcessMessages();
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);
    EXPECT_EQ(countInconsistencies(), 0);
}

TEST_F(TranslatorTest, MarkerInSmallLettersIsAnOrdinaryError) {
    modalScript->expect([](QWidget* w) {
        // Key_Enter is the keypad's key, unlike the Return of the first test; either is expected
        // to close the window.
        QTest::keyClick(w, Qt::Key_Enter);
        if (w->isVisible()) {
            ADD_FAILURE() << "Enter did not close the window";
            static_cast<QDialog*>(w)->reject();
        }
    });
    // The marker in small letters does not count, so this is worded and shown as an ordinary
    // error.
    raiseFromButton([] { throw Exception(QStringLiteral("ORA-20100: ctb_online falhou")); });
    EXPECT_EQ(modalScript->shown(), 1);
    EXPECT_EQ(F_Erro->sMensagemTecnica, QStringLiteral("ORA-20100: ctb_online falhou"));
}

TEST_F(TranslatorTest, SilentAbortShowsNothing) {
    // Abort raises the silent exception, which shows neither a window nor a dialog.
    raiseFromButton([] { Abort(); });
    EXPECT_EQ(modalScript->shown(), 0);
    EXPECT_TRUE(dialogs.calls().isEmpty());
}

// The window shows and copies the wording without the line breaks the
// database may leave at its end.
TEST_F(TranslatorTest, TrailingLineBreaksOfTheWordingAreDropped) {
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
        // Each case rewrites the ORA-20998 wording before the same raw error is raised, so only
        // the wording changes between cases.
        wordAs(QString::fromUtf8(c.wording));
        QString shown;
        int lines = 0;
        QString copied;
        modalScript->expect([&](QWidget* w) {
            shown = F_Erro->Memo1->toPlainText();
            lines = F_Erro->Memo1->document()->blockCount();
            const qsizetype before = dialogs.calls().size();
            F_Erro->CopiarInformacoes->trigger();
            if (dialogs.calls().size() > before)
                copied = dialogs.calls().last().text;
            static_cast<QDialog*>(w)->accept();
        });
        raiseFromButton([&] { throw EDatabaseError(raw); });

        const QString expected = QString::fromUtf8(c.shown);
        EXPECT_EQ(shown.toStdString(), expected.toStdString());
        // Blocks count lines, one more than the newlines kept: 3 for the case with an empty line
        // in the middle.
        EXPECT_EQ(lines, expected.count(QLatin1Char('\n')) + 1);
        QString memoLines;
        for (const QString& line : expected.split(QLatin1Char('\n')))
            memoLines += line + QStringLiteral("\r\n");
        EXPECT_EQ(copied.toStdString(), (QStringLiteral("****** Mensagem Exibida ******\r\n") + memoLines +
                                         QStringLiteral("\r\n\r\n****** Mensagem Técnica ******\r\n") + raw +
                                         QStringLiteral("\r\n"))
                                            .toStdString());
    }
}

namespace {

// An error text of exactly `length` characters that ends in `tail`, with
// blanks where a line may break, as the server writes its long texts.
QString errorText(const QString& tail, int length) {
    QString text;
    // The sentence is repeated until the text holds at least length minus the tail's size.
    while (text.size() < length - tail.size())
        text += QStringLiteral("Conta contábil não encontrada para a natureza de operação 5.102. ");
    // Truncated to that size, so the tail brings it to exactly length: for "[fim da segunda]" (16
    // characters) and 300, that is 284 characters of sentence plus the tail.
    text.truncate(length - tail.size());
    return text + tail;
}

// What the inconsistency window's grid and detail line show while it is up.
struct GridSeen {
    QStringList titles;  // of the shown columns, left to right
    QString footer;
    QStringList tooFew;  // "column: value" that does not fit its column
    QStringList tooWide;  // columns wider than their widest value or title needs
    int shownWidth = 0;   // all shown columns together
    int viewportWidth = 0;
    int descriptionWidth = 0;
    QStringList details;  // the detail line on each row, moving down with the arrow key
    QStringList toolTips;  // of the description cell of each row
    int longestShown = 0;  // of the description column's texts
};

} // namespace

// The window sizes its short columns to their values, gives the description
// the rest, shows the whole error text of the current row under the grid and
// in the description's tool tip, and only the six columns of the list, also
// over a table that holds more.
TEST_F(TranslatorTest, InconsistencyWindowFitsColumnsAndShowsTheWholeText) {
    // Lengths of 1000 and 300 are longer than the 250 characters a grid cell shows, so the tail of
    // each appears only in the tool tip and the detail line; the third text is short.
    const QString longest = errorText(QStringLiteral("[fim da primeira]"), 1000);
    const QString second = errorText(QStringLiteral("[fim da segunda]"), 300);
    const QString third = QStringLiteral("Histórico padrão não cadastrado.");
    const struct {
        const char* name;
        const char* extraColumns;  // added to the table before the error
    } cases[] = {{"table as created", ""},
                 {"table with more columns", "lote number;observacao varchar2(200)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& column : QString::fromLatin1(c.extraColumns).split(u';', Qt::SkipEmptyParts))
            conn.handle()->execute(
                QStringLiteral("alter table vorna_fis.inconsistencia_contabilizacao add ") + column, {});
        // Values of different widths, such as company 1 next to 12 and a long kind next to "NF",
        // test that each column fits its widest value.
        const struct {
            double company;
            QDate date;
            double key;
            const char* kind;
            const char* document;
            const QString& text;
        } rows[] = {{1, QDate(2026, 12, 1), 987654321, "NOTA FISCAL DE SAÍDA ELETRÔNICA", "000123456/001", longest},
                    {12, QDate(2026, 12, 2), 7, "NF", "1/2", second},
                    {3, QDate(2026, 12, 3), 45, "CUPOM", "98", third}};
        // The window removes the rows it showed, so each case starts with just these three.
        for (const auto& r : rows)
            conn.handle()->execute(
                QStringLiteral("insert into vorna_fis.inconsistencia_contabilizacao (codigo_empresa, data, chave, "
                               "especie, documento, descricao_erro) values (:e, :d, :c, :s, :n, :t)"),
                {TBoundParam{"e", TFieldType::ftFloat, r.company}, TBoundParam{"d", TFieldType::ftDate, r.date},
                 TBoundParam{"c", TFieldType::ftFloat, r.key},
                 TBoundParam{"s", TFieldType::ftString, QString::fromUtf8(r.kind)},
                 TBoundParam{"n", TFieldType::ftString, QString::fromUtf8(r.document)},
                 TBoundParam{"t", TFieldType::ftString, r.text}});

        GridSeen seen;
        modalScript->expect([&](QWidget* w) {
            auto* f = qobject_cast<TF_ProcessarContabilizacaoInconsistencia*>(w);
            ASSERT_NE(f, nullptr);
            // Laid out at its size (the picture waits for that).
            test::saveSnapshot(f, QStringLiteral("inconsistencias_") + QString::fromLatin1(c.name).replace(u' ', u'_'));
            TCustomDBGrid* view = f->cxGrid1->TableView();
            QAbstractItemModel* model = view->model();
            QHeaderView* header = view->horizontalHeader();
            const QFontMetrics fm = view->fontMetrics();
            const QFontMetrics titleFm = header->fontMetrics();
            std::vector<int> shown;
            // Walking visual positions through logicalIndex lists the columns left to right as
            // they appear, even if that order differs from the model's.
            for (int v = 0; v < header->count(); ++v)
                if (!view->isColumnHidden(header->logicalIndex(v)))
                    shown.push_back(header->logicalIndex(v));
            for (int col : shown) {
                const QString title = model->headerData(col, Qt::Horizontal).toString();
                seen.titles << title;
                seen.shownWidth += view->columnWidth(col);
                // The last shown column takes the remaining width, so it is not held to the width
                // of its values.
                if (col == shown.back())
                    continue;
                // Room for the text, the cell's margins and no more than a
                // little besides.
                int needed = titleFm.horizontalAdvance(title);
                // needed becomes the widest of the title and all values; any value wider than its
                // column goes to tooFew.
                for (int r = 0; r < model->rowCount(); ++r) {
                    const QString value = model->index(r, col).data().toString();
                    needed = std::max(needed, fm.horizontalAdvance(value));
                    if (fm.horizontalAdvance(value) > view->columnWidth(col))
                        seen.tooFew << title + QStringLiteral(": ") + value;
                }
                // More than 30 px beyond what the text needs counts as too wide: 111 px for a
                // needed 80 is reported.
                if (view->columnWidth(col) > needed + 30)
                    seen.tooWide << title + QStringLiteral(": %1 px for %2").arg(view->columnWidth(col)).arg(needed);
            }
            seen.viewportWidth = view->viewport()->width();
            const int descricao = f->Q_Inconsistencia->FieldByName(QStringLiteral("DESCRICAO")).Index();
            seen.descriptionWidth = view->columnWidth(descricao);
            seen.footer = f->cxGrid1->Footer()->SummaryText(QStringLiteral("CODIGO_EMPRESA"));
            for (int r = 0; r < model->rowCount(); ++r) {
                seen.toolTips << model->index(r, descricao).data(Qt::ToolTipRole).toString();
                seen.longestShown =
                    std::max<int>(seen.longestShown, model->index(r, descricao).data().toString().size());
            }
            // Focus goes to the grid so the arrow keys below move its current row.
            view->setFocus();
            seen.details << f->MemoDescricao->toPlainText();
            // Down moves one row at a time, reading the detail line after each move, then Up goes
            // back once, giving longest, second, third, second.
            for (int r = 1; r < model->rowCount(); ++r) {
                QTest::keyClick(view, Qt::Key_Down);
                seen.details << f->MemoDescricao->toPlainText();
            }
            QTest::keyClick(view, Qt::Key_Up);
            seen.details << f->MemoDescricao->toPlainText();
            f->B_Sair->click();
        });
        // The counter runs across both cases, so the check below compares with its value before
        // this raise.
        const int before = modalScript->shown();
        raiseFromButton([] { throw Exception(QStringLiteral("ORA-20100: CTB_ONLINE - lançamento não contabilizado")); });
        ASSERT_EQ(modalScript->shown(), before + 1);

        EXPECT_EQ(seen.titles, (QStringList{QStringLiteral("Empresa"), QStringLiteral("Data"), QStringLiteral("Chave"),
                                            QStringLiteral("Espécie"), QStringLiteral("Documento"),
                                            QStringLiteral("Descrição")}));
        EXPECT_EQ(seen.footer, QStringLiteral("Total:3"));
        EXPECT_TRUE(seen.tooFew.isEmpty()) << seen.tooFew.join(u'\n').toStdString();
        EXPECT_TRUE(seen.tooWide.isEmpty()) << seen.tooWide.join(u'\n').toStdString();
        // The description fills the window and the row no more than that.
        EXPECT_EQ(seen.shownWidth, seen.viewportWidth);
        EXPECT_GE(seen.descriptionWidth, 200);
        // Cells stop at 250 characters, while the tool tips and the detail line carry the whole
        // text.
        EXPECT_EQ(seen.longestShown, 250);
        EXPECT_EQ(seen.toolTips, (QStringList{longest, second, third}));
        EXPECT_EQ(seen.details, (QStringList{longest, second, third, second}));
        // Closing the window removed the three rows, which also leaves the table empty for the
        // next case.
        EXPECT_EQ(countInconsistencies(), 0);
    }
}
