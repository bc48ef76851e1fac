/*
 * Renders text pages with TTextPagePainter to images and to PDF, and measures the result. inkRuns
 * finds dark stretches along one grid line of a rendered image, and the cell test compares them
 * with the cells that the grid and the style give. Other tests check the paper size, the colours
 * and the PDF file that writePdf makes.
 */
#include "platform/textprint/text_page_painter.h"

#include "platform/core/exception.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vorna {
namespace {

using namespace TextStyle;

// Render resolution for the pixel tests, so one inch is 300 pixels.
constexpr double dpi = 300;

// Horizontal runs of ink within one grid line, as [first, last] pixel pairs.
QList<std::pair<int, int>> inkRuns(const QImage& image, int top, int bottom)
{
    QList<std::pair<int, int>> runs;
    int start = -1;
    // x runs one past the last column. There the inner loop does not run, so ink is false and a
    // run that touches the right edge is still closed.
    for (int x = 0; x <= image.width(); ++x) {
        bool ink = false;
        for (int y = top; x < image.width() && y < std::min(bottom, image.height()) && !ink; ++y)
            ink = qGray(image.pixel(x, y)) < 128;
        if (ink && start < 0)
            start = x;
        if (!ink && start >= 0) {
            runs.append({start, x - 1});
            start = -1;
        }
    }
    return runs;
}

struct CellCase {
    int style;
    TFonteTamanho defaultSize;
    TTamanhoQteLPP lpp;
    int col;
    int line;
};

// A row of bars shows whether every glyph sits in its own cell: the k-th bar
// must lie inside the k-th character cell counted from the text's column.
TEST(TextPagePainter, EveryCharacterLiesInItsCellForEachPitchAndSpacing)
{
    const CellCase cases[] = {
        {0, TFonteTamanho::S10cpp, TTamanhoQteLPP::Seis, 5, 3},
        {Cpi12, TFonteTamanho::S10cpp, TTamanhoQteLPP::Seis, 5, 3},
        {Cpi15 | Bold, TFonteTamanho::S10cpp, TTamanhoQteLPP::Oito, 5, 10},
        {Cpi17, TFonteTamanho::S10cpp, TTamanhoQteLPP::Oito, 7, 40},
        {Cpi20 | Italic, TFonteTamanho::S10cpp, TTamanhoQteLPP::Seis, 5, 3},
        {0, TFonteTamanho::S20cpp, TTamanhoQteLPP::Oito, 77, 66},
        {Expanded, TFonteTamanho::S10cpp, TTamanhoQteLPP::Seis, 5, 3},
        {Expanded | Cpi20, TFonteTamanho::S20cpp, TTamanhoQteLPP::Oito, 31, 3},
    };
    const int count = 30;
    for (const CellCase& c : cases) {
        TTextDocument doc;
        doc.grid = TGridSettings{66, 160, c.lpp, c.defaultSize};
        doc.pages.append(TTextPage{{TPlacedText{c.line, c.col, QString(count, QLatin1Char('|')), c.style, {}}}});
        const QImage image = TTextPagePainter(doc).renderPage(0, dpi);

        // The line height in pixels is 300 / 6 = 50 or 300 / 8 = 37.5, and the line's top and
        // bottom are rounded to whole pixels.
        const double lineHeight = dpi / linesPerInch(c.lpp);
        const int top = qRound((c.line - 1) * lineHeight);
        const QList<std::pair<int, int>> runs = inkRuns(image, top, qRound(top + lineHeight));
        SCOPED_TRACE(::testing::Message() << "style " << c.style << " col " << c.col);
        // Exactly 30 runs means that no two bars touched and none was lost.
        ASSERT_EQ(runs.size(), count);

        // Columns are counted in the default pitch, but each character advances by the text's own
        // pitch, doubled when Expanded.
        const double origin = (c.col - 1) * dpi / charsPerInch(c.defaultSize);
        const double cell = dpi / textPitch(c.style, c.defaultSize) * (c.style & Expanded ? 2 : 1);
        for (int k = 0; k < count; ++k) {
            EXPECT_GE(runs[k].first, origin + k * cell) << "bar " << k;
            EXPECT_LE(runs[k].second, origin + (k + 1) * cell) << "bar " << k;
        }
        // Nothing spills into the lines above and below.
        EXPECT_TRUE(inkRuns(image, 0, top).isEmpty());
        EXPECT_TRUE(inkRuns(image, qRound(top + lineHeight), image.height()).isEmpty());
    }
}

TEST(TextPagePainter, PaperIsTheGridWithoutMargins)
{
    TTextDocument doc;
    doc.grid = TGridSettings{96, 175, TTamanhoQteLPP::Oito, TFonteTamanho::S20cpp};
    // 175 columns at 20 cpi is 8.75 inches and 96 lines at 8 lpi is 12 inches, with no margin
    // added.
    const QSizeF inches = TTextPagePainter(doc).pageSize().size(QPageSize::Inch);
    EXPECT_NEAR(inches.width(), 8.75, 1e-3);
    EXPECT_NEAR(inches.height(), 12.0, 1e-3);
}

TEST(TextPagePainter, ColourIsUsedAndInvalidColourPrintsBlack)
{
    TTextDocument doc;
    doc.pages.append(TTextPage{{TPlacedText{1, 1, QStringLiteral("█"), 0, QColor(Qt::red)},
                                TPlacedText{1, 3, QStringLiteral("█"), 0, QColor()}}});
    // At 100 dpi on the default grid, a cell is 10 pixels wide and a line about 16.7 pixels tall.
    const QImage image = TTextPagePainter(doc).renderPage(0, 100);
    // Centres of the first and third cells, halfway down the line.
    EXPECT_EQ(QColor(image.pixel(5, 8)), QColor(Qt::red));
    EXPECT_EQ(QColor(image.pixel(25, 8)), QColor(Qt::black));
}

class PdfOutput : public ::testing::Test {
protected:
    QTemporaryDir dir;
};

TEST_F(PdfOutput, WritesOnePdfPagePerGridPageSizedToTheGrid)
{
    TTextDocument doc; // 80 columns at 10 cpi by 66 lines at 6 lpi: 8 x 11 inches
    for (int p = 1; p <= 3; ++p)
        doc.pages.append(TTextPage{{TPlacedText{p, p, QStringLiteral("Página %1").arg(p), 0, {}}}});
    const QString path = dir.filePath(QStringLiteral("job.pdf"));
    writePdf(doc, path);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    // The trailing newline keeps "/Type /Pages" from matching.
    EXPECT_EQ(pdf.count("/Type /Page\n"), 3);
    // 8 x 11 inches in points.
    static const QRegularExpression letter(QStringLiteral(R"(/MediaBox \[0 0 576(\.0+)? 792(\.0+)?\])"));
    // At 72 points per inch the page size is 576 by 792. The pattern accepts either number written
    // with or without a trailing .0.
    EXPECT_EQ(QString::fromLatin1(pdf).count(letter), 3);
}

TEST_F(PdfOutput, UnwritableFileIsAnError)
{
    TTextDocument doc;
    doc.pages.append(TTextPage{});
    // A missing folder and an empty path both throw Exception.
    EXPECT_THROW(writePdf(doc, dir.filePath(QStringLiteral("missing/job.pdf"))), Exception);
    EXPECT_THROW(writePdf(doc, QString()), Exception);
}

} // namespace
} // namespace vorna
