/*
 * Tests TF_Print_Form5's spreadsheet and PDF exports and the click guard on its report buttons.
 * Each fixture builds the table vorna.exporta with three rows, one of them all nulls, and sends
 * every message box through ScriptedDialogs. A test queues each answer with expect... before the
 * call it drives, and any box that was not queued becomes a test failure. Exported workbooks are
 * read back with test::ReadWorkbook as JSON: "rows" holds cells with a type "t" and a value "v",
 * and "sheets" and "widths" sit beside it. ReportWindow overrides B_VisualizaClick, so the guard,
 * preview and focus tests can watch each run of the preview handler.
 */
#include "data/data_module_library.h"
#include "forms/print_form5.h"
#include "forms/preview.h"
#include "forms/tool_bar_strip.h"
#include "forms_test_support.h"
#include "grid_data.h"
#include "platform/app/application.h"
#include "platform/app/dispatch.h"
#include "platform/app/modal_script.h"
#include "platform/app/scripted_dialogs.h"
#include "platform/core/exception.h"
#include "platform/lang/si_lang_dispatcher.h"
#include "platform/report/db_pipeline.h"
#include "platform/report/report.h"
#include "xlsx_reader.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>
#include <cmath>
#include <gtest/gtest.h>

using namespace vorna;

namespace {

// Rows of every type the spreadsheet export tells apart, with a row of
// nulls in the middle.
constexpr const char* kTable =
    "create table vorna.exporta (preco number, qtd integer, pequeno smallint, fixo decimal(12,2), "
    "dia date, momento datetime, hora time, nome varchar2(40), obs clob, foto blob)";
constexpr const char* kRows[] = {
    "insert into vorna.exporta values (12.75, 40, 3, 1234.5, '2026-03-01', '2026-03-01 14:30:00', "
    "'08:15:00', 'Picanha maturada', 'linha 1', x'00ff')",
    "insert into vorna.exporta values (null, null, null, null, null, null, null, null, null, null)",
    "insert into vorna.exporta values (-0.5, -7, 0, 0.25, '1999-12-31', '2000-01-01 00:00:01', "
    "'23:59:59', 'Coração \"bovino\"', 'várias palavras', null)",
};

// gtest builds a new fixture for every test, so each test starts from the same freshly inserted
// rows and an empty dialog log.
class PrintFormTest : public testing::Test {
protected:
    PrintFormTest() : data(3) {
        data.query(QLatin1String(kTable))->ExecSQL();
        for (const char* row : kRows)
            data.query(QString::fromUtf8(row))->ExecSQL();
        // A box the test did not queue an answer for is reported as a failure, not left waiting
        // for a click.
        dialogs.setOnUnexpected([](const QString& d) { ADD_FAILURE() << "unexpected dialog: " << d.toStdString(); });
    }

    // Sorting by price with nulls first fixes the sheet rows the tests index: row 1 is the null
    // row, row 2 is -0.5 and row 3 is 12.75. Row 0 is the header. The caller owns the opened
    // query.
    std::unique_ptr<TQuery> rows() {
        auto q = data.query(QStringLiteral("select * from vorna.exporta order by preco nulls first"));
        q->Open();
        return q;
    }
    // Files go into the temporary directory, which QTemporaryDir removes when the fixture is
    // destroyed.
    QString path(const QString& name) const { return dir.filePath(name); }

    test::GridData data;
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    // Members are built in declaration order, so dialogs exists before scope is handed it, and
    // scope is destroyed before dialogs.
    ScopedDialogs scope{dialogs};
};

// A one-column report of the rows' names.
struct NamesReport {
    // The report's only detail field is NOME, 80 by 5, in a band 5 high. The query passed in must
    // outlive the struct, because the pipeline reads from it.
    explicit NamesReport(TQuery* rows) : pipeline(rows) {
        report.setDataPipeline(&pipeline);
        report.Detail().Height = 5;
        report.Detail().AddDBText(QStringLiteral("NOME"), QRectF(0, 0, 80, 5));
    }
    TppDBPipeline pipeline;
    TppReport report;
};

// Row and column are zero-based, and row 0 is the header row.
QJsonObject cellAt(const QJsonObject& book, int row, int column) {
    return test::CellAt(book[QStringLiteral("rows")].toArray(), row, column);
}

using test::SheetNames;

} // namespace

TEST_F(PrintFormTest, SpreadsheetHoldsEveryTypeAsItsKindOfCell) {
    TF_Print_Form5 form;
    auto q = rows();
    // Only NOME gets a display label, so the header test can tell display labels from field names.
    q->FieldByName(QStringLiteral("NOME")).setDisplayLabel(QStringLiteral("Descrição"));
    // No answers the question about viewing the sheet, so nothing is opened after the export.
    dialogs.expectMessage(Button::No);
    const QString file = path(QStringLiteral("precos"));  // no extension: written as given
    form.exportar_excel2(q.get(), file);

    ASSERT_TRUE(QFile::exists(file));
    // Exactly one box on success: the completion question, offering Yes and No.
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls()[0].caption, QStringLiteral(".:: Processo Concluído ::."));
    EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?"));
    EXPECT_EQ(dialogs.calls()[0].buttons, Button::Yes | Button::No);

    const QJsonObject book = test::ReadWorkbook(file);
    // The first sheet is renamed and a second, empty sheet is left beside it.
    EXPECT_EQ(SheetNames(book), (QStringList{QStringLiteral("Relatório"), QStringLiteral("Sheet2")}));
    const QJsonArray table = book[QStringLiteral("rows")].toArray();
    ASSERT_EQ(table.size(), 4);  // header and three rows

    // The header uses field names, except where a display label was set (column 7).
    const QStringList header = {"PRECO", "QTD", "PEQUENO", "FIXO", "DIA", "MOMENTO", "HORA", "Descrição", "OBS", "FOTO"};
    for (int c = 0; c < header.size(); ++c)
        EXPECT_EQ(cellAt(book, 0, c)[QStringLiteral("v")].toString(), header[c]) << c;

    // Ordered by price: the nulls first, then -0,5, then 12,75.
    struct Expected {
        int row;
        int column;
        const char* type;
        QJsonValue value;
    };
    // Triples of row, column and expected cell type, with the value where one is checked.
    const Expected cells[] = {
        // A row of nulls: numbers and dates 0 (day 0 reads as midnight), texts empty.
        {1, 0, "int", 0}, {1, 1, "int", 0}, {1, 4, "datetime", QStringLiteral("00:00:00")},
        {1, 5, "datetime", QStringLiteral("00:00:00")}, {1, 2, "empty", {}}, {1, 7, "empty", {}},
        // Floating point and 32-bit integers as numbers, dates as dates.
        {2, 0, "float", -0.5}, {2, 1, "int", -7}, {2, 4, "datetime", QStringLiteral("1999-12-31T00:00:00")},
        {2, 5, "datetime", QStringLiteral("2000-01-01T00:00:01")},
        // Small integers, fixed-point numbers, times and memos as their text.
        {2, 2, "str", QStringLiteral("0")}, {2, 3, "str", QStringLiteral("0,25")},
        {2, 6, "str", QStringLiteral("23:59:59")}, {2, 7, "str", QStringLiteral("Coração \"bovino\"")},
        {2, 8, "str", QStringLiteral("várias palavras")},
        {3, 0, "float", 12.75}, {3, 1, "int", 40}, {3, 2, "str", QStringLiteral("3")},
        {3, 3, "str", QStringLiteral("1234,5")}, {3, 5, "datetime", QStringLiteral("2026-03-01T14:30:00")},
        {3, 6, "str", QStringLiteral("08:15:00")}, {3, 8, "str", QStringLiteral("linha 1")},
        // Bytes are named, not dumped.
        {3, 9, "str", QStringLiteral("(BLOB)")}, {2, 9, "empty", {}},
    };
    for (const Expected& e : cells) {
        const QJsonObject c = cellAt(book, e.row, e.column);
        EXPECT_EQ(c[QStringLiteral("t")].toString(), QLatin1String(e.type)) << e.row << "," << e.column;
        // Entries written with {} hold a null QJsonValue, so only their type is compared.
        if (!e.value.isUndefined() && !e.value.isNull()) {
            EXPECT_EQ(c[QStringLiteral("v")], e.value) << e.row << "," << e.column;
        }
    }
    // Dates carry a format that shows the date.
    EXPECT_TRUE(cellAt(book, 3, 4)[QStringLiteral("format")].toString().contains(QStringLiteral("dd/mm/yyyy")));
    // The date column is checked for a date format and the datetime column for one with hours and
    // minutes.
    EXPECT_TRUE(cellAt(book, 3, 5)[QStringLiteral("format")].toString().contains(QStringLiteral("hh:mm")));
    // Every column has an entry of its own.
    EXPECT_EQ(book[QStringLiteral("widths")].toObject().size(), header.size());
}

// Two exports to the same path, each answered No at the completion question.
TEST_F(PrintFormTest, EachExportAddsOneMoreEmptySheetAndOverwritesWithoutAsking) {
    TF_Print_Form5 form;
    auto q = rows();
    const QString file = path(QStringLiteral("duas.xlsx"));
    dialogs.expectMessage(Button::No);
    form.exportar_excel2(q.get(), file);
    dialogs.expectMessage(Button::No);
    form.exportar_excel2(q.get(), file);
    // If the export asked before replacing the file, an unqueued box would have failed the test
    // here.
    EXPECT_EQ(dialogs.calls().size(), 2);  // no question about the existing file
    const QJsonObject book = test::ReadWorkbook(file);
    // Each export adds one empty sheet: after two runs, Sheet2 and Sheet3 follow the data sheet.
    EXPECT_EQ(SheetNames(book), (QStringList{QStringLiteral("Relatório"), QStringLiteral("Sheet2"), QStringLiteral("Sheet3")}));
    EXPECT_EQ(book[QStringLiteral("rows")].toArray().size(), 4);  // the first sheet is filled anew, not added to
}

// A condition that is never true yields an open dataset with the table's columns and no rows.
TEST_F(PrintFormTest, AnEmptyDatasetGivesTheHeaderRowOnly) {
    TF_Print_Form5 form;
    auto q = data.query(QStringLiteral("select * from vorna.exporta where 1 = 0"));
    q->Open();
    dialogs.expectMessage(Button::No);
    const QString file = path(QStringLiteral("vazia.xlsx"));
    form.exportar_excel2(q.get(), file);
    const QJsonArray table = test::ReadWorkbook(file)[QStringLiteral("rows")].toArray();
    ASSERT_EQ(table.size(), 1);
    // The header row still has all ten columns of vorna.exporta.
    EXPECT_EQ(table.at(0).toArray().size(), 10);
}

// Yes at the completion question asks for the workbook to be opened. The scripted open either
// succeeds or fails, and a failure must be followed by a warning box answered with Ok.
TEST_F(PrintFormTest, OpeningTheWorkbookFallsBackToAWarning) {
    struct Case {
        bool started;
        int boxes;
    } cases[] = {{true, 1}, {false, 2}};
    for (const Case& c : cases) {
        // The fixture's dialog log is shared by both cases, so it is emptied before each one. The
        // same file is overwritten by the second case.
        dialogs.clear();
        TF_Print_Form5 form;
        auto q = rows();
        const QString file = path(QStringLiteral("abrir.xlsx"));
        dialogs.expectMessage(Button::Yes);
        dialogs.expectOpenInSpreadsheet(c.started);
        if (!c.started)
            dialogs.expectMessage(Button::Ok);
        form.exportar_excel2(q.get(), file);
        // No answers are left, so when the open fails the warning was actually shown.
        ASSERT_EQ(dialogs.pendingAnswers(), 0);
        const auto& calls = dialogs.calls();
        // The second call is the request to open the workbook, and it carries the exported file
        // path as its text.
        EXPECT_EQ(calls[1].type, ScriptedDialogs::Type::OpenInSpreadsheet);
        EXPECT_EQ(calls[1].text, file);
        if (!c.started) {
            EXPECT_EQ(calls[2].kind, MessageKind::Warning);
            EXPECT_EQ(calls[2].caption, QStringLiteral(".:: Advertência ::."));
            EXPECT_EQ(calls[2].text, QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\n"
                                                    "Verifique se algum destes softwares estão instalado!"));
        }
        EXPECT_TRUE(QFile::exists(file));  // the file stays
    }
}

// The parent directory does not exist, so the workbook cannot be written. The error is shown in a
// box instead of thrown.
TEST_F(PrintFormTest, AFailedSpreadsheetExportEndsInOneBoxAndLeavesNoFile) {
    TF_Print_Form5 form;
    auto q = rows();
    const QString file = path(QStringLiteral("nao-existe/planilha.xlsx"));
    dialogs.expectMessage(Button::Ok);
    EXPECT_NO_THROW(form.exportar_excel2(q.get(), file));
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls()[0].kind, MessageKind::Information);
    // The box's own line, then why.
    EXPECT_EQ(dialogs.calls()[0].text.section(QStringLiteral("\r\n"), 0, 0),
              QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o "
                             "programa: Office ou OpenOffice."));
    // Everything after the first line must name the path that failed.
    EXPECT_TRUE(dialogs.calls()[0].text.section(QStringLiteral("\r\n"), 1).contains(QStringLiteral("nao-existe")))
        << dialogs.calls()[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(file));
    // Nothing half-written is left beside the target either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

// A file, then the same file again with No, then again with Yes, checks each branch of the
// overwrite question.
TEST_F(PrintFormTest, ThePdfExportAsksBeforeReplacingAFile) {
    TF_Print_Form5 form;
    auto q = rows();
    NamesReport names(q.get());
    TppReport& report = names.report;

    const QString file = path(QStringLiteral("relatorio.pdf"));
    // A new file: no question, the file, then the success box.
    dialogs.expectMessage(Button::Ok);
    form.exportar_pdf(&report, file);
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("Relatório exportado com sucesso"));
    // The export switches the report to PDF output with no print dialog.
    EXPECT_EQ(report.DeviceType, TppDeviceType::PDFFile);
    EXPECT_FALSE(report.ShowPrintDialog);
    QProcess text;
    // pdftotext must be installed. With "-" it writes the text to standard output, and the call
    // waits at most 30 seconds.
    text.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains(QStringLiteral("Picanha maturada")));

    // An existing file and No: nothing written, nothing more said.
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
    old.write("anterior");
    old.close();
    // Only the boxes of this export are counted from here on.
    dialogs.clear();
    dialogs.expectMessage(Button::No);
    form.exportar_pdf(&report, file);
    ASSERT_EQ(dialogs.calls().size(), 1);
    // The question is a warning box, and No ends the export without a success box.
    EXPECT_EQ(dialogs.calls()[0].kind, MessageKind::Warning);
    EXPECT_EQ(dialogs.calls()[0].text,
              QStringLiteral("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    // The old contents are untouched.
    EXPECT_EQ(old.readAll(), QByteArray("anterior"));
    old.close();

    // Yes: replaced.
    dialogs.clear();
    // Yes at the overwrite question, then Ok at the success box.
    dialogs.expectMessage(Button::Yes);
    dialogs.expectMessage(Button::Ok);
    form.exportar_pdf(&report, file);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    // The file now starts with the PDF header, so it was replaced.
    EXPECT_TRUE(old.read(5) == QByteArray("%PDF-"));
}

// A detail field the query lacks makes the report engine throw while generating.
TEST_F(PrintFormTest, EngineErrorsOfThePdfExportReachTheCaller) {
    TF_Print_Form5 form;
    // The detail band reads a field the query does not have.
    TppReport report;
    auto q = rows();
    TppDBPipeline pipeline(q.get());
    report.setDataPipeline(&pipeline);
    report.Detail().AddDBText(QStringLiteral("NAO_EXISTE"), QRectF(0, 0, 80, 5));
    // The exception is not caught inside exportar_pdf. No box is shown and no file is left behind.
    EXPECT_THROW(form.exportar_pdf(&report, path(QStringLiteral("erro.pdf"))), Exception);
    EXPECT_TRUE(dialogs.calls().isEmpty());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("erro.pdf"))));
}

// exportar_excel writes one sheet and, on success, shows an Ok box instead of asking to open the
// file.
TEST_F(PrintFormTest, TheAutomationVariantReadsValuesFromTheirTextAndWidensColumns) {
    TF_Print_Form5 form;
    auto q = rows();
    const QString file = path(QStringLiteral("automacao.xlsx"));
    dialogs.expectMessage(Button::Ok);
    // With 0 as the third argument the export reaches at least column H.
    form.exportar_excel(q.get(), file, 0);
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("Relatório exportado com sucesso"));
    const QJsonObject book = test::ReadWorkbook(file);
    EXPECT_EQ(SheetNames(book).size(), 1);
    // Numbers and dates read from the text; other texts stay texts.
    EXPECT_EQ(cellAt(book, 2, 3)[QStringLiteral("t")].toString(), QStringLiteral("float"));  // "0,25"
    EXPECT_EQ(cellAt(book, 2, 4)[QStringLiteral("t")].toString(), QStringLiteral("datetime"));
    EXPECT_EQ(cellAt(book, 3, 7)[QStringLiteral("t")].toString(), QStringLiteral("str"));
    // 16 characters widened the column to 21 (the file stores it with the
    // spreadsheet's own padding).
    EXPECT_EQ(std::floor(book[QStringLiteral("widths")].toObject()[QStringLiteral("H")].toDouble()), 21.0);

    // Three columns only.
    dialogs.clear();
    dialogs.expectMessage(Button::Yes);  // the file exists now
    dialogs.expectMessage(Button::Ok);
    // Here 3 limits the export to the first three columns.
    form.exportar_excel(q.get(), file, 3);
    EXPECT_EQ(test::ReadWorkbook(file)[QStringLiteral("rows")].toArray().at(0).toArray().size(), 3);
}

namespace {

// A report window as a derived window makes one: its own handlers bound to
// the buttons before the click guard is installed.
class ReportWindow : public TF_Print_Form5 {
public:
    // DeferCreate holds back FormCreate, so the line edits and the Imprime handler exist before
    // this constructor calls FormCreate itself.
    explicit ReportWindow(std::function<void(QObject*)> onPreview) : TF_Print_Form5(nullptr, DeferCreate{}),
                                                                      onPreview_(std::move(onPreview)) {
        // Two edits give the focus something to leave and Enter something to move to.
        field = new QLineEdit(ClientArea);
        field->setGeometry(10, 10, 100, 21);
        second = new QLineEdit(ClientArea);
        second->setGeometry(10, 40, 100, 21);
        // "&Imprime" runs the preview handler too, as the price report does.
        setOnClick(B_Imprime, [this](QObject* s) { B_VisualizaClick(s); });
        // This must come last, so that the guard wraps the handler bound just above.
        FormCreate(this);
    }
    // Every preview run, from either button, goes to the callback given to the constructor.
    void B_VisualizaClick(QObject* Sender) override { onPreview_(Sender); }

    QLineEdit* field;
    QLineEdit* second;

private:
    std::function<void(QObject*)> onPreview_;
};

} // namespace

TEST_F(PrintFormTest, TheClickGuardKeepsOneRunAtATime) {
    int runs = 0;
    bool focusLeftFirst = false;
    // The callback needs the window, which does not exist yet when the lambda is built, so the
    // pointer is filled in after construction.
    ReportWindow* self = nullptr;
    ReportWindow window([&](QObject*) {
        ++runs;
        // Records whether the focus had already left the edit when the handler began.
        focusLeftFirst = self->focusWidget() == nullptr;
        // The guard flag is set for the whole run of the handler.
        EXPECT_TRUE(self->BotaoClicado);
        // A second click on either button while this one runs does nothing.
        self->B_Visualiza->click();
        self->B_Imprime->click();
    });
    self = &window;
    test::showActive(&window);
    window.field->setFocus();
    // One outer click gives one run, although the handler clicks both buttons again inside it.
    window.B_Visualiza->click();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(focusLeftFirst);
    // The flag is cleared once the handler returns.
    EXPECT_FALSE(window.BotaoClicado);
    // Imprime reaches the same handler once the guard is free.
    window.B_Imprime->click();
    EXPECT_EQ(runs, 2);
}

TEST_F(PrintFormTest, TheGuardIsClearedWhenTheHandlerFailsAndTheErrorIsReported) {
    QStringList reported;
    // Exceptions from click handlers go to this hook, which collects their messages.
    TApplication::instance()->OnException = [&](QObject*, const std::exception& e) {
        reported << ExceptionMessage(e);
    };
    int runs = 0;
    ReportWindow window([&](QObject*) {
        ++runs;
        throw Exception(QStringLiteral("falhou"));
    });
    // The second click runs again, so the guard was cleared after the throw.
    window.B_Visualiza->click();
    window.B_Visualiza->click();
    // The hook captures a local list by reference, so it is removed before the test returns and
    // later tests cannot write into a destroyed list.
    TApplication::instance()->OnException = nullptr;
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(reported, (QStringList{QStringLiteral("falhou"), QStringLiteral("falhou")}));
    EXPECT_FALSE(window.BotaoClicado);
}

TEST_F(PrintFormTest, AFieldThatRefusesToLetTheFocusGoStopsTheReport) {
    int runs = 0;
    ReportWindow window([&](QObject*) { ++runs; });
    test::showActive(&window);
    // A field check that fails keeps the focus in its field.
    QObject::connect(window.field, &QLineEdit::editingFinished, window.field, [&] {
        if (window.field->text() == QLatin1String("x"))
            window.field->setFocus();
    });
    window.field->setFocus();
    test::typeText(QStringLiteral("x"));
    // The focus cannot leave the edit, so the handler does not run and the guard is not left set.
    window.B_Visualiza->click();
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(window.BotaoClicado);
    EXPECT_TRUE(window.field->hasFocus());
}

TEST_F(PrintFormTest, DoubleClickingVisualizaOpensOnePreview) {
    auto q = rows();
    NamesReport names(q.get());
    ReportWindow* self = nullptr;
    // Preview opens the report in a modal TF_Preview window.
    ReportWindow window([&](QObject* sender) { self->Preview(sender, &names.report); });
    self = &window;
    test::showActive(&window);

    ModalScript modal;
    // Any modal window beyond the one expected fails the test.
    modal.setOnUnexpected([](QWidget* w) { ADD_FAILURE() << "a second window: " << w->objectName().toStdString(); });
    modal.expect([&](QWidget* preview) {
        EXPECT_NE(qobject_cast<TF_Preview*>(preview), nullptr);
        // The guard is still set while the preview is open, so this click opens nothing.
        window.B_Visualiza->click();  // the second click of a double click
        static_cast<QDialog*>(preview)->close();
    });
    window.B_Visualiza->click();
    EXPECT_EQ(modal.shown(), 1);
    EXPECT_FALSE(window.BotaoClicado);
    TApplication::ProcessMessages();  // the preview window is released
}

TEST_F(PrintFormTest, EnterMovesToTheNextField) {
    // A handler that does nothing, since only key handling is tested.
    ReportWindow window([](QObject*) {});
    test::showActive(&window);
    window.field->setFocus();
    test::typeText(QStringLiteral("ab"));
    // Return is sent with its text "\r". The focus moves on, and the edit's text does not change.
    test::pressKey(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_TRUE(window.second->hasFocus());
    EXPECT_EQ(window.field->text(), QStringLiteral("ab"));
}

TEST_F(PrintFormTest, TextsFollowTheLibraryLanguage) {
    TDataModule_Library module;
    // The form takes its texts from this global module. It is set back to null at the end, because
    // it points to a local object.
    DataModule_Library = &module;
    TF_Print_Form5 form;
    test::showActive(&form);
    test::saveSnapshot(&form, QStringLiteral("print_form5"));
    // The form opens at 481 by 199 with the Portuguese title.
    EXPECT_EQ(form.size(), QSize(481, 199));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Relatorio"));
    // The export and send buttons are hidden on this form.
    EXPECT_FALSE(form.B_Exportar->isVisible());
    EXPECT_FALSE(form.B_Envia->isVisible());
    // The visible buttons abut, "&Sair" right after "&Imprime".
    EXPECT_EQ(form.B_Imprime->geometry().left() - form.B_Visualiza->geometry().left(), 65);
    EXPECT_EQ(form.B_Sair->geometry().left() - form.B_Imprime->geometry().left(), 65);

    const struct {
        int language;
        const char* title;
        const char* view;
        const char* exit;
        const char* exitHint;
    } cases[] = {{2, "Reporte", "&Ver", "&Salir", "Cierre la ventana"},
                 {3, "Report", "&View", "E&xit", "Close the window"},
                 {1, "Relatorio", "&Visualiza", "&Sair", "Fechar a janela"}};
    for (const auto& c : cases) {
        // The cases show language 2 with Spanish texts, 3 with English texts and 1 with Portuguese
        // texts. Ending on 1 returns the form to its first texts.
        module.siLangDispatcher_Main->setActiveLanguage(c.language);
        EXPECT_EQ(form.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(form.B_Visualiza->text(), QString::fromUtf8(c.view));
        EXPECT_EQ(form.B_Sair->text(), QString::fromUtf8(c.exit));
        EXPECT_EQ(form.B_Sair->toolTip(), QString::fromUtf8(c.exitHint));
    }
    DataModule_Library = nullptr;
}
