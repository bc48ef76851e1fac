/*
 * Checks the report engine end to end over the product table. ProductReport lays out an A4 report
 * with header, detail, footer and summary over a query. PrintToDevices builds pages in memory, and
 * the tests read those pages' draw commands or paint them to find where the ink lands. Print sends
 * the same report to a device. The ReportOutput fixture does this in landscape, with scripted
 * dialogs and a record of each endPage number, and the resulting PDF files and pipes are read back
 * with poppler's pdftotext and pdfinfo.
 */
#include "platform/app/scripted_dialogs.h"
#include "platform/core/exception.h"
#include "platform/report/db_pipeline.h"
#include "platform/report/report.h"
#include "report_fixture.h"
#include "tests/support/snapshot.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vorna {
namespace {

using test::pageTexts;
using test::textsEqual;

// A4 portrait, 10 mm margins: 277 mm to print on; a 20 mm header and an
// 8 mm footer leave 249 mm, so 49 detail bands of 5 mm a page.
constexpr int kRowsPerPage = 49;

// `pipeline` is declared before `report`, so it is built before the report takes its address and
// destroyed after it. The query passed in must outlive both.
class ProductReport {
public:
    explicit ProductReport(TQuery& query) : pipeline(&query, QStringLiteral("DBPipeline1"))
    {
        TppPrinterSetup& page = report.PrinterSetup;
        page.PaperWidth = 210.0;
        page.PaperHeight = 297.0;
        page.MarginTop = page.MarginBottom = page.MarginLeft = page.MarginRight = 10.0;
        report.setDataPipeline(&pipeline);

        // The title sits 2 mm into the 20 mm header, and the rule lies on its last millimetre.
        TppBand& header = report.Header();
        header.Height = 20.0;
        header.AddLabel(QStringLiteral("Relatório de Teste"), {0, 2, 190, 7}, ReportFont(14, true)).Name =
            QStringLiteral("titulo");
        auto& rule = header.Add<TppLine>();
        rule.setBounds(0, 19, 190, 1);

        TppBand& detail = report.Detail();
        // 49 bands of 5 mm fill 245 of the 249 mm, leaving 4 mm. That is less than the 6 mm
        // summary, which is why the summary can need a page of its own.
        detail.Height = 5.0;
        detail.AddDBText(QStringLiteral("CODIGO"), {0, 0.5, 12, 4}, ReportFont(8),
                         TppTextAlignment::taRightJustified);
        detail.AddDBText(QStringLiteral("DESCRICAO"), {15, 0.5, 60, 4}, ReportFont(8));
        // The mask has positive;negative sections. The pointer is kept so tests can change its
        // mask or field later. On paper the item starts at 90 mm (10 mm margin + 80).
        price = &detail.AddDBText(QStringLiteral("PRECO"), {80, 0.5, 30, 4}, ReportFont(8),
                                  TppTextAlignment::taRightJustified, QStringLiteral("#,0.0000;-#,0.0000"));
        // ParentHeight stretches the rule to the band's height. It sits at 88 mm on paper, the
        // only line with x above 80 that the footer check looks at.
        auto& rule2 = detail.Add<TppLine>();
        rule2.Position = TppLinePosition::lpLeft;
        rule2.ParentHeight = true;
        rule2.setBounds(78, 0, 1, 5);

        TppBand& footer = report.Footer();
        footer.Height = 8.0;
        footer.AddLabel(QStringLiteral("Pagina"), {150, 2, 20, 5});
        auto& number = footer.Add<TppSystemVariable>(QStringLiteral("pagina"));
        number.VarType = TppVarType::vtPageNo;
        number.Alignment = TppTextAlignment::taRightJustified;
        number.setBounds(170, 2, 20, 5);

        TppBand& summary = report.Summary();
        summary.Height = 6.0;
        summary.AddLabel(QStringLiteral("Fim do relatório"), {0, 1, 60, 5});
    }

    TppDBPipeline pipeline;
    TppReport report;
    TppDBText* price = nullptr;
};

// The codes printed on a page, in order.
QStringList codesOn(const TppPage& page)
{
    // Only all-digit texts pass: the codes and the footer's page number. Descriptions hold
    // letters, and prices hold commas.
    QStringList codes;
    for (const QString& t : pageTexts(page)) {
        if (QRegularExpression(QStringLiteral("^\\d+$")).match(t).hasMatch())
            codes << t;
    }
    return codes;
}

struct PagingCase {
    int rows;
    int pages;
    int rowsOnLastPage;
};

// Lets gtest name each instantiation by its row count in failure messages.
void PrintTo(const PagingCase& c, std::ostream* os)
{
    *os << c.rows << " rows";
}

class ReportPaging : public testing::TestWithParam<PagingCase> {};

TEST_P(ReportPaging, HeaderAndFooterOnEveryPageSummaryAfterTheLastRow)
{
    const PagingCase c = GetParam();
    test::ReportData data(c.rows);
    auto query = data.query(QStringLiteral("select * from produto order by codigo"));
    ProductReport r(*query);
    r.report.PrintToDevices();

    ASSERT_EQ(r.report.PageCount(), c.pages);
    int next = 1;
    for (const TppPage& page : r.report.Pages()) {
        SCOPED_TRACE(page.absolutePageNo);
        EXPECT_EQ(textsEqual(page, QStringLiteral("Relatório de Teste")).size(), 1u);
        const auto number = textsEqual(page, QStringLiteral("Pagina"));
        ASSERT_EQ(number.size(), 1u);
        // The footer sits on the bottom margin: 297 - 10 - 8 + 2.
        EXPECT_NEAR(number.front().rect.top(), 281.0, 1e-6);
        QStringList expected;
        // Every page but the last holds a full 49 rows. With 100 rows, page 3 holds codes 99 and
        // 100.
        const int rowsHere = page.absolutePageNo == c.pages ? c.rowsOnLastPage : kRowsPerPage;
        for (int i = 0; i < rowsHere; ++i)
            expected << QString::number(next++);
        // The page number is the footer's last text.
        QStringList codes = codesOn(page);
        // The footer at 281 mm lies below every detail row, so in top-to-bottom order the page
        // number comes after the codes.
        ASSERT_FALSE(codes.isEmpty());
        EXPECT_EQ(codes.takeLast(), QString::number(page.absolutePageNo));
        EXPECT_EQ(codes, expected);
        const bool last = page.absolutePageNo == c.pages;
        EXPECT_EQ(textsEqual(page, QStringLiteral("Fim do relatório")).size(), last ? 1u : 0u);
    }
    // `next` reaching rows + 1 shows each row was printed exactly once across all pages.
    EXPECT_EQ(next, c.rows + 1);
}

// 100 rows = 49 + 49 + 2. 45 rows use 225 mm, leaving 24 mm, so the summary fits on page 1. With 0
// rows there is still one page, holding header, footer, summary and only the page number "1".
INSTANTIATE_TEST_SUITE_P(
    Rows, ReportPaging,
    testing::Values(PagingCase{100, 3, 2},
                    // Page 2 full to 4 mm of its end: the summary needs a page of its own.
                    PagingCase{98, 3, 0},
                    PagingCase{45, 1, 45},
                    // 49 rows fill the page; the summary goes to the next one.
                    PagingCase{49, 2, 0},
                    PagingCase{0, 1, 0}));

// Detail bands end at most at 10 + 20 + 245 = 275 mm, and the footer starts at 297 − 10 − 8 = 279
// mm. No stretched rule may pass that line.
TEST(Report, DetailBandsNeverReachTheFooter)
{
    test::ReportData data(100);
    auto query = data.query(QStringLiteral("select * from produto order by codigo"));
    ProductReport r(*query);
    r.report.PrintToDevices();
    for (const TppPage& page : r.report.Pages()) {
        for (const TppDrawCommand& c : page.commands) {
            if (const auto* l = std::get_if<TppDrawLine>(&c); l && l->from.x() > 80) {
                EXPECT_LE(l->to.y(), 279.0 + 1e-6) << "vertical rule on page " << page.absolutePageNo;
            }
        }
    }
}

TEST(Report, MasksAlignmentAndNullValues)
{
    test::ReportData data(7);
    auto query = data.query(QStringLiteral("select * from produto order by codigo"));
    ProductReport r(*query);
    // The date item sits at 130 mm on paper, so it does not collide with the price count at 90 mm.
    r.report.Detail().AddDBText(QStringLiteral("DATA"), {120, 0.5, 20, 4}, ReportFont(8),
                                TppTextAlignment::taLeftJustified, QStringLiteral("dd/mm/yyyy"));
    r.report.PrintToDevices();

    const TppPage& page = r.report.Pages().front();
    // Row 1: 1234.56789; row 2: -2469.13578; row 7: null.
    const auto first = textsEqual(page, QStringLiteral("1.234,5679"));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first.front().alignment, Qt::AlignRight);
    // Row 1 lies at 10 mm margin + 20 mm header + 0.5 mm item top = 30.5 mm, and at 10 + 80 = 90
    // mm across.
    EXPECT_EQ(first.front().rect, QRectF(90, 30.5, 30, 4));
    EXPECT_EQ(textsEqual(page, QStringLiteral("-2.469,1358")).size(), 1u);
    // Row 1's date is '2026-03-02' (1 % 28 + 1), formatted as day/month/year.
    EXPECT_EQ(textsEqual(page, QStringLiteral("02/03/2026")).size(), 1u);
    // Seven rows, six prices: the null one prints nothing.
    int prices = 0;
    for (const TppDrawCommand& c : page.commands) {
        if (const auto* t = std::get_if<TppDrawText>(&c); t && t->rect.left() == 90)
            ++prices;
    }
    EXPECT_EQ(prices, 6);
}

// A data text keeps its number mask read from one row to the next; a mask
// changed between two runs must print with the new one, not the one kept.
TEST(Report, ADisplayFormatChangedBetweenRunsPrintsWithTheNewMask)
{
    test::ReportData data(7);
    auto query = data.query(QStringLiteral("select * from produto order by codigo"));
    ProductReport r(*query);
    r.report.PrintToDevices();
    EXPECT_EQ(textsEqual(r.report.Pages().front(), QStringLiteral("1.234,5679")).size(), 1u);

    // The new mask has no grouping, one decimal and a quoted literal. Row 1 becomes 1234,6 kg, and
    // row 2 takes a leading minus: -2469,1 kg.
    r.price->DisplayFormat = QStringLiteral("0.0 'kg'");
    r.report.PrintToDevices();
    const TppPage& page = r.report.Pages().front();
    EXPECT_EQ(textsEqual(page, QStringLiteral("1234,6 kg")).size(), 1u);
    EXPECT_EQ(textsEqual(page, QStringLiteral("-2469,1 kg")).size(), 1u);
    EXPECT_TRUE(textsEqual(page, QStringLiteral("1.234,5679")).empty());
}

// Where ink is in the rows [top, bottom) of an image: first and last column.
std::pair<int, int> inkColumns(const QImage& image, int top, int bottom)
{
    // With no dark pixel in the rows, left stays at the image width and right at -1, so right <
    // left marks an empty range.
    int left = image.width();
    int right = -1;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return {left, right};
}

// With 0 margins at 10 px/mm, each label spans pixels 500 to 1300 across. Its 6 mm rows become
// pixel rows 0–60, 100–160 and 200–260, and the centre is at 900.
TEST(Report, TextLandsWhereItsAlignmentSays)
{
    TppReport report;
    report.PrinterSetup.MarginLeft = 0;
    report.PrinterSetup.MarginTop = 0;
    report.Header().Height = 40;
    const std::pair<TppTextAlignment, double> rows[] = {
        {TppTextAlignment::taLeftJustified, 0},
        {TppTextAlignment::taCentered, 10},
        {TppTextAlignment::taRightJustified, 20},
    };
    for (const auto& [alignment, top] : rows) {
        report.Header().AddLabel(QStringLiteral("Alinhamento 123"), {50, top, 80, 6}, ReportFont(12), alignment);
    }
    report.PrintToDevices();
    const QImage image = test::renderPage(report.Pages().front(), 10.0);
    test::saveSnapshot(image, QStringLiteral("report_alignment"));

    const auto [l0, r0] = inkColumns(image, 0, 60);
    const auto [l1, r1] = inkColumns(image, 100, 160);
    const auto [l2, r2] = inkColumns(image, 200, 260);
    const int width = r0 - l0;
    // Guards against an empty or clipped text, which would make the alignment checks meaningless.
    ASSERT_GT(width, 100);  // about 33 mm of 12 pt text
    EXPECT_NEAR(l0, 500, 6);
    EXPECT_NEAR((l1 + r1) / 2.0, 900, 6);
    EXPECT_NEAR(r2, 1300, 6);
    // The same text, the same width, wherever it is aligned.
    EXPECT_NEAR(r1 - l1, width, 3);
    EXPECT_NEAR(r2 - l2, width, 3);
}

TEST(Report, BeforePrintRunsBeforeThePagesAreMadeAndCanStopThem)
{
    test::ReportData data(3);
    auto query = data.query(QStringLiteral("select * from produto order by codigo"));
    ProductReport r(*query);
    // The title label was named "titulo" when ProductReport built it.
    auto* title = static_cast<TppLabel*>(r.report.Header().FindObject(QStringLiteral("titulo")));
    r.report.BeforePrint = [&] { title->Caption = QStringLiteral("Empresa Alfa"); };
    r.report.PrintToDevices();
    EXPECT_EQ(textsEqual(r.report.Pages().front(), QStringLiteral("Empresa Alfa")).size(), 1u);

    r.report.BeforePrint = [] { throw Exception(QStringLiteral("sem logotipo")); };
    // A top margin of 1 would move the title from 12 mm (10 + 2) to 3 mm. The title still at 12
    // afterwards shows that the throwing BeforePrint left the first run's pages in place.
    r.report.PrinterSetup.MarginTop = 1;  // would change the pages if they were made
    EXPECT_THROW(r.report.PrintToDevices(), Exception);
    EXPECT_EQ(textsEqual(r.report.Pages().front(), QStringLiteral("Empresa Alfa")).front().rect.top(), 12.0);
}

TEST(Report, ReportsProgressInItsStatus)
{
    test::ReportData data(100);
    auto query = data.query(QStringLiteral("select * from produto order by codigo"));
    ProductReport r(*query);
    QStringList statuses;
    QObject::connect(&r.report, &TppReport::statusChanged, [&](const QString& s) { statuses << s; });
    r.report.PrintToDevices();
    // 100 rows make 3 pages: one status as each page is calculated, then one for the finished
    // report.
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Calculando página 1"), QStringLiteral("Calculando página 2"),
                                     QStringLiteral("Calculando página 3"), QStringLiteral("Página 1 de 3")}));
}

TEST(Report, SystemVariablesFormatThePrintDate)
{
    TppSystemVariable when;
    when.VarType = TppVarType::vtPrintDateTime;
    // In this mask mm is the month and nn the minutes. A single h gives the hour without a leading
    // zero, so 09:07 prints as 9:07.
    when.DisplayFormat = QStringLiteral("dd/mm/yyyy h:nn");
    TppPrintContext context;
    context.printDateTime = QDateTime(QDate(2026, 3, 5), QTime(9, 7, 30));
    EXPECT_EQ(when.Text(context), QStringLiteral("05/03/2026 9:07"));
    context.printDateTime = QDateTime(QDate(2026, 12, 31), QTime(23, 59));
    EXPECT_EQ(when.Text(context), QStringLiteral("31/12/2026 23:59"));
}

TEST(Report, UnknownFieldNamesThePipelineAndTheField)
{
    test::ReportData data(3);
    auto query = data.query(QStringLiteral("select * from produto"));
    ProductReport r(*query);
    r.price->DataField = QStringLiteral("PRECO_TABELA_09");
    try {
        r.report.PrintToDevices();
        FAIL() << "no error";
    } catch (const Exception& e) {
        // The message starts with the name given to the pipeline in ProductReport.
        EXPECT_EQ(e.message(), QStringLiteral("DBPipeline1: field 'PRECO_TABELA_09' not found"));
    }
}

// The pipeline finds each field where the query holds it now: a query
// opened again with its columns in another order prints the same page.
TEST(Report, FieldsAreFoundWhereAQueryOpenedAnewHoldsThem)
{
    // 60 rows make pages of 49 and 11.
    test::ReportData data(60);
    auto query = data.query(QStringLiteral("select codigo, descricao, preco from produto order by codigo"));
    ProductReport r(*query);
    r.report.PrintToDevices();
    ASSERT_EQ(r.report.PageCount(), 2);
    const QStringList before = pageTexts(r.report.Pages().front());
    EXPECT_TRUE(before.contains(QStringLiteral("Produto 001")));

    query->Close();
    // Columns reordered, plus an extra column that no item reads. The same page proves each field
    // is looked up by name again after reopening.
    query->SQL().setLines({QStringLiteral("select preco, 'Outra' descricao_x, codigo, descricao from produto"
                                          " order by codigo")});
    r.report.PrintToDevices();
    ASSERT_EQ(r.report.PageCount(), 2);
    EXPECT_EQ(pageTexts(r.report.Pages().front()), before);
}

// Header fields read the first row on every run: the data stands on its
// first row before the first page starts, whether the query was still closed
// or a previous run left it on its last row.
TEST(Report, HeaderFieldsShowTheFirstRowOnEveryRun)
{
    test::ReportData data(60);
    auto query = data.query(QStringLiteral("select * from produto order by codigo"));
    ProductReport r(*query);
    // The item lands at 110 mm on paper. The only other text at that left edge would be a second
    // header value.
    r.report.Header().AddDBText(QStringLiteral("DESCRICAO"), {100, 10, 60, 5}, ReportFont(8));
    ASSERT_FALSE(query->Active());
    // The second run starts with the query left at its end by the first.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        r.report.PrintToDevices();
        ASSERT_EQ(r.report.PageCount(), 2);
        QStringList header;
        for (const TppDrawCommand& c : r.report.Pages().front().commands) {
            if (const auto* t = std::get_if<TppDrawText>(&c); t && t->rect.left() == 110)
                header << t->text;
        }
        EXPECT_EQ(header, QStringList{QStringLiteral("Produto 001")});
    }
}

// A value wider than its item is condensed into the item: no ink beyond the
// item's edges (so none on its neighbours), and every character still on
// paper, as a reader of the PDF finds it. A value that fits keeps its width.
TEST(Report, ValuesWiderThanTheirItemsAreCondensedIntoThem)
{
    struct Case {
        const char* text;
        double left;
        double width;
        TppTextAlignment alignment;
        bool fits;
    };
    // The three right-justified cases share a 12.2 mm width. Only the last one's natural width
    // fits inside it.
    const auto right = TppTextAlignment::taRightJustified;
    const Case cases[] = {
        {"123.456,7890", 20, 12.2, right, false},
        {"-1.234.567,0000", 40, 12.2, right, false},
        {"CONTRA FILÉ BOVINO RESFRIADO PEÇA INTEIRA VÁCUO", 60, 40, TppTextAlignment::taLeftJustified, false},
        {"Centro largo", 110, 10, TppTextAlignment::taCentered, false},
        {"12,5000", 130, 12.2, right, true},
    };
    constexpr double kRow = 8.0;
    TppReport report;
    report.PrinterSetup.MarginLeft = 0;
    report.PrinterSetup.MarginTop = 0;
    // Each case gets an 8 mm row. Its label sits 1 mm below the row's top, so its ink stays within
    // pixel rows 80·i to 80·(i+1).
    report.Header().Height = kRow * std::size(cases);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        report.Header().AddLabel(QString::fromUtf8(c.text), {c.left, kRow * i + 1, c.width, 4}, ReportFont(8),
                                 c.alignment);
    }
    report.PrintToDevices();
    constexpr double s = 10.0;
    const QImage image = test::renderPage(report.Pages().front(), s);
    test::saveSnapshot(image, QStringLiteral("report_condensed_values"));

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.text);
        const int top = static_cast<int>(kRow * i * s);
        const auto [inkLeft, inkRight] = inkColumns(image, top, top + static_cast<int>(kRow * s));
        ASSERT_GE(inkRight, inkLeft);
        // One pixel of slack on each side, for antialiasing at the item's edges.
        EXPECT_GE(inkLeft, c.left * s - 1);
        EXPECT_LE(inkRight, (c.left + c.width) * s + 1);
        const double natural = TextWidthMm(ReportFont(8), QString::fromUtf8(c.text)) * s;
        if (c.fits) {
            // A fitting value is drawn at its natural width and right-justified, so its ink ends
            // at the item's right edge.
            EXPECT_NEAR(inkRight - inkLeft, natural, 6);
            EXPECT_NEAR(inkRight, (c.left + c.width) * s, 3);
        } else {
            ASSERT_GT(natural, c.width * s);
            EXPECT_GT(inkRight - inkLeft, c.width * s * 0.9);  // fills the item
        }
    }

    QTemporaryDir dir;
    // The same report objects are printed again, now to a PDF file, to check that condensed text
    // still extracts in full.
    report.DeviceType = TppDeviceType::PDFFile;
    report.TextFileName = dir.filePath(QStringLiteral("condensado.pdf"));
    ASSERT_TRUE(report.Print());
    QProcess reader;
    reader.start(QStringLiteral("pdftotext"), {report.TextFileName, QStringLiteral("-")});
    ASSERT_TRUE(reader.waitForFinished(30000));
    // simplified() collapses the line breaks and spaces pdftotext adds, so each value can be found
    // as one string.
    const QString text = QString::fromUtf8(reader.readAllStandardOutput()).simplified();
    for (const Case& c : cases)
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.text))) << c.text << "\n" << text.toStdString();
}

// ---- output devices ----

class ReportOutput : public testing::Test {
protected:
    // Members are initialised in declaration order: data before query, and query before r. That
    // order gives ProductReport a live query.
    ReportOutput() : query(data.query(QStringLiteral("select * from produto order by codigo"))), r(*query)
    {
        r.report.PrinterSetup.Orientation = QPageLayout::Landscape;
        r.report.PrinterSetup.PaperWidth = 297.0;
        r.report.PrinterSetup.PaperHeight = 210.0;
        // Records each page number as the report ends it. Tests compare this list with the pages
        // actually output.
        QObject::connect(&r.report, &TppReport::endPage, [this](int no) { printed << no; });
    }

    QString file(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    test::ReportData data{100};
    std::unique_ptr<TQuery> query;
    ProductReport r;
    ScriptedDialogs dialogs;  // any dialog not expected fails the test
    ScopedDialogs scope{dialogs};
    QList<int> printed;
};

TEST_F(ReportOutput, PdfFileByNameWithoutADialog)
{
    const QString path = file(QStringLiteral("relatorio.pdf"));
    r.report.DeviceType = TppDeviceType::PDFFile;
    r.report.TextFileName = path;
    ASSERT_TRUE(r.report.Print());

    // Landscape: 210 - 20 - 28 = 162 mm for details, 32 bands a page.
    EXPECT_EQ(r.report.PageCount(), 4);
    // 100 rows at 32 a page make 32 + 32 + 32 + 4.
    EXPECT_EQ(test::pdfPageCount(path), 4);
    EXPECT_EQ(printed, (QList<int>{1, 2, 3, 4}));
    EXPECT_TRUE(dialogs.calls().isEmpty());
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    const QRegularExpressionMatch box =
        QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([\\d.]+) ([\\d.]+)\\]")).match(QString::fromLatin1(bytes));
    ASSERT_TRUE(box.hasMatch());
    // 297 mm × 72 / 25.4 ≈ 841.9 pt, and 210 mm gives ≈ 595.3 pt.
    EXPECT_NEAR(box.captured(1).toDouble(), 841.9, 0.5);  // A4 across, in points
    EXPECT_NEAR(box.captured(2).toDouble(), 595.3, 0.5);
}

TEST_F(ReportOutput, PdfFileThatCannotBeWrittenIsAnError)
{
    r.report.DeviceType = TppDeviceType::PDFFile;
    r.report.TextFileName = file(QStringLiteral("no/such/folder/relatorio.pdf"));
    EXPECT_THROW(r.report.Print(), Exception);
    // An empty file name must fail too, rather than open a dialog.
    r.report.TextFileName.clear();
    EXPECT_THROW(r.report.Print(), Exception);
    // Neither failure reported a page as ended.
    EXPECT_TRUE(printed.isEmpty());
}

TEST_F(ReportOutput, PrinterWithThePrintDialogAndAPageRange)
{
    const QString path = file(QStringLiteral("impressora.pdf"));
    // The scripted dialog accepts and asks for pages 2 to 3, with output going to `path`.
    dialogs.expectPrint({true, 2, 3, 1, path});
    r.report.DeviceType = TppDeviceType::Printer;
    ASSERT_TRUE(r.report.Print());

    ASSERT_EQ(dialogs.calls().size(), 1);
    const PrintRequest& asked = dialogs.calls().front().printRequest;
    EXPECT_TRUE(asked.allowPageRange);
    EXPECT_EQ(asked.minPage, 1);
    // The page range offered runs from the first page to the report's four.
    EXPECT_EQ(asked.maxPage, 4);
    EXPECT_EQ(printed, (QList<int>{2, 3}));
    EXPECT_EQ(test::pdfPageCount(path), 2);
}

TEST_F(ReportOutput, PrinterDialogCancelledPrintsNothing)
{
    // The scripted dialog is cancelled; the test expects no pages and no file.
    dialogs.expectPrint({false, 0, 0, 1, file(QStringLiteral("nada.pdf"))});
    r.report.DeviceType = TppDeviceType::Printer;
    EXPECT_FALSE(r.report.Print());
    EXPECT_TRUE(printed.isEmpty());
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("nada.pdf"))));
}

TEST_F(ReportOutput, PrintDialogWithoutARangePrintsEveryPage)
{
    const QString path = file(QStringLiteral("direto.pdf"));
    dialogs.expectPrint({true, 0, 0, 1, path});
    r.report.DeviceType = TppDeviceType::Printer;
    ASSERT_TRUE(r.report.Print());
    EXPECT_EQ(printed, (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(test::pdfPageCount(path), 4);
}

namespace {

// What a PDF reader extracts from one page, or from every page (page 0).
QString pdfText(const QString& path, int page = 0)
{
    QStringList args;
    // -f and -l restrict extraction to one page. If the reader times out, the result is empty,
    // which makes callers' content checks fail.
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << path << QStringLiteral("-");
    QProcess reader;
    reader.start(QStringLiteral("pdftotext"), args);
    if (!reader.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(reader.readAllStandardOutput());
}

QString pdfProducer(const QString& path)
{
    QProcess reader;
    reader.start(QStringLiteral("pdfinfo"), {path});
    if (!reader.waitForFinished(60000))
        return QString();
    // pdfinfo prints the document's Producer entry; an empty string means none was found.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Producer:\\s*(.*)"))
                                          .match(QString::fromUtf8(reader.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// The whole numbers a text holds, word by word, sorted.
QStringList numbersIn(const QString& text)
{
    QStringList numbers;
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        if (QRegularExpression(QStringLiteral("^\\d+$")).match(word).hasMatch())
            numbers << word;
    }
    // Sorted as strings ("100" before "2"). Both sides of a comparison are sorted the same way, so
    // extraction order does not matter.
    numbers.sort();
    return numbers;
}

} // namespace

TEST_F(ReportOutput, PdfFileTakesThePagesAsTheyAreMadeAndKeepsNone)
{
    // The same report kept for the screen, to compare with.
    r.report.PrintToDevices();
    std::vector<QStringList> kept;
    for (const TppPage& page : r.report.Pages())
        kept.push_back(numbersIn(pageTexts(page).join(u' ')));
    ASSERT_EQ(kept.size(), 4u);

    // A second, independent database and report, so that nothing the first run read or kept can
    // affect the streamed file.
    test::ReportData other(100);
    auto otherQuery = other.query(QStringLiteral("select * from produto order by codigo"));
    ProductReport fresh(*otherQuery);
    fresh.report.PrinterSetup = r.report.PrinterSetup;
    const QString path = file(QStringLiteral("fluxo.pdf"));
    QList<int> written;
    QObject::connect(&fresh.report, &TppReport::endPage, [&](int no) { written << no; });
    fresh.report.DeviceType = TppDeviceType::PDFFile;
    fresh.report.TextFileName = path;
    ASSERT_TRUE(fresh.report.Print());

    // Pages went to the file as they were made. None are kept, yet the count and final status
    // still cover all four.
    EXPECT_TRUE(fresh.report.Pages().empty());
    EXPECT_EQ(fresh.report.PageCount(), 4);
    EXPECT_EQ(written, (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(fresh.report.Status(), QStringLiteral("Página 1 de 4"));
    // The rows were read in one forward pass: the query holds its last row
    // only, and reads them anew when it goes back.
    EXPECT_EQ(otherQuery->fetchedCount(), 1);
    EXPECT_EQ(otherQuery->RecNo(), 100);
    EXPECT_TRUE(otherQuery->Eof());
    EXPECT_EQ(otherQuery->RecordCount(), 100);
    // Going back to the first row makes the query read its rows anew. All 100 come back in order,
    // and Prior then steps back one.
    otherQuery->First();
    EXPECT_EQ(otherQuery->FieldByName(QStringLiteral("CODIGO")).AsInteger(), 1);
    int rows = 0;
    for (; !otherQuery->Eof(); otherQuery->Next())
        EXPECT_EQ(otherQuery->FieldByName(QStringLiteral("CODIGO")).AsInteger(), ++rows);
    EXPECT_EQ(rows, 100);
    otherQuery->Prior();
    EXPECT_EQ(otherQuery->RecNo(), 99);
    ASSERT_EQ(test::pdfPageCount(path), 4);
    // Each page's codes and page number must match the kept screen page at the same position.
    for (int no = 1; no <= 4; ++no)
        EXPECT_EQ(numbersIn(pdfText(path, no)), kept[size_t(no - 1)]) << "page " << no;
    // "Vorna" as Producer marks a file written by the report's own document writer.
    EXPECT_EQ(pdfProducer(path), QStringLiteral("Vorna"));
}

TEST_F(ReportOutput, ALastPageTheDocumentWriterCannotReproduceStartsTheFileOverThroughQt)
{
    // Underlined text is Qt's to draw; it is on the last page only, so three
    // pages have gone to the file when it comes.
    auto& end = static_cast<TppLabel&>(r.report.Summary().Objects(0));
    ASSERT_EQ(end.Caption, QStringLiteral("Fim do relatório"));
    end.Font.setUnderline(true);
    const QString path = file(QStringLiteral("sublinhado.pdf"));
    r.report.DeviceType = TppDeviceType::PDFFile;
    r.report.TextFileName = path;
    ASSERT_TRUE(r.report.Print());

    EXPECT_EQ(printed, (QList<int>{1, 2, 3, 4}));  // each page told once
    EXPECT_EQ(test::pdfPageCount(path), 4);
    const QString text = pdfText(path);
    EXPECT_TRUE(text.contains(QStringLiteral("Fim do relatório")));
    // With 32 rows a page, codes 1, 33 and 100 fall on pages 1, 2 and 4 of the restarted file.
    for (const char* code : {"1", "33", "100"})
        EXPECT_TRUE(numbersIn(text).contains(QLatin1String(code))) << code;
    // A different Producer shows that Qt's writer made the final file.
    EXPECT_NE(pdfProducer(path), QStringLiteral("Vorna"));
    // Nothing of the first attempt is left beside the file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("sublinhado.pdf")});
}

TEST_F(ReportOutput, APipeGetsTheDocumentOnceWhicheverWriterMakesIt)
{
    // A pipe cannot take back what it was given: whether the document
    // writer reproduces every page is known before anything goes in.
    const struct {
        const char* name;
        bool underlined;  // the last page holds what only Qt draws
        bool ours;        // the document writer made the file
    } cases[] = {{"plain", false, true}, {"underlined summary", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        static_cast<TppLabel&>(r.report.Summary().Objects(0)).Font.setUnderline(c.underlined);
        const QString fifo = file(QStringLiteral("cano"));
        // mkfifo fails on an existing path, so the second case removes the first case's pipe.
        QFile::remove(fifo);
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString copy = file(QStringLiteral("%1.pdf").arg(c.underlined));
        // `cat` opens the pipe for reading before Print starts, because opening a FIFO for writing
        // blocks until a reader opens it. What `cat` copies is exactly what went through the pipe.
        QProcess reader;
        reader.setStandardOutputFile(copy);
        reader.start(QStringLiteral("cat"), {fifo});
        ASSERT_TRUE(reader.waitForStarted());
        // Clears the first case's pages so each case checks its own four.
        printed.clear();
        r.report.DeviceType = TppDeviceType::PDFFile;
        r.report.TextFileName = fifo;
        ASSERT_TRUE(r.report.Print());
        ASSERT_TRUE(reader.waitForFinished(60000));

        EXPECT_EQ(printed, (QList<int>{1, 2, 3, 4}));
        EXPECT_EQ(test::pdfPageCount(copy), 4);
        EXPECT_TRUE(pdfText(copy).contains(QStringLiteral("Fim do relatório")));
        EXPECT_EQ(pdfProducer(copy) == QStringLiteral("Vorna"), c.ours) << pdfProducer(copy).toStdString();
    }
}

TEST_F(ReportOutput, RowsChangedInMemoryPrintAsChanged)
{
    query->Open();
    // Changes row 1's description in the open query's memory only. Seeing it in the PDF shows that
    // printing reads the open query as it stands instead of reopening it from the database.
    query->Fields(1).setAsString(QStringLiteral("Alterada em memória"));
    ASSERT_EQ(query->Fields(1).FieldName().toUpper(), QStringLiteral("DESCRICAO"));
    const QString path = file(QStringLiteral("alterada.pdf"));
    r.report.DeviceType = TppDeviceType::PDFFile;
    r.report.TextFileName = path;
    ASSERT_TRUE(r.report.Print());
    EXPECT_TRUE(pdfText(path, 1).contains(QStringLiteral("Alterada em memória")));
    EXPECT_EQ(test::pdfPageCount(path), 4);
}

TEST_F(ReportOutput, ScreenNeedsAViewer)
{
    // Screen output needs a viewer to show the pages, so Print must throw here.
    r.report.DeviceType = TppDeviceType::Screen;
    EXPECT_THROW(r.report.Print(), Exception);
}

} // namespace
} // namespace vorna
