/*
 * Shows generated report pages in a scroll area. The viewer registers itself on a report and
 * follows its status and page-generated signals. Navigation clamps the requested page number,
 * fetches that page from the report's page store into shown_, and the inner page widget paints it
 * as a shadowed sheet at the zoom's pixels per millimetre. Each change of page, zoom or size goes
 * through relayout, which resizes the page widget to the scaled paper plus a gap on each side so
 * the scroll bars match.
 */
#include "platform/report/report_viewer.h"

#include "platform/core/exception.h"
#include "platform/report/report.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cmath>

namespace vorna {

class TppViewer::PageWidget : public QWidget {
public:
    explicit PageWidget(TppViewer& viewer) : viewer_(viewer)
    {
        setAutoFillBackground(true);
        QPalette pal = palette();
        // The area around the sheet uses the palette's dark colour, so the paper, painted in Base,
        // stands out.
        pal.setColor(QPalette::Window, pal.color(QPalette::Dark));
        setPalette(pal);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const TppPage* page = viewer_.currentPage();
        if (!page)
            return;
        const double s = viewer_.PixelsPerMm();
        QPainter painter(this);
        const QRectF paper(kGap, kGap, page->paperSize.width() * s, page->paperSize.height() * s);
        // A shadow offset by 3 px is filled before the paper, so the sheet overlaps it.
        painter.fillRect(paper.translated(3, 3), palette().color(QPalette::Shadow));
        painter.fillRect(paper, palette().color(QPalette::Base));
        // PaintPage expects the paper corner at the painter's origin.
        painter.translate(paper.topLeft());
        PaintPage(*page, painter, s);
    }

private:
    TppViewer& viewer_;
};

TppViewer::TppViewer(QWidget* parent) : QScrollArea(parent), pageWidget_(new PageWidget(*this))
{
    setWidget(pageWidget_);
    // Not resizable: the page widget keeps the scaled paper size set by relayout, and the scroll
    // bars follow from that size.
    setWidgetResizable(false);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setBackgroundRole(QPalette::Dark);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
    relayout();
}

TppViewer::~TppViewer()
{
    // Unlinks from the report only if it still points here, so a report already handed to another
    // viewer keeps that viewer.
    if (report_ && report_->viewer_ == this)
        report_->viewer_ = nullptr;
}

void TppViewer::setReport(TppReport* report)
{
    if (report_) {
        // Old connections are dropped first so signals from the previous report no longer reach
        // this viewer.
        disconnect(statusConnection_);
        disconnect(pagesConnection_);
        if (report_->viewer_ == this)
            report_->viewer_ = nullptr;
    }
    report_ = report;
    // page_ 0 means no page is shown, so the next GotoPage(1) is not skipped as a repeat.
    page_ = 0;
    shown_.reset();
    if (report_) {
        report_->viewer_ = this;
        statusConnection_ = connect(report_, &TppReport::statusChanged, this, &TppViewer::setStatus);
        pagesConnection_ = connect(report_, &TppReport::pagesGenerated, this, &TppViewer::pagesGenerated);
    }
    relayout();
}

void TppViewer::GenerateReport()
{
    if (report_)
        report_->PrintToDevices();
}

void TppViewer::pagesGenerated()
{
    // Reset so GotoPage(1) reloads page 1 even if it was already shown, picking up the regenerated
    // content.
    page_ = 0;
    shown_.reset();
    GotoPage(1);
}

const TppPage* TppViewer::currentPage() const
{
    return shown_.get();
}

int TppViewer::PageCount() const
{
    return report_ ? static_cast<int>(report_->Pages().size()) : 0;
}

void TppViewer::FirstPage() { GotoPage(1); }
void TppViewer::PriorPage() { GotoPage(page_ - 1); }
void TppViewer::NextPage() { GotoPage(page_ + 1); }
void TppViewer::LastPage() { GotoPage(PageCount()); }

void TppViewer::GotoPage(int absolutePageNo)
{
    const int count = PageCount();
    if (count == 0)
        return;
    // Out-of-range requests are clamped: NextPage on the last page targets the last page again and
    // returns without work.
    const int target = std::clamp(absolutePageNo, 1, count);
    if (target == page_)
        return;
    try {
        // The page store is indexed from zero; absolute page numbers start at one.
        shown_ = report_->Pages().Page(size_t(target - 1));
    } catch (const Exception& e) {
        // A page the store cannot read back leaves the one shown, and says why.
        setStatus(e.message());
        return;
    }
    page_ = target;
    setStatus(QStringLiteral("Página %1 de %2").arg(page_).arg(count));
    relayout();
    pageWidget_->update();
    emit pageChanged();
}

void TppViewer::setStatus(const QString& status)
{
    status_ = status;
    emit statusChanged();
}

void TppViewer::setZoomSetting(TppZoomSetting zoom)
{
    zoom_ = zoom;
    relayout();
}

void TppViewer::setZoomPercentage(int percent)
{
    percent_ = std::max(1, percent);
    zoom_ = TppZoomSetting::zsPercentage;
    relayout();
}

double TppViewer::PixelsPerMm() const
{
    const double real = logicalDpiX() / 25.4;
    const TppPage* page = currentPage();
    // The scale follows the shown page's paper, else the report's printer setup, else 210 × 297
    // mm.
    const QSizeF paper = page ? page->paperSize
                              : (report_ ? QSizeF(report_->PrinterSetup.PaperWidth, report_->PrinterSetup.PaperHeight)
                                         : QSizeF(210, 297));
    switch (zoom_) {
    case TppZoomSetting::zsPageWidth: {
        // The room inside the scroll box, without the vertical bar, so that
        // fitting does not itself bring up a horizontal bar.
        const int bar = verticalScrollBar()->isVisible() ? 0 : style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        const double roomW = viewport()->width() - bar - 2 * kGap;
        // The floor of 0.05 px/mm keeps the scale positive when the viewport is narrower than the
        // gaps.
        return std::max(0.05, roomW / paper.width());
    }
    case TppZoomSetting::zsWholePage: {
        // The whole page needs no scroll bar, so it has all the room the
        // scroll box has without them (whatever bars the last zoom needed).
        const QSize room = maximumViewportSize();
        const double roomW = room.width() - 2 * kGap;
        const double roomH = room.height() - 2 * kGap;
        return std::max(0.05, std::min(roomW / paper.width(), roomH / paper.height()));
    }
    case TppZoomSetting::zsPercentage:
        // Percentage zoom is relative to real size on the screen: 100% at 96 dpi is 96 / 25.4 ≈
        // 3.78 px/mm.
        return real * percent_ / 100.0;
    }
    return real;
}

double TppViewer::ZoomPercentage() const
{
    // Inverts the percentage formula, so fitted zooms report their effective percentage.
    return PixelsPerMm() / (logicalDpiX() / 25.4) * 100.0;
}

void TppViewer::relayout()
{
    const TppPage* page = currentPage();
    QSize size(0, 0);
    if (page) {
        const double s = PixelsPerMm();
        // Rounded up so the page is never cut, but not for the rounding error
        // of a scale fitted to the room: a page that fits exactly must not
        // grow by a pixel and bring up a scroll bar.
        const auto pixels = [](double extent) { return static_cast<int>(std::ceil(extent - 1e-6)); };
        // A 210 mm page at 3.78 px/mm is 793.8, rounded up to 794 px, plus kGap on each side.
        size = QSize(pixels(page->paperSize.width() * s) + 2 * kGap, pixels(page->paperSize.height() * s) + 2 * kGap);
    }
    // With no page, the widget shrinks to zero size.
    pageWidget_->resize(size);
    pageWidget_->update();
}

void TppViewer::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // Fitted zooms recompute on every resize; a fixed percentage keeps its size.
    if (zoom_ != TppZoomSetting::zsPercentage)
        relayout();
}

bool TppViewer::Print()
{
    return report_ ? report_->PrintToPrinter(true) : false;
}

} // namespace vorna
