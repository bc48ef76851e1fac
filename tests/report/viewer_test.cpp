/*
 * Drives a report viewer widget over a three-page report built by the fixture. The fixture binds a
 * pipeline over a 60-row query to the report, lays out a header and a detail band, attaches the
 * report to a shown viewer and records every page number the viewer reports turning to. The tests
 * generate the report, walk the pages with the navigation calls and compare the recorded sequence,
 * check each zoom mode against the viewport and its scroll bars, and print through a scripted
 * print dialog. The BeforePrint counter tells whether a step generated the report again.
 */
#include "platform/app/scripted_dialogs.h"
#include "platform/report/db_pipeline.h"
#include "platform/report/report.h"
#include "platform/report/report_viewer.h"
#include "report_fixture.h"
#include "tests/support/snapshot.h"

#include <QApplication>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace vorna {
namespace {

// A three-page report of big numbered rows in a shown viewer.
class ViewerTest : public testing::Test {
protected:
    // Members are built in declaration order before this body runs, so the data, the query and the
    // pipeline already exist when the report is bound. The bands are laid out before setReport, so
    // the viewer receives a finished layout.
    ViewerTest()
    {
        report.setDataPipeline(&pipeline);
        report.Header().Height = 15;
        report.Header().AddLabel(QStringLiteral("Visualização de teste"), {0, 2, 190, 8}, ReportFont(16, true));
        report.Detail().Height = 10;
        report.Detail().AddDBText(QStringLiteral("DESCRICAO"), {0, 1, 100, 6}, ReportFont(12));
        // A filled shape sits beside the text in every detail row, so the snapshots show a graphic
        // as well as text.
        auto& box = report.Detail().Add<TppShape>();
        box.Brush = ColorFromTColor(15658734);
        box.PenWeight = 0;
        box.setBounds(120, 1, 40, 7);
        // Each generation run raises the counter. The tests use it to tell a fresh generation from
        // reuse of the pages already shown.
        report.BeforePrint = [this] { ++beforePrint; };
        viewer.resize(900, 700);
        viewer.setReport(&report);
        viewer.show();
        // Lets the show and the first layout finish before anything measures the widget.
        QApplication::processEvents();
        // Connected last, so only page changes caused by the tests themselves land in pages. Each
        // entry is the absolute page number read when the signal arrives.
        QObject::connect(&viewer, &TppViewer::pageChanged, [this] { pages << viewer.AbsolutePageNo(); });
    }

    // Sixty rows in a 10-high detail band make the three pages that the first test asserts.
    test::ReportData data{60};
    std::unique_ptr<TQuery> query = data.query(QStringLiteral("select * from produto order by codigo"));
    // The pipeline keeps the query's raw pointer. Members are destroyed in reverse order, so the
    // viewer goes first, then the report, then the pipeline, and the query outlives all of them.
    TppDBPipeline pipeline{query.get()};
    TppReport report;
    TppViewer viewer;
    int beforePrint = 0;
    QList<int> pages;
};

TEST_F(ViewerTest, GeneratesIntoTheViewerAndTurnsPages)
{
    // Before generation no page is shown, so the page number is 0.
    EXPECT_EQ(viewer.AbsolutePageNo(), 0);
    viewer.GenerateReport();
    EXPECT_EQ(beforePrint, 1);
    ASSERT_EQ(viewer.PageCount(), 3);
    // Generation lands on the first page, and this emits the first recorded page change.
    EXPECT_EQ(viewer.AbsolutePageNo(), 1);
    EXPECT_EQ(viewer.Status(), QStringLiteral("Página 1 de 3"));
    test::saveSnapshot(&viewer, QStringLiteral("viewer_page1"));

    viewer.NextPage();
    viewer.NextPage();
    viewer.NextPage();  // already on the last page: no change
    viewer.PriorPage();
    viewer.LastPage();
    viewer.FirstPage();
    viewer.PriorPage();
    viewer.GotoPage(99);
    viewer.GotoPage(-4);
    // Traced: generation 1, Next 2, Next 3, Next at the end none, Prior 2, Last 3, First 1, Prior
    // at the start none, GotoPage(99) clamped to 3, GotoPage(-4) clamped to 1. Only real moves are
    // recorded, which gives eight entries.
    EXPECT_EQ(pages, (QList<int>{1, 2, 3, 2, 3, 1, 3, 1}));
    EXPECT_EQ(viewer.Status(), QStringLiteral("Página 1 de 3"));
}

TEST_F(ViewerTest, ZoomSettings)
{
    viewer.GenerateReport();
    QApplication::processEvents();
    const QWidget* page = viewer.widget();

    // Page width is the zoom a fresh viewer starts with.
    EXPECT_EQ(viewer.ZoomSetting(), TppZoomSetting::zsPageWidth);
    EXPECT_NEAR(page->width(), viewer.viewport()->width(), 2);
    // At page width the page is taller than the viewport, so a vertical scroll range exists.
    EXPECT_GT(viewer.verticalScrollBar()->maximum(), 0);

    viewer.setZoomSetting(TppZoomSetting::zsWholePage);
    QApplication::processEvents();
    // Whole page fits both sides within one pixel of rounding.
    EXPECT_LE(page->height(), viewer.viewport()->height() + 1);
    EXPECT_LE(page->width(), viewer.viewport()->width() + 1);
    test::saveSnapshot(&viewer, QStringLiteral("viewer_whole_page"));

    viewer.setZoomPercentage(100);
    // At 100% one millimetre is the logical DPI divided by 25.4 millimetres per inch.
    EXPECT_DOUBLE_EQ(viewer.PixelsPerMm(), viewer.logicalDpiX() / 25.4);
    EXPECT_DOUBLE_EQ(viewer.ZoomPercentage(), 100.0);
    viewer.setZoomPercentage(50);
    // At 50% a 210 mm page at 96 dpi is 210 × 96 / 25.4 / 2 ≈ 396.85, rounded up to 397 pixels,
    // plus one gap on each side.
    EXPECT_EQ(page->width(), qCeil(210.0 * viewer.logicalDpiX() / 25.4 / 2) + 2 * TppViewer::kGap);
}

// Whatever the viewer's size and whatever zoom came before, the whole page
// fits the viewer: no scroll bar, not even one of a pixel.
TEST_F(ViewerTest, WholePageNeedsNoScrollBar)
{
    viewer.GenerateReport();
    const QWidget* page = viewer.widget();
    // 0 stands for starting from the page-width setting, and 150 for starting from a fixed
    // percentage, so both earlier zoom kinds are covered.
    for (const int before : {0, 150}) {
        for (int width = 600; width <= 1000; width += 100) {
            // Heights step one pixel at a time to catch rounding that overflows by a single pixel
            // at some sizes.
            for (int height = 400; height <= 800; ++height) {
                SCOPED_TRACE(testing::Message() << width << "x" << height << " after " << before << "%");
                viewer.resize(width, height);
                if (before)
                    viewer.setZoomPercentage(before);
                else
                    viewer.setZoomSetting(TppZoomSetting::zsPageWidth);
                viewer.setZoomSetting(TppZoomSetting::zsWholePage);
                QApplication::processEvents();  // the scroll box shows or hides its bars on the next round
                ASSERT_FALSE(viewer.verticalScrollBar()->isVisible());
                ASSERT_FALSE(viewer.horizontalScrollBar()->isVisible());
                ASSERT_LE(page->height(), viewer.viewport()->height());
                // And it is as big as the room allows: one side touches the gaps.
                const bool fillsHeight = page->height() >= viewer.viewport()->height() - 1;
                const bool fillsWidth = page->width() >= viewer.viewport()->width() - 1;
                ASSERT_TRUE(fillsHeight || fillsWidth) << page->width() << "x" << page->height();
            }
        }
    }
}

TEST_F(ViewerTest, PrintsThePagesItShowsThroughThePrintDialog)
{
    // The scripted dialogs answer the print dialog in place of a user. The scope object installs
    // them only for the lifetime of this test.
    ScriptedDialogs dialogs;
    ScopedDialogs scope(dialogs);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("visualizado.pdf"));
    // The scripted answer sends the output to a PDF at path, and the test expects that PDF to hold
    // one page.
    dialogs.expectPrint({true, 3, 3, 1, path});
    viewer.GenerateReport();
    ASSERT_TRUE(viewer.Print());
    EXPECT_EQ(beforePrint, 1);  // printed what is on screen, not generated again
    EXPECT_EQ(test::pdfPageCount(path), 1);
    // Printing opened the dialog exactly once.
    EXPECT_EQ(dialogs.calls().size(), 1);
}

} // namespace
} // namespace vorna
