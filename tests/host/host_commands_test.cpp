/*
 * Drives vorna-host as a child process over a fresh copy of the demo database and checks what each
 * command leaves behind. Workbooks are read back by openpyxl through the system Python, and PDFs
 * are turned to text by pdftotext. Window previews are saved as PNGs, and their pixel size tells
 * which window opened. The fixture's host() adds --db for the test's database, and file() places
 * every output in the test's temporary folder. Status 0 means success, 1 a failure while working,
 * such as a missing folder or a bad column, and 2 a command line refused before it runs.
 */
#include "tests/support/host_process.h"
#include "tests/support/demo_fixture.h"
#include "tests/forms/xlsx_reader.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Exit status and the host's decoded stdout and stderr; code stays -1 unless a run sets it.
struct Result {
    int code = -1;
    QString out;
    QString err;
};

// Google Test builds a new fixture for each test, so every test gets its own demo database copy
// and output folder.
class HostCommandTest : public testing::Test {
protected:
    // Runs vorna-host on the test's copy of the demo database, with its own
    // configuration and no display.
    Result host(QStringList args) {
        // The report window keeps its filters in the environment's private
        // cache folder.
        args << QStringLiteral("--db") << demo.folder();
        const vorna::test::HostResult r = vorna::test::runHost(args, out);
        return {r.code, r.outText(), r.errText()};
    }
    // Output paths sit in the temporary folder, which is removed with the fixture, so tests never
    // see each other's files.
    QString file(const QString& name) const { return out.filePath(name); }

    vorna::test::DemoDatabase demo;
    QTemporaryDir out;
};

} // namespace

// The output name has no extension, and the bound parameter :primeira must reach the statement for
// the first data row to be company 2.
TEST_F(HostCommandTest, ExportWritesAWorkbookAnIndependentReaderReads) {
    const Result r = host({"export", "--xlsx", file("empresas"), "--param", "primeira=2",
                           "select codigo_empresa, razao_social from vorna_fis.empresa "
                           "where codigo_empresa >= :primeira order by codigo_empresa"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("row(s) written to"))) << r.out.toStdString();
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VORNA_READ_XLSX_SCRIPT), file("empresas")});
    ASSERT_TRUE(reader.waitForFinished(60000));
    const QJsonObject book = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    const QJsonArray rows = book[QStringLiteral("rows")].toArray();
    // At least the header row and one data row are needed; on failure, the reader's stderr tells
    // why it could not parse.
    ASSERT_GE(rows.size(), 2) << reader.readAllStandardError().toStdString();
    EXPECT_EQ(book[QStringLiteral("sheets")].toArray().at(0).toString(), QStringLiteral("Relatório"));
    // Row 0 is the header, whose first cell is the column name in capitals.
    EXPECT_EQ(rows.at(0).toArray().at(0).toObject()[QStringLiteral("v")].toString(), QStringLiteral("CODIGO_EMPRESA"));
    // With primeira=2 and the order by, codes below 2 are left out, so the first data row starts
    // with 2.
    EXPECT_EQ(rows.at(1).toArray().at(0).toObject()[QStringLiteral("v")].toInt(), 2);
}

TEST_F(HostCommandTest, ExportWritesAPdfAndAsksBeforeReplacingIt) {
    const QStringList args = {"export", "--pdf", file("empresas.pdf"), "--title", "Empresas do grupo",
                              "select codigo_empresa, razao_social from vorna_fis.empresa"};
    Result r = host(args);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QProcess text;
    // The "-" argument makes pdftotext write the text to stdout instead of a file.
    text.start(QStringLiteral("pdftotext"), {file("empresas.pdf"), QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString pdf = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(pdf.contains(QStringLiteral("Empresas do grupo")));
    EXPECT_TRUE(pdf.contains(QStringLiteral("RAZAO_SOCIAL")));

    r = host(args);  // the file is there now: left alone without --force
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("O Arquivo informado já existe."))) << r.err.toStdString();
    // QStringList(args) copies the const list so --force can be appended.
    r = host(QStringList(args) << QStringLiteral("--force"));
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
}

TEST_F(HostCommandTest, ExportRefusesWhatItCannotDo) {
    const struct {
        QStringList args;
        int code;
        const char* message;
    } cases[] = {
        {{"export", "select 1 from dual"}, 2, "choose one of --xlsx FILE or --pdf FILE"},
        {{"export", "--xlsx", "", "select 1 from dual"}, 2, "the output file name is empty"},
        {{"export", "--pdf", "x.pdf"}, 2, "give exactly one statement"},
        {{"export", "--xlsx", "x.xlsx", "select nada from vorna_fis.empresa"}, 1, "no such column: nada"},
    };
    // Status 2 marks a command line refused before any statement runs; status 1 marks the last
    // case, where the statement reaches the database and fails on an unknown column.
    for (const auto& c : cases) {
        const Result r = host(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
    }
}

TEST_F(HostCommandTest, AWorkbookExportSaysWhatItMendedAndWhyItFailed) {
    // Latin-1 bytes of an old row and a NUL: mended, said, and the run succeeds.
    Result r = host({"export", "--xlsx", file("legado.xlsx"),
                     "select cast(x'4fe7' as text) v, cast(x'610062' as text) w from dual"});
    // The mending is only reported on stderr; the run still exits 0 and writes its one row.
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("1 row(s) written to"))) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Exportação concluída! \n"
                                              "1 caractere inválido foi substituído por \"\uFFFD\".\n"
                                              "1 caractere que a planilha não aceita (como o NUL) foi retirado.\n"
                                              "Deseja visualizar a planilha?")))
        << r.err.toStdString();
    const QJsonArray rows = vorna::test::ReadWorkbook(file("legado.xlsx"))[QStringLiteral("rows")].toArray();
    // x'4fe7' gives O followed by a byte that is not valid UTF-8, shown as O and U+FFFD; x'610062'
    // puts a NUL between a and b, and dropping it leaves ab.
    EXPECT_EQ(vorna::test::CellAt(rows, 1, 0)[QStringLiteral("shown")].toString(), QStringLiteral("O\uFFFD"));
    EXPECT_EQ(vorna::test::CellAt(rows, 1, 1)[QStringLiteral("shown")].toString(), QStringLiteral("ab"));

    // A folder that is not there: the box's line, then why, and status 1.
    const QString missing = file("falta");
    // The parent folder falta is never created, so writing the workbook must fail.
    r = host({"export", "--xlsx", missing + QStringLiteral("/planilha.xlsx"), "select 1 from dual"});
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(r.out.contains(QStringLiteral("written to"))) << r.out.toStdString();
    const QString box = QStringLiteral("vorna-host: Erro ao Gerar Arquivo! Por favor verifique se esta instalado o "
                                       "programa: Office ou OpenOffice.\n");
    ASSERT_TRUE(r.err.contains(box)) << r.err.toStdString();
    // Takes the text after the box's line, up to the next newline: that reason line must name the
    // missing folder.
    EXPECT_TRUE(r.err.section(box, 1).section(u'\n', 0, 0).contains(missing)) << r.err.toStdString();
}

// One row more than a sheet holds, through the real program: it goes on in
// a second sheet, under the header row again, and the run says so.
TEST_F(HostCommandTest, AWorkbookPastASheetsRowsGoesOnInASecondSheet) {
    // The recursive query yields 1 to 1048576, one data row more than a sheet's 1,048,576 rows can
    // hold once the header takes the first.
    const Result r = host({"export", "--xlsx", file("linhas.xlsx"),
                           "with recursive c(x) as (select 1 union all select x + 1 from c where x < 1048576) "
                           "select x as linha from c"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("1048576 row(s) written to"))) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Exportação concluída! \n"
                                              "As linhas além de 1.048.576 continuam na planilha \"Relatório 2\".\n"
                                              "Deseja visualizar a planilha?")))
        << r.err.toStdString();
    // Outline mode, since a million rows are too many to print whole.
    const QJsonObject book = vorna::test::ReadWorkbook(file("linhas.xlsx"), true);
    const QJsonArray sheets = book[QStringLiteral("sheets")].toArray();
    // The third name is pinned too, so any change in the sheets the workbook carries shows here.
    EXPECT_EQ(sheets.toVariantList(), (QVariantList{QStringLiteral("Relatório"), QStringLiteral("Relatório 2"),
                                                    QStringLiteral("Sheet2")}));
    const QJsonArray outline = book[QStringLiteral("outline")].toArray();
    // Asserted so the at(0) and at(1) below are both in range.
    ASSERT_EQ(outline.size(), 3);
    // Reads the first cell's value through QVariant as text, so numbers and strings compare alike,
    // 1 as "1".
    const auto value = [](const QJsonValue& row) {
        return row.toArray().at(0).toObject()[QStringLiteral("v")].toVariant().toString();
    };
    // The first sheet is full: the header and rows 1 to 1,048,575.
    const QJsonObject first = outline.at(0).toObject();
    // That is 1,048,576 rows: one header plus 1,048,575 data rows.
    EXPECT_EQ(first[QStringLiteral("rows")].toInt(), 1048576);
    EXPECT_EQ(value(first[QStringLiteral("head")].toArray().at(0)), QStringLiteral("LINHA"));
    EXPECT_EQ(value(first[QStringLiteral("head")].toArray().at(1)), QStringLiteral("1"));
    EXPECT_EQ(value(first[QStringLiteral("last")]), QStringLiteral("1048575"));
    // The second: the header again and the last row.
    const QJsonObject second = outline.at(1).toObject();
    // Two rows: the repeated header and row 1,048,576, the one that did not fit.
    EXPECT_EQ(second[QStringLiteral("rows")].toInt(), 2);
    EXPECT_EQ(value(second[QStringLiteral("head")].toArray().at(0)), QStringLiteral("LINHA"));
    EXPECT_EQ(value(second[QStringLiteral("last")]), QStringLiteral("1048576"));
}

TEST_F(HostCommandTest, PostingAnInvoiceOpensTheInconsistencyWindow) {
    // With --preview-png the window is saved to a file instead of needing a display; invoice 1003
    // leaves no inconsistencies recorded.
    const Result r = host({"post", "--invoice", "1003", "--preview-png", file("inconsistencias.png")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("inconsistencies left recorded: 0"))) << r.out.toStdString();
    const QImage picture(file("inconsistencias.png"));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(885, 560));  // the inconsistency window, not the message box

    // An invoice number the demo database lacks fails with status 1.
    const Result none = host({"post", "--invoice", "424242", "--preview-png", file("x.png")});
    EXPECT_EQ(none.code, 1);
    EXPECT_TRUE(none.err.contains(QStringLiteral("no invoice with the number 424242"))) << none.err.toStdString();
    // Without --preview-png the window needs a display, which these runs lack, so the command is
    // refused with 2.
    const Result headless = host({"post", "--invoice", "1003"});
    EXPECT_EQ(headless.code, 2);
    EXPECT_TRUE(headless.err.contains(QStringLiteral("needs a display")));
}

TEST_F(HostCommandTest, LookupsOpenOverTheDemoDatabase) {
    const struct {
        QStringList args;
        QSize size;
    } cases[] = {
        {{"lookup", "global5", "--sql", "select codigo_produto \"Código\", descricao \"Descrição\" from vorna_ven.produto"},
         QSize(540, 438)},
        {{"lookup", "global2", "--field", "3", "--sql",
          "select numero_tabela \"Número Tabela\", codigo_empresa \"Empresa\", descricao \"Descrição\" "
          "from vorna_ven.tabela_preco where tipo_preco = 'UN'"},
         QSize(705, 440)},
        {{"lookup", "global", "--word-search", "--result", "2", "--sql",
          "select codigo_produto, descricao from vorna_ven.produto where upper(descricao) like :WordSearch"},
         QSize(426, 336)},
        {{"lookup", "report", "--multiple", "--active", "ATIVO", "--sql",
          "select 0 sel, codigo_almoxarifado \"Código\", nome \"Nome\", ativo from vorna_mat.almoxarifado"},
         QSize(526, 380)},
    };
    // n is pre-incremented, so the pictures are lookup1.png to lookup4.png, one per case.
    int n = 0;
    for (const auto& c : cases) {
        const QString picture = file(QStringLiteral("lookup%1.png").arg(++n));
        const Result r = host(QStringList(c.args) << "--preview-png" << picture);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        // A preview picks no row, so each lookup ends cancelled with status 0.
        EXPECT_TRUE(r.out.contains(QStringLiteral("nothing chosen (cancelled)"))) << r.out.toStdString();
        // Each kind and its columns give a window of its own pixel size; on a mismatch the kind is
        // named.
        EXPECT_EQ(QImage(picture).size(), c.size) << c.args.at(1).toStdString();
    }
    // A --sql without its statement, or a kind the host does not know, is refused with 2.
    const Result bad = host({"lookup", "global5", "--preview-png", file("x.png")});
    EXPECT_EQ(bad.code, 2);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("--sql needs the statement"))) << bad.err.toStdString();
    const Result wrong = host({"lookup", "other", "--sql", "select 1 from dual"});
    EXPECT_EQ(wrong.code, 2);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("give one kind"))) << wrong.err.toStdString();
}

// Runs the price report three times: to PDF for company 1, warehouse 0 and tables 1 and 2;
// modeless to a workbook for table 2; and for table 3, which is refused.
TEST_F(HostCommandTest, ThePriceReportIsFilledAsAUserWouldAndWritten) {
    const Result pdf = host({"price-report", "--company", "1", "--warehouse", "0", "--tables", "1,2", "--pdf",
                             file("tabelas.pdf")});
    ASSERT_EQ(pdf.code, 0) << pdf.err.toStdString();
    QProcess text;
    // The -layout option keeps the page's layout in the extracted text.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file("tabelas.pdf"), QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("Relatório Múltiplas Tabelas Preço"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("VEN119")));

    const Result xlsx = host({"price-report", "--modeless", "--tables", "2", "--xlsx", file("tabelas.xlsx")});
    ASSERT_EQ(xlsx.code, 0) << xlsx.err.toStdString();
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VORNA_READ_XLSX_SCRIPT), file("tabelas.xlsx")});
    ASSERT_TRUE(reader.waitForFinished(60000));
    const QJsonObject book = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    const QJsonArray rows = book[QStringLiteral("rows")].toArray();
    ASSERT_GT(rows.size(), 1);
    // The workbook's header begins with the CODIGO_PRODUTO column.
    EXPECT_EQ(rows.at(0).toArray().at(0).toObject()[QStringLiteral("v")].toString(), QStringLiteral("CODIGO_PRODUTO"));

    // A table the company does not have as unit prices: the window says so.
    const Result refused = host({"price-report", "--tables", "3", "--pdf", file("recusado.pdf")});
    // The refusal is a working failure, status 1, and its warning text reaches stderr.
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("Atenção! Tabela 3 não é do Tipo Único!"))) << refused.err.toStdString();
}
