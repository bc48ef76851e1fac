// The VEN119 report printed from the demo database: the pages as drawn (the
// places the layout gives), the PDF as pdftotext reads it (headings, column
// titles, rows, footer and page numbers) and the first page as pdftoppm
// paints it.

#include "tests/support/run_tool.h"
#include "platform/app/application.h"
#include "platform/report/db_pipeline.h"
#include "platform/report/report.h"
#include "platform/report/report_items.h"
#include "reports/price_tables/ven119.h"
#include "tests/price_tables/ven119_fixture.h"
#include "tests/support/snapshot.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <map>

namespace vorna::test {
namespace {

// Places on the page in millimetres. Each layout place is offset by kMargin from the paper's
// corner. Rows begin kHeaderHeight below the margin, and each row is kRowHeight tall.
constexpr double kMargin = 6.35;
constexpr double kHeaderHeight = 40.5;
constexpr double kRowHeight = 4.0;
// Left edges of the seven price columns, each 12.2 wide. The first column's right edge is 6.35 +
// 167.5 + 12.2 = 186.05 from the corner.
constexpr double kPriceLeft[] = {167.5, 184.2, 201.3, 218.5, 236.0, 253.7, 270.7};
// Places of the eleven vertical column rules, in ascending order. PagesFollowTheLayout relies on
// that order when it compares them with its map's sorted keys.
constexpr double kRules[] = {116.9, 132.8, 151.4, 164.3, 181.2, 198.4, 215.6, 232.8, 250.0, 267.2, 284.7};

// Runs an external tool through the shared test helper and returns its text, which the tests read
// as the tool's output.
QString run(const QString& program, const QStringList& args)
{
    return test::RunTool(program, args);
}

class Ven119Report : public Ven119Test {
protected:
    // `printed` is declared before `logo`, so it already exists when BuildVen119Report gets it.
    // The returned image item is kept as `logo`. The pipeline is attached here, but its data set
    // only comes later, in open().
    Ven119Report() : logo(BuildVen119Report(printed)) { printed.setDataPipeline(&pipeline); }

    // Opens the statement as the filter window does and hands it to the report.
    void open(const Ven119Filters& filters)
    {
        // `data` owns the query and only its raw pointer goes to the pipeline, so `data` must
        // outlive printing. Assigning again releases the previous statement.
        data = report(filters);
        pipeline.setDataSet(data.get());
    }

    void loadLogo(int company)
    {
        auto q = query(QStringLiteral("select logotipo from vorna_fis.empresa where codigo_empresa = %1").arg(company));
        q->Open();
        // The test fails here when the company's stored bytes do not load as a picture.
        ASSERT_TRUE(logo.Picture.loadFromData(q->Fields(0).AsBytes()));
    }

    // Sets the price of the first product that has one in both tables 1 and
    // 2 of company 1; returns that product's code.
    QString setPrices(double first, double second)
    {
        // The self-join keeps products priced in both table 1 and table 2. min picks the lowest
        // sequence, so the same demo data always yields the same product.
        const QString product = scalar(QStringLiteral(
            "select min(a.sequencial_produto) from vorna_ven.item_preco a, vorna_ven.item_preco b"
            " where a.sequencial_tabela_preco = 1 and b.sequencial_tabela_preco = 2"
            "   and b.sequencial_produto = a.sequencial_produto")).toString();
        // Prices enter the SQL with a dot and four decimals, so 123456.789 is written as
        // 123456.7890.
        exec(QStringLiteral("update vorna_ven.item_preco set preco = %1 where sequencial_tabela_preco = 1"
                            " and sequencial_produto = %2").arg(first, 0, 'f', 4).arg(product));
        exec(QStringLiteral("update vorna_ven.item_preco set preco = %1 where sequencial_tabela_preco = 2"
                            " and sequencial_produto = %2").arg(second, 0, 'f', 4).arg(product));
        // Returns the product's code rather than its sequence, because the printed rows show the
        // code.
        return scalar(QStringLiteral("select codigo_produto from vorna_ven.produto where sequencial_produto = %1")
                          .arg(product)).toString();
    }

    QString printPdf()
    {
        // With the PDF device, Print writes to TextFileName inside the fixture's temporary folder.
        printed.DeviceType = TppDeviceType::PDFFile;
        printed.TextFileName = QDir(out.path()).filePath(QStringLiteral("ven119.pdf"));
        // EXPECT rather than ASSERT, so the caller still gets the path even when printing fails.
        EXPECT_TRUE(printed.Print());
        return printed.TextFileName;
    }

    TApplication app;  // fonts, painting and PDF need the Qt application
    TppReport printed;
    TppDBPipeline pipeline{nullptr, QStringLiteral("DBPipeline1")};
    TppImage& logo;
    std::unique_ptr<TQuery> data;
    QTemporaryDir out;
};

// Company 1, warehouse 0, and table texts "1" and "2" in places 1 and 2, with the other five
// empty. The tests expect two price columns titled 1 and 2.
const Ven119Filters kTablesOneAndTwo{1, 0, tablesAt({{1, QStringLiteral("1")}, {2, QStringLiteral("2")}})};

TEST_F(Ven119Report, PdfTextHasHeadingsTitlesRowsAndFooterOnEveryPage)
{
    // A price too wide for its column sits next to its neighbour, both whole.
    const QString wide = setPrices(123456.789, 98765.4321);
    open(kTablesOneAndTwo);
    // -layout keeps the horizontal places, so each row reads left to right as drawn. "-" sends the
    // text to standard output.
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), printPdf(), QStringLiteral("-")});

    // pdftotext ends each page with a form feed, so splitting leaves an empty piece after the last
    // page. That piece is dropped before pages are counted.
    QStringList pages = text.split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    ASSERT_EQ(pages.size(), printed.PageCount());
    // At least five pages, so headings and footers are checked on repeated pages and not just the
    // first.
    ASSERT_GE(pages.size(), 5);

    // The footer's last number is captured and must equal the page's position, for example 3 on
    // the third page.
    const QRegularExpression footer(QStringLiteral(
        "TAVRELIN Software\\s+Usuário:\\s+DEMO\\s+Emissão\\s+\\d\\d/\\d\\d/\\d{4} \\d{1,2}:\\d\\d\\s+Pagina\\s+(\\d+)\\s*$"),
                                    QRegularExpression::MultilineOption);
    const QRegularExpression titles(QStringLiteral(
        "^\\s*Código\\s+Produto\\s+Marca\\s+Volumes\\s+Qtde\\.\\s+Und\\.\\s+1\\s+2\\s*$"),
                                    QRegularExpression::MultilineOption);
    for (int i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        const QString& page = pages[i];
        EXPECT_TRUE(page.contains(QStringLiteral("Relatório Múltiplas Tabelas Preço")));
        EXPECT_TRUE(page.contains(QStringLiteral("VEN119")));
        EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("Empresa:\\s+1 - Frigorífico Serra Azul Ltda"))));
        EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("Estoque\\s+Tabela Preço"))));
        EXPECT_TRUE(page.contains(titles)) << page.left(1500).toStdString();
        const QRegularExpressionMatch m = footer.match(page);
        ASSERT_TRUE(m.hasMatch()) << page.right(400).toStdString();
        EXPECT_EQ(m.captured(1).toInt(), i + 1);
    }

    // The crate credit: no stock movements, no table 1 price, a negative
    // table 2 price with its minus and four decimals.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral(
        "\\n\\s*1318\\s+CRÉDITO DEVOLUÇÃO DE CAIXA PLÁSTICA\\s+0\\s+0,000\\s+UN\\s+-12,5000\\s*\\n"))))
        << text.toStdString();
    // 123.456 is the thousands grouping of the wide table 1 price, so it appears only on that
    // product's row.
    const QStringList wideRow = text.split(QLatin1Char('\n')).filter(QStringLiteral("123.456"));
    ASSERT_EQ(wideRow.size(), 1);
    // Both prices must appear whole on the row that starts with the returned code. 123456.789 with
    // dot grouping and four decimals prints as 123.456,7890, and 98765.4321 prints as 98.765,4321.
    EXPECT_TRUE(wideRow.front().contains(QRegularExpression(
        QStringLiteral("^\\s*%1\\s.*\\s123\\.456,7890\\s+98\\.765,4321\\s*$").arg(wide))))
        << wideRow.front().toStdString();
}

// Where things land on a page, in millimetres from the paper's corner.
TEST_F(Ven119Report, PagesFollowTheLayout)
{
    open(kTablesOneAndTwo);
    // Draws the pages into printed.Pages(), so their draw commands can be inspected without any
    // file.
    printed.PrintToDevices();
    ASSERT_GE(printed.PageCount(), 5);
    const TppPage& page = printed.Pages().front();
    EXPECT_EQ(page.paperSize, QSizeF(297.1, 210.1));
    EXPECT_EQ(printed.PrinterSetup.Orientation, QPageLayout::Landscape);
    EXPECT_EQ(printed.PrinterSetup.PaperSize, 9);

    // The grey code box, without border, and the report code in it.
    int greyBoxes = 0;
    for (const TppDrawCommand& c : page.commands) {
        // Only filled boxes count. The single one must sit 6.35 + 268.0 = 274.35 across and 6.35 +
        // 24.6 = 30.95 down, measuring 15.9 by 6.4.
        if (const auto* b = std::get_if<TppDrawBox>(&c); b && b->fill.isValid()) {
            ++greyBoxes;
            EXPECT_EQ(b->fill, QColor(0xEE, 0xEE, 0xEE));
            EXPECT_EQ(b->penWeight, 0.0);
            EXPECT_EQ(b->rect, QRectF(kMargin + 268.0, kMargin + 24.6, 15.9, 6.4));
        }
    }
    EXPECT_EQ(greyBoxes, 1);

    // Texts by their place: the title, the table numbers over their columns,
    // the rows' prices right-aligned in their columns.
    std::map<QString, std::vector<TppDrawText>> texts;
    // Texts are grouped by what they say, so a text drawn more than once keeps all its places.
    for (const TppDrawCommand& c : page.commands) {
        if (const auto* t = std::get_if<TppDrawText>(&c))
            texts[t->text].push_back(*t);
    }
    ASSERT_EQ(texts[QStringLiteral("Relatório Múltiplas Tabelas Preço")].size(), 1u);
    const TppDrawText& title = texts[QStringLiteral("Relatório Múltiplas Tabelas Preço")].front();
    EXPECT_EQ(title.font.pointSizeF(), 16.0);
    EXPECT_TRUE(title.font.bold());
    EXPECT_EQ(title.alignment, Qt::AlignRight);
    EXPECT_NEAR(title.rect.left(), kMargin + 190.2, 1e-9);
    EXPECT_NEAR(title.rect.top(), kMargin + 9.8, 1e-9);
    EXPECT_NEAR(title.rect.width(), 88.6, 1e-9);
    // A table number sits 36.5 below the margin, right-aligned to its column's right edge. For
    // table 2 that edge is 6.35 + 184.2 + 12.2 = 202.75. Filtering by top keeps other "1" or "2"
    // texts, such as page numbers or quantities, out of the count.
    for (int n : {1, 2}) {
        std::vector<TppDrawText> found;
        for (const TppDrawText& t : texts[QString::number(n)]) {
            if (std::abs(t.rect.top() - kMargin - 36.5) < 1e-9)
                found.push_back(t);
        }
        ASSERT_EQ(found.size(), 1u) << n;
        EXPECT_NEAR(found.front().rect.right(), kMargin + kPriceLeft[n - 1] + 12.2, 1e-9);
        EXPECT_TRUE(found.front().font.bold());
        EXPECT_EQ(found.front().alignment, Qt::AlignRight);
    }
    // Matches prices as printed: an optional minus, dot-grouped thousands, a comma and four
    // decimals, for example -12,5000 or 123.456,7890.
    const QRegularExpression price(QStringLiteral("^-?\\d{1,3}(\\.\\d{3})*,\\d{4}$"));
    int prices = 0;
    // Every price-like text must start at one of the seven column edges, fill 12.2 right-aligned,
    // and use 8-point type. More than 30 such texts show that rows were drawn.
    for (const auto& [value, placed] : texts) {
        if (!price.match(value).hasMatch())
            continue;
        for (const TppDrawText& t : placed) {
            ++prices;
            const bool inColumn = std::any_of(std::begin(kPriceLeft), std::end(kPriceLeft),
                                              [&](double left) { return std::abs(t.rect.left() - kMargin - left) < 1e-9; });
            EXPECT_TRUE(inColumn) << value.toStdString();
            EXPECT_EQ(t.rect.width(), 12.2);
            EXPECT_EQ(t.alignment, Qt::AlignRight);
            EXPECT_EQ(t.font.pointSizeF(), 8.0);
        }
    }
    EXPECT_GT(prices, 30);

    // The column rules run the full height of every row.
    std::map<int, std::vector<double>> rules;  // x in 1/100 mm: the tops of its pieces
    for (const TppDrawCommand& c : page.commands) {
        const auto* l = std::get_if<TppDrawLine>(&c);
        // Only vertical lines starting at or below the header's bottom count as row pieces.
        if (!l || l->from.x() != l->to.x() || l->from.y() < kMargin + kHeaderHeight - 1e-9)
            continue;
        EXPECT_NEAR(l->to.y() - l->from.y(), kRowHeight, 1e-9);
        EXPECT_EQ(l->weight, 0.75);
        // Places are rounded to 1/100 mm integer keys, so equal places group despite floating
        // error. For example, 6.35 + 116.9 gives key 11690.
        rules[static_cast<int>(std::lround((l->from.x() - kMargin) * 100))].push_back(l->from.y());
    }
    std::vector<int> expectedX;
    for (double x : kRules)
        expectedX.push_back(static_cast<int>(std::lround(x * 100)));
    std::vector<int> foundX;
    for (const auto& [x, tops] : rules)
        foundX.push_back(x);
    // The map's keys ascend just like kRules, so this one comparison checks both which rules exist
    // and how many there are.
    EXPECT_EQ(foundX, expectedX);
    // Every rule must have as many pieces as the first, with tops stepping one row at a time. The
    // piece for r = 3 begins at 6.35 + 40.5 + 12 = 58.85.
    const size_t rows = rules.begin()->second.size();
    EXPECT_GE(rows, 30u);
    for (const auto& [x, tops] : rules) {
        ASSERT_EQ(tops.size(), rows) << x;
        for (size_t r = 0; r < rows; ++r)
            EXPECT_NEAR(tops[r], kMargin + kHeaderHeight + r * kRowHeight, 1e-9);
    }
}

TEST_F(Ven119Report, NoRowsPrintOnePageOfHeadings)
{
    // Seven empty table texts select no prices, so the report has no rows.
    open({1, 0, QStringList(7, QString())});
    printed.PrintToDevices();
    ASSERT_EQ(printed.PageCount(), 1);
    QStringList shown;
    for (const TppDrawCommand& c : printed.Pages().front().commands) {
        if (const auto* t = std::get_if<TppDrawText>(&c))
            shown << t->text;
    }
    EXPECT_TRUE(shown.contains(QStringLiteral("Relatório Múltiplas Tabelas Preço")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Produto")));
    EXPECT_TRUE(shown.contains(QStringLiteral("TAVRELIN Software")));
    EXPECT_TRUE(shown.contains(QStringLiteral("1")));  // the page number
    // Prices carry a decimal comma, so no comma anywhere means no price was drawn.
    EXPECT_FALSE(std::any_of(shown.begin(), shown.end(), [](const QString& s) { return s.contains(u','); }));
}

TEST_F(Ven119Report, FirstPageAsAPdfReaderPaintsIt)
{
    loadLogo(1);
    open(kTablesOneAndTwo);
    const QString pdf = printPdf();
    const QString prefix = QDir(out.path()).filePath(QStringLiteral("pagina"));
    constexpr int kDpi = 100;
    // Renders only page 1 as a single PNG named after `prefix`, at 100 dots per inch.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-f"),
                                     QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                     QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, prefix});
    QImage image(prefix + QStringLiteral(".png"));
    ASSERT_FALSE(image.isNull());
    saveSnapshot(image, QStringLiteral("ven119_first_page"));

    // Pixels per millimetre: 100 / 25.4 ≈ 3.937. The 297.1 mm width is therefore about 1169.7 px,
    // checked within 2 px.
    const double px = kDpi / 25.4;
    EXPECT_NEAR(image.width(), 297.1 * px, 2);
    EXPECT_NEAR(image.height(), 210.1 * px, 2);
    auto at = [&](double xMm, double yMm) {
        return image.pixel(static_cast<int>(xMm * px), static_cast<int>(yMm * px));
    };
    // The grey box above its code.
    const QRgb grey = at(kMargin + 276.0, kMargin + 25.0);
    // The sample at 282.35 by 31.35 mm falls inside the code box, which spans 274.35 to 290.25
    // across and 30.95 to 37.35 down. It must read as the box's grey within 3 levels.
    EXPECT_NEAR(qRed(grey), 0xEE, 3);
    EXPECT_NEAR(qGreen(grey), 0xEE, 3);
    EXPECT_NEAR(qBlue(grey), 0xEE, 3);
    // The logo of company 1 in its box: some colour that is not paper.
    int coloured = 0;
    // Samples a 0.5 mm grid of about 96 by 33 points at the top left. Paper and black text have
    // low saturation, so more than 50 saturated points show a coloured picture.
    for (double x = kMargin + 1.1; x < kMargin + 49.0; x += 0.5)
        for (double y = kMargin; y < kMargin + 16.1; y += 0.5)
            coloured += QColor(at(x, y)).saturation() > 60;
    EXPECT_GT(coloured, 50);
    // Each column rule is unbroken from the header down through the rows.
    const int rows = 30;
    // For each rule, every pixel line from 0.5 mm below the header down 30 rows must have a dark
    // pixel within one pixel either side of the rule. The rule at 116.9 is checked around column
    // (6.35 + 116.9) × 3.937 ≈ 485.
    for (double rule : kRules) {
        SCOPED_TRACE(rule);
        const int x = static_cast<int>((kMargin + rule) * px);
        for (int y = static_cast<int>((kMargin + kHeaderHeight + 0.5) * px);
             y < static_cast<int>((kMargin + kHeaderHeight + rows * kRowHeight) * px); ++y) {
            int darkest = 255;
            for (int dx = -1; dx <= 1; ++dx)
                darkest = std::min(darkest, qGray(image.pixel(x + dx, y)));
            ASSERT_LT(darkest, 160) << "gap at row pixel " << y;
        }
    }
}

} // namespace
} // namespace vorna::test
