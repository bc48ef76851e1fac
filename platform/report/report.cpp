#include "platform/report/report.h"

#include "platform/app/dialogs.h"
#include "platform/app/print_queues.h"
#include "platform/core/atomic_file.h"
#include "platform/core/exception.h"
#include "platform/report/db_pipeline.h"
#include "platform/report/pdf_report_writer.h"
#include "platform/report/report_viewer.h"

#include <QPageSize>
#include <cmath>
#include <utility>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <algorithm>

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
class PageBuilder {
public:
    PageBuilder(const TppPrinterSetup& setup, TppBand* header, TppBand* footer,
                TppPrintContext& context, std::vector<TppPage>& pages,
                std::function<void(int)> onNewPage)
        : setup_(setup), header_(header), footer_(footer), context_(context), pages_(pages),
          onNewPage_(std::move(onNewPage))
    {
    }

    void start()
    {
        page_ = TppPage{};
        page_.absolutePageNo = static_cast<int>(pages_.size()) + 1;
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
        pages_.push_back(std::move(page_));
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
    std::vector<TppPage>& pages_;
    std::function<void(int)> onNewPage_;
    TppPage page_;
    double y_ = 0.0;
    bool fresh_ = true;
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

void TppReport::generate()
{
    if (PrinterSetup.PrintableHeight() <= 0 || PrinterSetup.PrintableWidth() <= 0)
        throw Exception(QStringLiteral("The page margins leave no room to print"));

    std::vector<TppPage> pages;
    TppPrintContext context;
    context.pipeline = pipeline_;
    context.printDateTime = QDateTime::currentDateTime();
    PageBuilder builder(PrinterSetup, FindBand(TppBandType::btHeader), FindBand(TppBandType::btFooter),
                        context, pages, [this](int pageNo) {
                            setStatus(QStringLiteral("Calculando página %1").arg(pageNo));
                        });
    // The first page's header already shows data (the company, column
    // titles taken from the rows): the pipeline stands on its first row
    // before that page starts, whatever a previous run left it on.
    if (pipeline_)
        pipeline_->First();
    builder.start();
    if (TppBand* detail = FindBand(TppBandType::btDetail); detail && detail->Visible) {
        if (pipeline_) {
            for (; !pipeline_->Eof(); pipeline_->Next())
                builder.place(*detail);
        } else {
            builder.place(*detail);
        }
    }
    if (TppBand* summary = FindBand(TppBandType::btSummary); summary && summary->Visible)
        builder.place(*summary);
    builder.finish();

    pages_ = std::move(pages);
    setStatus(QStringLiteral("Página 1 de %1").arg(pages_.size()));
    emit pagesGenerated();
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
        PrintToDevices();
        return PrintToPrinter(ShowPrintDialog);
    case TppDeviceType::PDFFile:
        if (TextFileName.isEmpty())
            throw Exception(QStringLiteral("The report has no file name to print to"));
        PrintToDevices();
        printToFile(TextFileName, pageLayout(), PrinterSetup.DocumentName, 1, PageCount());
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

void TppReport::render(QPagedPaintDevice& device, int firstPage, int lastPage, const QString& target)
{
    QPainter painter;
    if (!painter.begin(&device))
        throw Exception(QStringLiteral("Cannot print the report to %1").arg(target));
    const double pxPerMm = device.logicalDpiX() / 25.4;
    for (int no = firstPage; no <= lastPage; ++no) {
        if (no != firstPage)
            device.newPage();
        setStatus(QStringLiteral("Imprimindo página %1 de %2").arg(no).arg(pages_.size()));
        PaintPage(pages_.at(no - 1), painter, pxPerMm);
        emit endPage(no);
    }
    if (!painter.end())
        throw Exception(QStringLiteral("Cannot print the report to %1").arg(target));
    setStatus(QStringLiteral("Página 1 de %1").arg(pages_.size()));
}

void TppReport::printToFile(const QString& path, const QPageLayout& layout, const QString& title,
                            int firstPage, int lastPage)
{
    // The PDF appears whole or not at all: a failed write (a full disk)
    // leaves the previous file, and is reported.
    TAtomicFile output(path);
    PdfReportWriter pdf(layout, title, QStringLiteral("Vorna"));
    if (pdf.Prepare(pages_, firstPage, lastPage)) {
        pdf.Write(output.Open(), [&](int no) {
            setStatus(QStringLiteral("Imprimindo página %1 de %2").arg(no).arg(pages_.size()));
            emit endPage(no);
        });
        setStatus(QStringLiteral("Página 1 de %1").arg(pages_.size()));
    } else {
        // What the document writer does not reproduce is painted by Qt's
        // PDF engine.
        QPdfWriter writer(&output.Open());
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Vorna"));
        writer.setPageLayout(layout);
        render(writer, firstPage, lastPage, path);
    }
    output.Commit();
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
    QPrinter printer(QPrinter::HighResolution);
    const bool ownPrinter = !PrinterSetup.PrinterName.isEmpty() && PrinterSetup.PrinterName != QLatin1String("Default");
    if (ownPrinter)
        printer.setPrinterName(PrinterSetup.PrinterName);
    const bool setUp = PrinterChoice && PrinterChoice->Chosen();
    // Pages made for the report's old paper would be cut on the new one.
    if ((setUp && takePrinterChoice(printer)) || pages_.empty())
        PrintToDevices();
    printer.setDocName(JobName.isEmpty() ? PrinterSetup.DocumentName : JobName);
    printer.setFullPage(true);
    if (!setUp)
        printer.setDuplex(PrinterSetup.Duplex ? QPrinter::DuplexAuto : QPrinter::DuplexNone);
    configure(printer);
    if (showDialog) {
        PrintRequest request;
        request.allowPageRange = true;
        request.minPage = 1;
        request.maxPage = PageCount();
        // The dialog opens on the window's setup, else on the report's own
        // printer, else on the queue chosen last.
        if (!ChoosePrinter(printer, request, !ownPrinter && !setUp))
            return false;
    }
    int first = 1;
    int last = PageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(1, printer.fromPage());
        last = std::min(PageCount(), printer.toPage() > 0 ? printer.toPage() : PageCount());
    }
    if (first > last)
        return true;  // a range past the last page prints nothing
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        // Printing to a PDF file writes it as any other output file.
        // The file keeps the report's document name, as the PDF device's.
        printToFile(printer.outputFileName(), printer.pageLayout(), PrinterSetup.DocumentName, first, last);
        return true;
    }
    if (!printer.outputFileName().isEmpty()) {
        render(printer, first, last, printer.outputFileName());
        return true;
    }
    PrintOnQueue(printer, [&](QPrinter& p) { render(p, first, last, QStringLiteral("the print queue \"%1\"").arg(p.printerName())); });
    return true;
}

} // namespace vorna
