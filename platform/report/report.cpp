#include "platform/report/report.h"

#include "platform/app/dialogs.h"
#include "platform/app/print_queues.h"
#include "platform/core/atomic_file.h"
#include "platform/core/exception.h"
#include "platform/report/db_pipeline.h"
#include "platform/report/pdf_report_writer.h"
#include "platform/report/report_viewer.h"

#include <QIODevice>
#include <QPageSize>
#include <cmath>
#include <utility>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <algorithm>
#include <limits>
#include <optional>

namespace vorna {

namespace {

constexpr double kEpsilon = 1e-6;

QPageSize pageSizeOf(const TppPrinterSetup& setup)
{
    switch (setup.PaperSize) {
    case 1: return QPageSize(QPageSize::Letter);
    case 5: return QPageSize(QPageSize::Legal);
    case 8: return QPageSize(QPageSize::A3);
    case 9: return QPageSize(QPageSize::A4);
    case 11: return QPageSize(QPageSize::A5);
    default: break;
    }
    const double shortSide = std::min(setup.PaperWidth, setup.PaperHeight);
    const double longSide = std::max(setup.PaperWidth, setup.PaperHeight);
    return QPageSize(QSizeF(shortSide, longSide), QPageSize::Millimeter, QString(),
                     QPageSize::ExactMatch);
}

// The sequence of pages of one generation, with the page being filled.
// Each finished page goes to the sink and is not kept here; once the sink
// wants no more, the pages that follow are only laid out.
class PageBuilder {
public:
    PageBuilder(const TppPrinterSetup& setup, TppBand* header, TppBand* footer,
                TppPrintContext& context, std::function<bool(TppPage&)> sink,
                std::function<void(int)> onNewPage)
        : setup_(setup), header_(header), footer_(footer), context_(context), sink_(std::move(sink)),
          onNewPage_(std::move(onNewPage))
    {
    }

    int pageCount() const { return made_; }
    bool wantsMore() const { return wanted_; }

    void start()
    {
        page_ = TppPage{};
        page_.absolutePageNo = made_ + 1;
        page_.paperSize = QSizeF(setup_.PaperWidth, setup_.PaperHeight);
        context_.pageNo = page_.absolutePageNo;
        onNewPage_(page_.absolutePageNo);
        y_ = setup_.MarginTop;
        fresh_ = true;
        if (header_ && header_->Visible) {
            TppBand::Instance instance = header_->Prepare(context_);
            y_ += header_->PrintPart(context_, instance, {setup_.MarginLeft, y_}, instance.height,
                                     page_.commands);
        }
    }

    void finish()
    {
        if (footer_ && footer_->Visible) {
            TppBand::Instance instance = footer_->Prepare(context_);
            const double top = setup_.PaperHeight - setup_.MarginBottom - footer_->Height;
            footer_->PrintPart(context_, instance, {setup_.MarginLeft, top}, footer_->Height,
                               page_.commands);
        }
        ++made_;
        if (wanted_)
            wanted_ = sink_(page_);
        page_.commands.clear();
    }

    // Prints one band instance, over as many pages as it needs: a band that
    // does not fit below what the page already holds starts a new page.
    void place(const TppBand& band)
    {
        TppBand::Instance instance = band.Prepare(context_);
        if (!fresh_ && y_ + instance.height > bottom() + kEpsilon)
            next();
        for (;;) {
            y_ += band.PrintPart(context_, instance, {setup_.MarginLeft, y_}, bottom() - y_,
                                 page_.commands);
            fresh_ = false;
            if (instance.Finished())
                return;
            next();
        }
    }

private:
    double bottom() const
    {
        const double footer = footer_ && footer_->Visible ? footer_->Height : 0.0;
        return setup_.PaperHeight - setup_.MarginBottom - footer;
    }

    void next()
    {
        finish();
        start();
    }

    const TppPrinterSetup& setup_;
    TppBand* header_;
    TppBand* footer_;
    TppPrintContext& context_;
    std::function<bool(TppPage&)> sink_;
    std::function<void(int)> onNewPage_;
    TppPage page_;
    int made_ = 0;
    bool wanted_ = true;
    double y_ = 0.0;
    bool fresh_ = true;
};

// A device that takes every byte and keeps none: a trial run of a document
// that may not go to its target twice.
class DiscardDevice final : public QIODevice {
public:
    DiscardDevice() { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 len) override { return len; }
};

// The walk over the pipeline's rows lasts as long as one generation.
class WalkScope {
public:
    explicit WalkScope(TppDBPipeline* pipeline) : pipeline_(pipeline)
    {
        if (pipeline_)
            pipeline_->StartWalk();
    }
    ~WalkScope()
    {
        if (pipeline_)
            pipeline_->EndWalk();
    }
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;

private:
    TppDBPipeline* pipeline_;
};

} // namespace

TppReport::TppReport(QObject* owner) : QObject(owner) {}

TppReport::~TppReport() = default;

TppViewer* TppReport::Viewer() const
{
    return viewer_;
}

TppBand& TppReport::band(TppBandType type)
{
    if (TppBand* existing = FindBand(type))
        return *existing;
    bands_.push_back(std::make_unique<TppBand>(type));
    return *bands_.back();
}

TppBand* TppReport::FindBand(TppBandType type) const
{
    for (const auto& b : bands_) {
        if (b->BandType() == type)
            return b.get();
    }
    return nullptr;
}

void TppReport::setStatus(const QString& status)
{
    status_ = status;
    emit statusChanged(status_);
}

int TppReport::generate(const std::function<bool(TppPage&)>& sink)
{
    if (PrinterSetup.PrintableHeight() <= 0 || PrinterSetup.PrintableWidth() <= 0)
        throw Exception(QStringLiteral("The page margins leave no room to print"));

    TppPrintContext context;
    context.pipeline = pipeline_;
    context.printDateTime = QDateTime::currentDateTime();
    PageBuilder builder(PrinterSetup, FindBand(TppBandType::btHeader), FindBand(TppBandType::btFooter),
                        context, sink, [this](int pageNo) {
                            setStatus(QStringLiteral("Calculando página %1").arg(pageNo));
                        });
    // The first page's header already shows data (the company, column
    // titles taken from the rows): the pipeline stands on its first row
    // before that page starts, whatever a previous run left it on.
    WalkScope walk(pipeline_);
    builder.start();
    if (TppBand* detail = FindBand(TppBandType::btDetail); detail && detail->Visible) {
        if (pipeline_) {
            for (; !pipeline_->Eof() && builder.wantsMore(); pipeline_->Next())
                builder.place(*detail);
        } else {
            builder.place(*detail);
        }
    }
    if (!builder.wantsMore())
        return builder.pageCount();
    if (TppBand* summary = FindBand(TppBandType::btSummary); summary && summary->Visible)
        builder.place(*summary);
    builder.finish();
    pageCount_ = builder.pageCount();
    return pageCount_;
}

void TppReport::generate()
{
    TppPageStore pages(PreviewMemoryBudget);
    generate([&pages](TppPage& page) {
        pages.push_back(std::move(page));
        return true;
    });
    pages_ = std::move(pages);
    pageCount_ = static_cast<int>(pages_.size());
    setStatus(QStringLiteral("Página 1 de %1").arg(pages_.size()));
    emit pagesGenerated();
}

int TppReport::forEachPage(int firstPage, int lastPage, const std::function<bool(const TppPage&)>& use)
{
    if (printFrom_) {
        const int kept = static_cast<int>(printFrom_->size());
        for (int no = firstPage; no <= std::min(lastPage, kept); ++no) {
            if (!use(*printFrom_->Page(size_t(no - 1))))
                break;
        }
        return kept;
    }
    return generate([&](TppPage& page) {
        if (page.absolutePageNo < firstPage)
            return true;
        return use(page) && page.absolutePageNo < lastPage;
    });
}

void TppReport::announcePage(int no, int total)
{
    setStatus(total > 0 ? QStringLiteral("Imprimindo página %1 de %2").arg(no).arg(total)
                        : QStringLiteral("Imprimindo página %1").arg(no));
    emit endPage(no);
}


void TppReport::PrintToDevices()
{
    if (BeforePrint)
        BeforePrint();
    generate();
}

bool TppReport::Print()
{
    switch (DeviceType) {
    case TppDeviceType::Screen:
        if (!viewer_)
            throw Exception(QStringLiteral("The report has no viewer to show it on screen"));
        PrintToDevices();
        return true;
    case TppDeviceType::Printer:
        return printToPrinter(ShowPrintDialog, false);
    case TppDeviceType::PDFFile:
        if (TextFileName.isEmpty())
            throw Exception(QStringLiteral("The report has no file name to print to"));
        if (BeforePrint)
            BeforePrint();
        // The pages go to the file as they are made, none kept.
        printFrom_ = nullptr;
        printToFile(TextFileName, pageLayout(), PrinterSetup.DocumentName, 1, std::numeric_limits<int>::max(), 0);
        return true;
    }
    return false;
}

QPageLayout TppReport::pageLayout() const
{
    return QPageLayout(pageSizeOf(PrinterSetup), PrinterSetup.Orientation, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

void TppReport::configure(QPagedPaintDevice& device) const
{
    const QPageLayout wanted = pageLayout();
    if (device.setPageLayout(wanted))
        return;
    // A printer refuses margins narrower than the edge it cannot print on.
    // The bands are placed from the paper's corner anyway; what must hold is
    // the paper and its orientation.
    device.setPageSize(wanted.pageSize());
    device.setPageOrientation(wanted.orientation());
}

void TppReport::render(QPagedPaintDevice& device, int firstPage, int lastPage, const QString& target,
                       int total, int announced)
{
    QPainter painter;
    if (!painter.begin(&device))
        throw Exception(QStringLiteral("Cannot print the report to %1").arg(target));
    const double pxPerMm = device.logicalDpiX() / 25.4;
    const int made = forEachPage(firstPage, lastPage, [&](const TppPage& page) {
        const int no = page.absolutePageNo;
        if (no != firstPage)
            device.newPage();
        PaintPage(page, painter, pxPerMm);
        if (no > announced)
            announcePage(no, total);
        return true;
    });
    if (!painter.end())
        throw Exception(QStringLiteral("Cannot print the report to %1").arg(target));
    setStatus(QStringLiteral("Página 1 de %1").arg(made));
}

bool TppReport::streamPdf(QIODevice& out, const QPageLayout& layout, const QString& title, int firstPage,
                          int lastPage, int total, bool announce, int& announced)
{
    PdfReportWriter pdf(layout, title, QStringLiteral("Vorna"));
    pdf.Begin(out);
    bool reproduced = true;
    const int made = forEachPage(firstPage, lastPage, [&](const TppPage& page) {
        if (!pdf.AddPage(page)) {
            reproduced = false;
            return false;
        }
        if (announce) {
            announcePage(page.absolutePageNo, total);
            announced = page.absolutePageNo;
        }
        return true;
    });
    if (!reproduced)
        return false;
    // A failed write is the file's to report when it is put in place.
    pdf.Finish();
    if (announce)
        setStatus(QStringLiteral("Página 1 de %1").arg(made));
    return true;
}

void TppReport::printToFile(const QString& path, const QPageLayout& layout, const QString& title,
                            int firstPage, int lastPage, int total)
{
    // The PDF appears whole or not at all: a failed write (a full disk)
    // leaves the previous file, and is reported.
    std::optional<TAtomicFile> output(std::in_place, path);
    int announced = 0;
    bool written = false;
    if (output->Direct()) {
        // A device or a pipe cannot take a document back: a trial run
        // finds out first whether the document writer reproduces every page.
        DiscardDevice trial;
        if (streamPdf(trial, layout, title, firstPage, lastPage, total, false, announced))
            written = streamPdf(output->Open(), layout, title, firstPage, lastPage, total, true, announced);
    } else {
        written = streamPdf(output->Open(), layout, title, firstPage, lastPage, total, true, announced);
        if (!written)
            output.emplace(path);  // what was written goes away; the file starts over
    }
    if (!written) {
        // What the document writer does not reproduce is painted by Qt's
        // PDF engine.
        QPdfWriter writer(&output->Open());
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Vorna"));
        writer.setPageLayout(layout);
        render(writer, firstPage, lastPage, path, total, announced);
    }
    output->Commit();
}

bool TppReport::takePrinterChoice(QPrinter& printer)
{
    const QPrinter& chosen = PrinterChoice->Printer();
    if (chosen.outputFormat() == QPrinter::NativeFormat && chosen.outputFileName().isEmpty()) {
        printer.setPrinterName(chosen.printerName());
    } else {
        printer.setOutputFormat(chosen.outputFormat());
        printer.setOutputFileName(chosen.outputFileName());
    }
    printer.setCopyCount(chosen.copyCount());
    printer.setCollateCopies(chosen.collateCopies());
    printer.setDuplex(chosen.duplex());
    if (chosen.printRange() == QPrinter::PageRange && chosen.fromPage() > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(chosen.fromPage(), chosen.toPage());
    }
    bool relayout = false;
    const QPageLayout layout = chosen.pageLayout();
    if (PrinterChoice->OrientationChosen() && layout.orientation() != PrinterSetup.Orientation) {
        PrinterSetup.Orientation = layout.orientation();
        std::swap(PrinterSetup.PaperWidth, PrinterSetup.PaperHeight);
        relayout = true;
    }
    if (PrinterChoice->PaperChosen()) {
        const QSizeF paper = layout.pageSize().size(QPageSize::Millimeter);
        const bool across = PrinterSetup.Orientation == QPageLayout::Landscape;
        const double width = across ? paper.height() : paper.width();
        const double height = across ? paper.width() : paper.height();
        if (std::abs(width - PrinterSetup.PaperWidth) > 0.5 || std::abs(height - PrinterSetup.PaperHeight) > 0.5) {
            PrinterSetup.PaperWidth = width;
            PrinterSetup.PaperHeight = height;
            PrinterSetup.PaperSize = 0;  // no longer the paper the report named
            relayout = true;
        }
    }
    return relayout;
}

bool TppReport::PrintToPrinter(bool showDialog)
{
    // Pages a viewer keeps are printed as they are; otherwise the report
    // runs anew and its pages go to the printer as they are made.
    return printToPrinter(showDialog, !pages_.empty());
}

bool TppReport::printToPrinter(bool showDialog, bool kept)
{
    printFrom_ = kept ? &pages_ : nullptr;
    if (!kept && BeforePrint)
        BeforePrint();
    QPrinter printer(QPrinter::HighResolution);
    const bool ownPrinter = !PrinterSetup.PrinterName.isEmpty() && PrinterSetup.PrinterName != QLatin1String("Default");
    if (ownPrinter)
        printer.setPrinterName(PrinterSetup.PrinterName);
    const bool setUp = PrinterChoice && PrinterChoice->Chosen();
    // Kept pages made for the report's old paper would be cut on the new
    // one; pages made anew are laid out on the new paper as they come.
    if (setUp && takePrinterChoice(printer) && kept)
        PrintToDevices();
    printer.setDocName(JobName.isEmpty() ? PrinterSetup.DocumentName : JobName);
    printer.setFullPage(true);
    if (!setUp)
        printer.setDuplex(PrinterSetup.Duplex ? QPrinter::DuplexAuto : QPrinter::DuplexNone);
    configure(printer);
    int total = kept ? static_cast<int>(pages_.size()) : 0;
    // The dialog offers the report's page range, so the pages are made
    // before it opens: kept as a preview keeps them (past the memory budget
    // in a temporary file) and printed from there, so the rows are read
    // once. They go when the print does.
    TppPageStore madeForDialog(PreviewMemoryBudget);
    if (showDialog && !kept) {
        generate([&madeForDialog](TppPage& page) {
            madeForDialog.push_back(std::move(page));
            return true;
        });
        printFrom_ = &madeForDialog;
        total = static_cast<int>(madeForDialog.size());
    }
    const struct Forget {
        const TppPageStore*& from;
        ~Forget() { from = nullptr; }
    } forget{printFrom_};
    if (showDialog) {
        PrintRequest request;
        request.allowPageRange = true;
        request.minPage = 1;
        request.maxPage = total;
        // The dialog opens on the window's setup, else on the report's own
        // printer, else on the queue chosen last.
        if (!ChoosePrinter(printer, request, !ownPrinter && !setUp))
            return false;
    }
    const int all = total > 0 ? total : std::numeric_limits<int>::max();
    int first = 1;
    int last = all;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(1, printer.fromPage());
        last = std::min(all, printer.toPage() > 0 ? printer.toPage() : all);
    }
    if (first > last)
        return true;  // a range past the last page prints nothing
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        // Printing to a PDF file writes it as any other output file.
        // The file keeps the report's document name, as the PDF device's.
        printToFile(printer.outputFileName(), printer.pageLayout(), PrinterSetup.DocumentName, first, last, total);
        return true;
    }
    if (!printer.outputFileName().isEmpty()) {
        render(printer, first, last, printer.outputFileName(), total, 0);
        return true;
    }
    PrintOnQueue(printer, [&](QPrinter& p) { render(p, first, last, QStringLiteral("the print queue \"%1\"").arg(p.printerName()), total, 0); });
    return true;
}

} // namespace vorna
