#pragma once

#include "platform/app/print_dialog.h"
#include "platform/core/platform_export.h"
#include "platform/report/page_store.h"
#include "platform/report/report_band.h"
#include "platform/report/report_page.h"

#include <QDateTime>
#include <QMarginsF>
#include <QObject>
#include <QPageLayout>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class QPagedPaintDevice;
class QPrinter;

namespace vorna {

class TPrintDialog;
class TppDBPipeline;
class TppViewer;

// Paper, margins and printer of a report, in millimetres. PaperWidth and
// PaperHeight are the page as it stands in the layout (landscape: the long
// side across).
struct VORNA_PLATFORM_API TppPrinterSetup {
    int PaperSize = 9;  // Windows paper number: 1 Letter, 5 Legal, 8 A3, 9 A4, 11 A5; others custom
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    double PaperWidth = 210.0;
    double PaperHeight = 297.0;
    double MarginTop = 6.35;
    double MarginBottom = 6.35;
    double MarginLeft = 6.35;
    double MarginRight = 6.35;
    QString PrinterName = QStringLiteral("Default");  // "Default": the system's default printer
    QString BinName = QStringLiteral("Default");
    QString DocumentName = QStringLiteral("Report");
    bool Duplex = false;

    double PrintableWidth() const { return PaperWidth - MarginLeft - MarginRight; }
    double PrintableHeight() const { return PaperHeight - MarginTop - MarginBottom; }
};

enum class TppDeviceType { Screen, Printer, PDFFile };

// A banded report: a page setup, four bands, a data pipeline and the output
// devices. Print() runs the before-print event, generates the pages and
// sends them to the chosen device: the attached viewer, a printer (after
// the print dialog with its page range, when ShowPrintDialog is on) or a
// PDF file named by TextFileName (never a dialog; written whole or not at
// all, a device or FIFO written to directly). Generating reports its
// progress through statusChanged, which the viewer shows.
class VORNA_PLATFORM_API TppReport : public QObject {
    Q_OBJECT
public:
    explicit TppReport(QObject* owner = nullptr);
    ~TppReport() override;

    TppPrinterSetup PrinterSetup;
    TppDeviceType DeviceType = TppDeviceType::Screen;
    QString TextFileName;       // the PDF file of the PDFFile device
    bool ShowPrintDialog = true;
    // The name of a printed job in the print queue's list; empty: the
    // document name.
    QString JobName;
    // The print setup of the window the report is printed from: once the
    // user has accepted it (the window's setup button), a print starts from
    // that choice (queue, copies, pages; paper and orientation when the user
    // changed them, the pages then laid out again on that paper) and the
    // print dialog opens on it.
    QPointer<TPrintDialog> PrinterChoice;
    // What the pages kept for the screen may take in memory; the pages past
    // it wait in a temporary file until shown.
    qint64 PreviewMemoryBudget = TppPageStore::kDefaultMemoryBudget;
    // Runs before every Print() and PrintToDevices(), before any page is
    // generated; what it throws stops the report.
    std::function<void()> BeforePrint;

    TppDBPipeline* DataPipeline() const { return pipeline_; }
    void setDataPipeline(TppDBPipeline* pipeline) { pipeline_ = pipeline; }

    // The bands, created on first use.
    TppBand& Header() { return band(TppBandType::btHeader); }
    TppBand& Detail() { return band(TppBandType::btDetail); }
    TppBand& Footer() { return band(TppBandType::btFooter); }
    TppBand& Summary() { return band(TppBandType::btSummary); }
    TppBand* FindBand(TppBandType type) const;

    // Sends the report to DeviceType. Returns false only when the user
    // cancelled the print dialog. Throws vorna::Exception when the device
    // cannot be used (no viewer for Screen, no file name or an unwritable
    // file for PDFFile, a printer that cannot be opened).
    bool Print();
    // Runs the before-print event and generates the pages into the
    // attached viewer.
    void PrintToDevices();
    // Prints the pages already generated (generating them first when there
    // are none) on a printer, with the print dialog when asked. A printer
    // set to print into a PDF file writes it as the PDFFile device does.
    bool PrintToPrinter(bool showDialog);

    // The pages kept by the last generation for the screen (PrintToDevices),
    // past a memory budget in a temporary file. PDF files and printers
    // without the print dialog get their pages as they are made; a print
    // through the dialog keeps its own the same way until it is done.
    const TppPageStore& Pages() const { return pages_; }
    // The pages of the last generation, kept or not.
    int PageCount() const { return pageCount_; }
    QString Status() const { return status_; }

    // The viewer that is the report's screen device (set by the viewer).
    TppViewer* Viewer() const;

signals:
    void statusChanged(const QString& status);
    // A new set of pages has been generated.
    void pagesGenerated();
    // A page went to a printer or a PDF file.
    void endPage(int absolutePageNo);

private:
    friend class TppViewer;
    TppBand& band(TppBandType type);
    void setStatus(const QString& status);
    // Lays the pages out from the first row, handing each to `sink` as it
    // is finished; the sink returns false when it wants no more. Returns
    // the pages made.
    int generate(const std::function<bool(TppPage&)>& sink);
    void generate();
    // Pages [firstPage, lastPage] to `use`: the kept ones (printFrom_) when
    // printing what a viewer shows or what was made for the print dialog,
    // otherwise made anew one at a time. Returns the pages there were.
    int forEachPage(int firstPage, int lastPage, const std::function<bool(const TppPage&)>& use);
    void announcePage(int no, int total);
    bool printToPrinter(bool showDialog, bool kept);
    QPageLayout pageLayout() const;
    void configure(QPagedPaintDevice& device) const;
    void render(QPagedPaintDevice& device, int firstPage, int lastPage, const QString& target, int total,
                int announced);
    bool streamPdf(QIODevice& out, const QPageLayout& layout, const QString& title, int firstPage, int lastPage,
                   int total, bool announce, int& announced);
    // Takes the window's print setup into the printer and, where the user
    // chose another paper or orientation, into the page setup. True when
    // the pages must be laid out again.
    bool takePrinterChoice(QPrinter& printer);
    void printToFile(const QString& path, const QPageLayout& layout, const QString& title, int firstPage,
                     int lastPage, int total);

    TppDBPipeline* pipeline_ = nullptr;
    std::vector<std::unique_ptr<TppBand>> bands_;
    TppPageStore pages_;
    int pageCount_ = 0;
    const TppPageStore* printFrom_ = nullptr;  // the kept pages being printed
    QString status_;
    QPointer<TppViewer> viewer_;
};

} // namespace vorna
