/*
 * Tests the TF_RelatorioExportar dialog that TF_Print_Form5::exportar_relatorio opens, and
 * TF_Consult_Form5's reordering on title clicks and its Localiza button. ExportDialogTest opens a
 * query on vorna.produtos and binds it through a pipeline to a report that prints NOME.
 * shownDialog hands that query and report to a new dialog and shows it, and the tests then type a
 * path, pick a format and press Salvar. ScriptedDialogs answers every box, and any box that was
 * not queued fails the test. ConsultFormTest runs CliqueTitulo on a grid's query and reads back
 * both the rewritten SQL and the rows it returns.
 */
#include "forms/consult_form5.h"
#include "forms/db_grid.h"
#include "forms/print_form5.h"
#include "forms/relatorio_exportar.h"
#include "forms_test_support.h"
#include "grid_data.h"
#include "platform/app/application.h"
#include "platform/app/modal_script.h"
#include "platform/app/scripted_dialogs.h"
#include "platform/report/db_pipeline.h"
#include "platform/report/report.h"
#include "xlsx_reader.h"

#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vorna;

namespace {

class ExportDialogTest : public testing::Test {
protected:
    ExportDialogTest() : data(4) {
        // The query is opened before the pipeline is built on it. Members are destroyed in reverse
        // order: report first, then pipeline, then rows.
        rows = data.query(QStringLiteral("select codigo, nome, preco from vorna.produtos order by codigo"));
        rows->Open();
        pipeline = std::make_unique<TppDBPipeline>(rows.get());
        report.setDataPipeline(pipeline.get());
        report.Detail().Height = 5;
        report.Detail().AddDBText(QStringLiteral("NOME"), QRectF(0, 0, 80, 5));
        // An unqueued box becomes a failure, so every message in these tests must be expected.
        dialogs.setOnUnexpected([](const QString& d) { ADD_FAILURE() << "unexpected dialog: " << d.toStdString(); });
    }

    // The dialog as exportar_relatorio leaves it, shown.
    std::unique_ptr<TF_RelatorioExportar> shownDialog() {
        // The caller owns the dialog, and it is shown before it is returned.
        auto d = std::make_unique<TF_RelatorioExportar>();
        d->Q_Registro = rows.get();
        d->ppRelatorio = &report;
        test::showActive(d.get());
        return d;
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    test::GridData data;
    std::unique_ptr<TQuery> rows;
    std::unique_ptr<TppDBPipeline> pipeline;
    TppReport report;
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    ScopedDialogs scope{dialogs};
};

} // namespace

TEST_F(ExportDialogTest, AnEmptyPathIsRefusedAndTheFocusGoesBackToIt) {
    auto d = shownDialog();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Exportar"));
    // The dialog opens on its first format, the spreadsheet one, with Salvar as its action button.
    EXPECT_EQ(d->cxComboFormaExportar->currentText(), QStringLiteral("Excel"));
    EXPECT_EQ(d->B_Localiza->text(), QStringLiteral("&Salvar"));
    EXPECT_FALSE(d->b_detalhe->isVisible());
    EXPECT_FALSE(d->b_imprime->isVisible());
    test::saveSnapshot(d.get(), QStringLiteral("relatorio_exportar"));
    dialogs.expectMessage(Button::Ok);
    // The focus starts on the combo, so the test can see it move to the path field.
    d->cxComboFormaExportar->setFocus();
    d->B_Localiza->click();
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls()[0].text,
              QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"));
    // The refusal puts the focus back in the empty path field, and the dialog stays open.
    EXPECT_TRUE(d->caminho->hasFocus());
    EXPECT_TRUE(d->isVisible());
}

TEST_F(ExportDialogTest, SavingTwiceAsExcelWritesTheFileTwiceWithOneMoreSheet) {
    auto d = shownDialog();
    const QString file = path(QStringLiteral("produtos.xlsx"));
    // The path is typed into the field, as a user would enter it.
    d->caminho->setFocus();
    test::typeText(file);
    for (int i = 0; i < 2; ++i) {
        dialogs.expectMessage(Button::No);
        // No at the completion question, each time, so the workbook is not opened.
        d->B_Localiza->click();
    }
    EXPECT_EQ(dialogs.pendingAnswers(), 0);
    EXPECT_TRUE(d->isVisible());  // the dialog stays open after a save
    const QJsonObject book = test::ReadWorkbook(file);
    // Two saves leave the data sheet and two empty ones, as in the print form's own export.
    EXPECT_EQ(book[QStringLiteral("sheets")].toArray().size(), 3);
    // The header row plus the query's rows: the second save fills the first sheet anew instead of
    // adding to it.
    EXPECT_EQ(book[QStringLiteral("rows")].toArray().size(), 5);
}

TEST_F(ExportDialogTest, PdfGetsAnotherDotPdfWhateverThePathEndsWith) {
    auto d = shownDialog();
    // Index 1 picks the PDF format.
    d->cxComboFormaExportar->setCurrentIndex(1);
    // A name chosen in the file dialog gets its default extension, "xlsx".
    dialogs.expectSaveFile(path(QStringLiteral("relatorio.xlsx")));
    d->b_arquivo->click();
    // The file dialog's default suffix stays "xlsx" even with PDF selected.
    EXPECT_EQ(dialogs.calls()[0].saveFile.defaultSuffix, QStringLiteral("xlsx"));
    EXPECT_EQ(d->caminho->text(), path(QStringLiteral("relatorio.xlsx")));
    dialogs.expectMessage(Button::Ok);
    d->B_Localiza->click();
    // ".pdf" is appended to the path as it is written.
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("relatorio.xlsx.pdf"))));

    d->caminho->setText(path(QStringLiteral("saida.pdf")));
    dialogs.expectMessage(Button::Ok);
    d->B_Localiza->click();
    // A path that already ends in ".pdf" still gets a second one, and no file is written at the
    // name as typed.
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("saida.pdf.pdf"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("saida.pdf"))));
}

TEST_F(ExportDialogTest, ThePrintFormOpensTheDialogModallyAndReleasesIt) {
    TF_Print_Form5 form;
    ModalScript modal;
    const QString file = path(QStringLiteral("modal.xlsx"));
    // QPointer turns null once the dialog is destroyed, which is how the test checks that it was
    // released.
    QPointer<QWidget> seen;
    modal.expect([&](QWidget* w) {
        auto* d = qobject_cast<TF_RelatorioExportar*>(w);
        ASSERT_NE(d, nullptr);
        seen = d;
        EXPECT_EQ(d->Q_Registro, rows.get());
        EXPECT_EQ(d->ppRelatorio, &report);
        // The column count passed to exportar_relatorio reaches the dialog.
        EXPECT_EQ(d->NumeroTotalColunas, 7);
        test::showActive(d);
        d->caminho->setFocus();
        test::typeText(file);
        dialogs.expectMessage(Button::No);
        d->B_Localiza->click();
        // Escape closes it through "&Sair".
        test::pressKey(Qt::Key_Escape, QString(QChar(0x1B)), Qt::NoModifier, d);
    });
    // exportar_relatorio blocks until the modal dialog closes, and the script above runs while it
    // is shown.
    form.exportar_relatorio(rows.get(), &report, 7);
    EXPECT_EQ(modal.shown(), 1);
    EXPECT_TRUE(QFile::exists(file));
    // Pending events are processed here so the closed dialog can be destroyed before the check.
    TApplication::ProcessMessages();
    EXPECT_TRUE(seen.isNull());  // released
}

namespace {

class ConsultFormTest : public testing::Test {
protected:
    ConsultFormTest() : data(5) {}
    test::GridData data;
};

// Walks the query from First to Eof and collects one field as text. The query is left at Eof.
QStringList column(TQuery& q, const QString& field) {
    QStringList values;
    for (q.First(); !q.Eof(); q.Next())
        values << q.FieldByName(field).AsString();
    return values;
}

} // namespace

TEST_F(ConsultFormTest, TitleClicksReplaceTheOrderAndKeepTheCondition) {
    TF_Consult_Form5 form;
    TDBGrid grid(form.ClientArea);
    auto q = data.query(QStringLiteral("select codigo, nome, ativo from vorna.produtos"));
    // A condition line is added after the select before the query is opened.
    q->SQL().Add(QStringLiteral("where codigo > 1"));
    q->Open();
    grid.setDataSet(q.get());

    // Column 2 is ATIVO. The two markers and an ORDER BY line are appended after the existing
    // lines, and the query is reopened.
    form.CliqueTitulo(&grid, 2);  // ATIVO
    EXPECT_EQ(q->SQL().lines(),
              (QStringList{QStringLiteral("select codigo, nome, ativo from vorna.produtos"), QStringLiteral("where codigo > 1"),
                           QStringLiteral("/* Clausula WHERE */"), QStringLiteral("/* Clausula ORDER BY */"),
                           QStringLiteral("ORDER BY \"ATIVO\"")}));
    EXPECT_TRUE(q->Active());
    // The order is ascending, so the inactive value "0" comes first.
    EXPECT_EQ(column(*q, QStringLiteral("ATIVO")).first(), QStringLiteral("0"));

    // The second click replaces only the line after the ORDER BY marker, so the count stays at 5.
    form.CliqueTitulo(&grid, 1);  // NOME: the earlier order goes, the condition stays
    EXPECT_EQ(q->SQL().Count(), 5);
    EXPECT_EQ(q->SQL()[4], QStringLiteral("ORDER BY \"NOME\""));
    EXPECT_EQ(column(*q, QStringLiteral("NOME")),
              (QStringList{"Produto 2", "Produto 3", "Produto 4", "Produto 5"}));
}

TEST_F(ConsultFormTest, AMarkerOnTheFirstLineCountsAsNoneAndNamesAreQuoted) {
    TF_Consult_Form5 form;
    TDBGrid grid(form.ClientArea);
    // The marker shares the first line with the select. The column's name contains a space and
    // embedded double quotes.
    auto q = data.query(QStringLiteral("/* Clausula ORDER BY */ select codigo \"Nº \"\"x\"\"\" from vorna.produtos"));
    q->Open();
    grid.setDataSet(q.get());
    // The marker text on the select's line does not count as a marker, so both markers are
    // appended. The quotes inside the name are doubled in the ORDER BY line.
    form.CliqueTitulo(&grid, 0);
    EXPECT_EQ(q->SQL().Count(), 4);
    EXPECT_EQ(q->SQL()[1], QStringLiteral("/* Clausula WHERE */"));
    EXPECT_EQ(q->SQL()[3], QStringLiteral("ORDER BY \"Nº \"\"x\"\"\""));
    EXPECT_TRUE(q->Active());
}

TEST_F(ConsultFormTest, LocalizarTakesTheFocusOffTheField) {
    TF_Consult_Form5 form;
    auto* edit = new QLineEdit(form.ClientArea);
    bool exited = false;
    // The flag shows whether the edit saw its editing finish.
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [&] { exited = true; });
    test::showActive(&form);
    edit->setFocus();
    test::typeText(QStringLiteral("7"));
    // Localiza ends the edit, so its editingFinished signal fires and no widget is left with the
    // focus.
    form.B_Localiza->click();
    EXPECT_TRUE(exited);
    EXPECT_EQ(form.focusWidget(), nullptr);
    // On this form the chart button is hidden and the detail button is shown.
    EXPECT_FALSE(form.b_grafico->isVisible());
    EXPECT_TRUE(form.b_detalhe->isVisible());
    test::saveSnapshot(&form, QStringLiteral("consult_form5"));
}
