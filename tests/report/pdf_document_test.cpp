// A report printed to a PDF file, as independent readers see it: the text
// pdftotext extracts, the fonts pdffonts lists, and the page pdftoppm paints
// set against the same page painted through Qt's own PDF paint device.

#include "tests/support/run_tool.h"
#include "platform/report/report.h"
#include "platform/report/report_items.h"
#include "report_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vorna {
namespace {

// Runs an outside tool and returns what RunTool gives back, used here for pdftotext, pdffonts and
// pdftoppm.
QString run(const QString& program, const QStringList& args)
{
    return test::RunTool(program, args);
}

// One header label per row: its text, font, left edge and width in millimetres, alignment and
// colour.
struct Line {
    const char* text;
    QFont font;
    double left;
    double width;
    TppTextAlignment alignment;
    QColor color = Qt::black;
};

// Rows are 9 mm apart and pages are rasterised at 10 pixels per millimetre, i.e. 254 dpi, so row i
// starts at pixel 90 * i.
constexpr double kRow = 9.0;
constexpr double kPxPerMm = 10.0;

// Built anew on each call; the fixture and tests rely on its contents and order, and row 6 is the
// coloured one checked later.
std::vector<Line> lines()
{
    const auto left = TppTextAlignment::taLeftJustified;
    const auto right = TppTextAlignment::taRightJustified;
    const auto centre = TppTextAlignment::taCentered;
    return {
        {"Relatório Múltiplas Tabelas Preço", ReportFont(16, true), 10, 120, right},
        {"CONTRA FILÉ BOVINO RESFRIADO PEÇA INTEIRA", ReportFont(8), 10, 40, left},  // condensed
        {"-1.234.567,0000", ReportFont(8), 60, 12.2, right},                          // condensed
        {"1.234,5678", ReportFont(8), 80, 30, right},
        {"Empresa: Ávila & Filhos Ltda.", ReportFont(8, false, true), 10, 90, left},
        {"office fluffy waffle AVATAR Ta To", ReportFont(10), 10, 120, centre},
        {"Ωμέγα Привет Größe", ReportFont(9), 10, 120, left, QColor(0x80, 0x00, 0x20)},
        {"Código Produto Marca", ReportFont(8, true, false, QStringLiteral("MS Sans Serif")), 40, 80, left},
        {"VEN119", ReportFont(10, true), 100, 15.4, right},
        {"Cafe\u0301 com acento combinado", ReportFont(9), 10, 120, left},  // a mark on its letter
    };
}

class PdfDocument : public testing::Test {
protected:
    PdfDocument()
    {
        TppPrinterSetup& page = report.PrinterSetup;
        page.Orientation = QPageLayout::Landscape;
        page.PaperWidth = 297.0;
        page.PaperHeight = 210.0;
        // Zero left and top margins make page millimetres equal band millimetres, which the pixel
        // strips in the tests assume.
        page.MarginLeft = page.MarginTop = 0;
        TppBand& header = report.Header();
        // Ten rows of 9 mm plus 30 mm for the rule, box and picture give a 120 mm header.
        header.Height = kRow * static_cast<double>(lines().size()) + 30;
        int i = 0;
        for (const Line& l : lines()) {
            TppLabel& label =
                header.AddLabel(QString::fromUtf8(l.text), {l.left, kRow * i + 1, l.width, 6}, l.font, l.alignment);
            label.FontColor = l.color;
            ++i;
        }
        // Rules, a filled box with a border and a picture with transparent
        // corners below the texts.
        const double below = kRow * i + 2;
        auto& rule = header.Add<TppLine>();
        rule.setBounds(10, below, 120, 1);
        auto& box = header.Add<TppShape>();
        box.setBounds(140, below, 30, 10);
        box.Brush = QColor(0xEE, 0xEE, 0xEE);
        box.PenWeight = 1.5;
        // The 40 by 20 picture is transparent except for a blue block in its middle, so only the
        // block leaves ink and the corners must stay white.
        QImage picture(40, 20, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.fillRect(10, 5, 20, 10, QColor(0x20, 0x40, 0xC0));
        p.end();
        auto& image = header.Add<TppImage>();
        image.setBounds(180, below, 40, 20);
        image.Picture = picture;
        image.Stretch = true;
    }

    // Prints through the report's own PDF device and returns the path of the file written.
    QString printPdf()
    {
        report.DeviceType = TppDeviceType::PDFFile;
        report.TextFileName = dir.filePath(QStringLiteral("documento.pdf"));
        EXPECT_TRUE(report.Print());
        return report.TextFileName;
    }

    // The first page painted through QPainter on Qt's PDF paint device.
    QString paintedPdf()
    {
        // PrintToDevices makes the pages first; the writer's page is A4 landscape without margins
        // like the report's, and the scale passed is device pixels per millimetre.
        report.PrintToDevices();
        const QString path = dir.filePath(QStringLiteral("pintado.pdf"));
        QPdfWriter writer(path);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF()));
        QPainter painter(&writer);
        PaintPage(report.Pages().front(), painter, writer.logicalDpiX() / 25.4);
        painter.end();
        return path;
    }

    QImage pdfPage(const QString& pdf)
    {
        // The image is named after the PDF's base name, so two renderings in one test do not
        // overwrite each other.
        const QString prefix = dir.filePath(QFileInfo(pdf).baseName());
        run(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(kPxPerMm * 25.4), QStringLiteral("-f"), QStringLiteral("1"),
             QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf,
             prefix});
        // Converting to RGB32 gives four bytes per pixel, which inkOf relies on when it reads
        // scanlines as QRgb.
        return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
    }

    QTemporaryDir dir;
    TppReport report;
};

// The ink of a strip of the page: its outer columns and rows, or -1s.
struct Ink {
    int left = -1, right = -1, top = -1, bottom = -1;
};

// Clamps the strip to the image and keeps the outermost coordinates of every pixel darker than
// grey 160; a strip with no such pixel keeps all four at -1.
Ink inkOf(const QImage& image, const QRect& strip)
{
    Ink ink;
    for (int y = std::max(0, strip.top()); y <= std::min(image.height() - 1, strip.bottom()); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = std::max(0, strip.left()); x <= std::min(image.width() - 1, strip.right()); ++x) {
            if (qGray(line[x]) >= 160)
                continue;
            ink.left = ink.left < 0 ? x : std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = ink.top < 0 ? y : std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    }
    return ink;
}

TEST_F(PdfDocument, ReadersExtractEveryTextWithItsFontsEmbedded)
{
    const QString pdf = printPdf();
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    for (const Line& l : lines())
        EXPECT_TRUE(text.contains(QString::fromUtf8(l.text))) << l.text << "\n" << text.toStdString();

    // Every font is in the file, with its map back to the characters.
    const QStringList fonts = run(QStringLiteral("pdffonts"), {pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_GE(fonts.size(), 4);  // regular, bold, italic, the dialog face
    for (const QString& font : fonts) {
        // Columns are counted from the end, where the last five are emb, sub, uni and the two-part
        // object id, so a font type containing a space does not shift them.
        const QStringList columns = font.split(u' ', Qt::SkipEmptyParts);
        ASSERT_GE(columns.size(), 5) << font.toStdString();
        EXPECT_EQ(columns.mid(columns.size() - 5, 3), (QStringList{"yes", "yes", "yes"})) << font.toStdString();
    }
}

// The PDF as a reader paints it carries each text, rule, box and picture
// where the page painted through QPainter on a PDF device has it.
TEST_F(PdfDocument, PaintsThePageAsAPdfPaintDeviceDoes)
{
    const QImage screen = pdfPage(paintedPdf());
    const QImage paper = pdfPage(printPdf());
    ASSERT_FALSE(paper.isNull());
    // Both renderings must be the same size to within 2 pixels before their edges can be compared.
    ASSERT_NEAR(paper.width(), screen.width(), 2);
    ASSERT_NEAR(paper.height(), screen.height(), 2);

    const int rows = static_cast<int>(lines().size());
    std::vector<std::pair<std::string, QRect>> strips;
    // Each text row gets a strip starting 90 pixels per row down and 89 high, so neighbouring rows
    // never share a pixel.
    for (int i = 0; i < rows; ++i)
        strips.emplace_back(lines()[size_t(i)].text, QRect(0, int(kRow * i * kPxPerMm), screen.width(),
                                                           int(kRow * kPxPerMm) - 1));
    // The graphics strips start at 91 mm, 1 mm above the 92 mm where the rule, box and picture
    // sit, and each is wide enough to hold its item.
    const int below = int((kRow * rows + 1) * kPxPerMm);
    strips.emplace_back("rule", QRect(0, below, int(135 * kPxPerMm), int(3 * kPxPerMm)));
    strips.emplace_back("box", QRect(int(135 * kPxPerMm), below, int(40 * kPxPerMm), int(15 * kPxPerMm)));
    strips.emplace_back("picture", QRect(int(175 * kPxPerMm), below, int(60 * kPxPerMm), int(25 * kPxPerMm)));
    for (const auto& [name, strip] : strips) {
        SCOPED_TRACE(name);
        const Ink want = inkOf(screen, strip);
        const Ink got = inkOf(paper, strip);
        // The strip must have ink in the reference rendering, or the edge comparison would pass on
        // two empty strips.
        ASSERT_GE(want.left, 0);
        EXPECT_NEAR(got.left, want.left, 1);
        EXPECT_NEAR(got.right, want.right, 1);
        EXPECT_NEAR(got.top, want.top, 1);
        EXPECT_NEAR(got.bottom, want.bottom, 1);
    }
    // The text keeps its colour.
    const QRect coloured(0, int(kRow * 6 * kPxPerMm), screen.width(), int(kRow * kPxPerMm));
    int red = 0;
    for (int y = coloured.top(); y < coloured.bottom(); ++y)
        for (int x = 0; x < paper.width(); ++x)
            red += qRed(paper.pixel(x, y)) > qBlue(paper.pixel(x, y)) + 40;
    EXPECT_GT(red, 20);
}

// Text styles the document writer does not draw itself (underlined) still
// reach the file, underline included.
TEST_F(PdfDocument, UnderlinedTextIsPrintedWithItsLine)
{
    QFont underlined = ReportFont(12);
    underlined.setUnderline(true);
    report.Header().AddLabel(QStringLiteral("Sublinhado"), {150, 150, 60, 8}, underlined);
    const QImage screen = pdfPage(paintedPdf());
    const QString pdf = printPdf();
    EXPECT_TRUE(run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).contains(QStringLiteral("Sublinhado")));
    const QImage paper = pdfPage(pdf);
    // The strip starts 5 mm left of and 2 mm above the label placed at 150, 150.
    const QRect strip(int(145 * kPxPerMm), int(148 * kPxPerMm), int(70 * kPxPerMm), int(14 * kPxPerMm));
    const Ink want = inkOf(screen, strip);
    const Ink got = inkOf(paper, strip);
    // The bottom edge is compared because the underline is drawn below the text and so sets the
    // lowest ink.
    EXPECT_NEAR(got.left, want.left, 1);
    EXPECT_NEAR(got.bottom, want.bottom, 1);
}

} // namespace
} // namespace vorna
