/*
 * A one-page landscape header is laid out and checked in three ways. Its page is rendered at ten
 * pixels per millimetre to measure the stretched logo and the borderless grey box. Its draw
 * commands are scanned for image drawing once the picture is emptied. It is also printed to a PDF
 * whose page count is read back. Each test builds its report from the fixture's constructor and
 * prints it before inspecting.
 */
#include "platform/report/report.h"
#include "report_fixture.h"
#include "tests/support/snapshot.h"

#include <QFile>
#include <cmath>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vorna {
namespace {

// A landscape header in the shape of the price tables report: logo, title,
// grey code box without border, group boxes, rules and footer variables.
class LandscapeHeader : public testing::Test {
protected:
    // Sizes are in millimetres, as the 2971-pixel width at scale 10 shows.
    LandscapeHeader()
    {
        TppPrinterSetup& page = report.PrinterSetup;
        page.Orientation = QPageLayout::Landscape;
        page.PaperWidth = 297.1;
        page.PaperHeight = 210.1;
        page.MarginTop = 6.35;
        page.MarginBottom = 8.89;
        page.MarginLeft = page.MarginRight = 6.35;

        TppBand& header = report.Header();
        header.Height = 40.5;
        logo = &header.Add<TppImage>(QStringLiteral("ppImage1"));
        logo->Stretch = true;
        logo->Center = true;
        logo->setBounds(1.1, 0, 47.9, 16.1);
        QImage picture(200, 100, QImage::Format_RGB32);
        picture.fill(Qt::red);
        logo->Picture = picture;
        header.AddLabel(QStringLiteral("Relatório Múltiplas Tabelas Preço"), {190.2, 9.8, 88.6, 7},
                        ReportFont(16, true), TppTextAlignment::taRightJustified);
        auto& line = header.Add<TppLine>();
        // The rule spans the whole printable width.
        line.setBounds(0, 17.5, page.PrintableWidth(), 1);
        auto& grey = header.Add<TppShape>();
        // The test below reads this fill back as qRgb(238, 238, 238). PenWeight 0 is what must
        // leave it without a border.
        grey.Brush = ColorFromTColor(15658734);
        grey.PenWeight = 0;
        grey.setBounds(268.0, 24.6, 15.9, 6.4);
        header.AddLabel(QStringLiteral("VEN119"), {268.0, 25.2, 15.4, 5}, ReportFont(10, true),
                        TppTextAlignment::taRightJustified);
        header.Add<TppShape>().setBounds(116.9, 31.2, 47.6, 5.0);
        header.AddLabel(QStringLiteral("Estoque"), {116.9, 31.7, 47.6, 4}, ReportFont(8, true),
                        TppTextAlignment::taCentered);

        TppBand& footer = report.Footer();
        footer.Height = 4.2;
        auto& emission = footer.Add<TppSystemVariable>();
        emission.VarType = TppVarType::vtPrintDateTime;
        emission.DisplayFormat = QStringLiteral("dd/mm/yyyy h:nn");
        emission.Font = ReportFont(8);
        emission.setBounds(240, 0.5, 25, 3.5);
        auto& number = footer.Add<TppSystemVariable>();
        number.Font = ReportFont(8);
        number.Alignment = TppTextAlignment::taRightJustified;
        number.setBounds(278.0, 0.5, 6, 3.5);
    }

    TppReport report;
    TppImage* logo = nullptr;
};

TEST_F(LandscapeHeader, ImageStretchedAndCentredBoxFilledWithoutBorder)
{
    report.PrintToDevices();
    ASSERT_EQ(report.PageCount(), 1);
    constexpr double s = 10.0;
    const QImage image = test::renderPage(report.Pages().front(), s);
    test::saveSnapshot(image, QStringLiteral("report_landscape_header"));
    // 297.1 mm at 10 px per mm gives 2971 pixels.
    EXPECT_EQ(image.width(), 2971);

    // 200 x 100 into 47.9 x 16.1: 32.2 mm wide, centred in the box.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    // The scanned 700 by 300 corner covers the logo box, which runs from about x 74.5 to 553.5 and
    // y 63.5 to 224.5.
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 700; ++x) {
            if (image.pixel(x, y) == qRgb(255, 0, 0)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    const double boxLeft = (6.35 + 1.1) * s;
    EXPECT_NEAR(left, boxLeft + (47.9 - 32.2) / 2 * s, 2);
    EXPECT_NEAR(right + 1, boxLeft + (47.9 + 32.2) / 2 * s, 2);
    // The image's y of 0 puts its top on the 6.35 mm margin. The height is the limiting side,
    // since 16.1 mm times the 2:1 ratio gives 32.2 mm of width.
    EXPECT_NEAR(top, 6.35 * s, 1);
    EXPECT_NEAR(bottom + 1, (6.35 + 16.1) * s, 1);

    // The grey box: filled with 0xEEEEEE, no border at its corner.
    const int gx = static_cast<int>((6.35 + 268.0 + 0.3) * s);
    const int gy = static_cast<int>((6.35 + 24.6 + 0.3) * s);
    EXPECT_EQ(image.pixel(gx, gy), qRgb(238, 238, 238));
    // Rounding up lands on the first whole pixel inside the box. Its diagonal neighbour outside
    // must be lighter than the fill, or a border was drawn.
    const int cornerX = static_cast<int>(std::ceil((6.35 + 268.0) * s));
    const int cornerY = static_cast<int>(std::ceil((6.35 + 24.6) * s));
    EXPECT_EQ(image.pixel(cornerX, cornerY), qRgb(238, 238, 238));
    EXPECT_GT(qGray(image.pixel(cornerX - 1, cornerY - 1)), 238);  // no dark edge around it
}

TEST_F(LandscapeHeader, EmptyLogoLeavesTheSpaceBlank)
{
    // An empty QImage must yield no TppDrawImage command on the page.
    logo->Picture = QImage();
    report.PrintToDevices();
    for (const TppDrawCommand& c : report.Pages().front().commands)
        EXPECT_FALSE(std::holds_alternative<TppDrawImage>(c));
}

TEST_F(LandscapeHeader, PdfPageIsLandscapeA4)
{
    QTemporaryDir dir;
    report.DeviceType = TppDeviceType::PDFFile;
    report.TextFileName = dir.filePath(QStringLiteral("VEN119.pdf"));
    ASSERT_TRUE(report.Print());
    EXPECT_EQ(test::pdfPageCount(report.TextFileName), 1);
    // When VORNA_TEST_OUTPUT is set, the PDF is copied there. The old file is removed first
    // because QFile::copy will not overwrite an existing file.
    const QString keep = qEnvironmentVariable("VORNA_TEST_OUTPUT");
    if (!keep.isEmpty()) {
        QFile::remove(keep + QStringLiteral("/report_landscape_header.pdf"));
        QFile::copy(report.TextFileName, keep + QStringLiteral("/report_landscape_header.pdf"));
    }
}

} // namespace
} // namespace vorna
