#pragma once

#include "platform/core/platform_export.h"

#include <QPointer>
#include <QScrollArea>
#include <memory>

namespace vorna {

class TppReport;
struct TppPage;

enum class TppZoomSetting { zsWholePage, zsPageWidth, zsPercentage };

// Shows the generated pages of a report one at a time, on the system's
// button-shadow background with the page in the window colour and dead
// space around it. The viewer is its own scroll box: its scroll bars,
// their positions, ranges and steps are the ones a window scrolls with.
class VORNA_PLATFORM_API TppViewer : public QScrollArea {
    Q_OBJECT
public:
    explicit TppViewer(QWidget* parent = nullptr);
    ~TppViewer() override;

    // Attaches the report: the viewer becomes its screen device.
    void setReport(TppReport* report);
    TppReport* Report() const { return report_; }

    // Runs the report into the viewer (before-print event, generation) and
    // shows its first page.
    void GenerateReport();

    void FirstPage();
    void PriorPage();
    void NextPage();
    void LastPage();
    // Pages outside the report go to the nearest one there is.
    void GotoPage(int absolutePageNo);
    int AbsolutePageNo() const { return page_; }
    int PageCount() const;
    QString Status() const { return status_; }

    TppZoomSetting ZoomSetting() const { return zoom_; }
    void setZoomSetting(TppZoomSetting zoom);
    // Sets a percentage zoom (100: the paper's real size on the screen).
    void setZoomPercentage(int percent);
    // The percentage the page is shown at now, whatever the setting.
    double ZoomPercentage() const;
    // Screen pixels to a millimetre of paper now.
    double PixelsPerMm() const;

    // Prints the report through the print dialog (printer and page range).
    bool Print();

    QScrollArea* ScrollBox() { return this; }
    // Dead space around the page, in pixels.
    static constexpr int kGap = 30;

signals:
    void pageChanged();
    void statusChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class PageWidget;
    void pagesGenerated();
    const TppPage* currentPage() const;
    void relayout();
    void setStatus(const QString& status);

    QPointer<TppReport> report_;
    PageWidget* pageWidget_;
    int page_ = 0;
    // The page shown, held while the report reads others from its store.
    std::shared_ptr<const TppPage> shown_;
    TppZoomSetting zoom_ = TppZoomSetting::zsPageWidth;
    int percent_ = 100;
    QString status_;
    QMetaObject::Connection statusConnection_;
    QMetaObject::Connection pagesConnection_;
};

} // namespace vorna
