#include "platform/textprint/rdprint.h"

#include "platform/app/print_queues.h"
#include "platform/core/atomic_file.h"
#include "platform/core/exception.h"
#include "platform/textprint/escp_encoder.h"
#include "platform/textprint/preview_presenter.h"
#include "platform/textprint/text_dump.h"
#include "platform/textprint/text_page_painter.h"

#include <QIODevice>
#include <QPrinter>

#include <algorithm>

namespace vorna {

namespace {

void checkRange(const char* setting, int value)
{
    if (value < 1 || value > TRDprint::MaxLine)
        throw Exception(QStringLiteral("%1 deve estar entre 1 e %2: %3")
                            .arg(QLatin1String(setting)).arg(TRDprint::MaxLine).arg(value));
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty())
        throw Exception(QStringLiteral("Nenhum arquivo de saída foi indicado"));
    // Whole or not at all; a printer port or a pipe is written to as it is.
    TAtomicFile file(path);
    file.Open().write(bytes);
    file.Commit();
}

// A raw queue passes what it gets to the printer unchanged: the dot-matrix
// printer behind it gets the ESC/P stream, as a file written with EscP would
// hold it. A queue with a driver gets the pages drawn.
//
// Collated copies are the spooler's: its backend sends a raw job's stream
// once a copy (the job's copies attribute), so the stream is made and sent
// once. Uncollated copies of a form are each page fed n times, which only
// the stream itself can say.
void printOnQueue(const TTextDocument& doc, const QString& queueName, const QString& title, int copies,
                  bool collate)
{
    if (doc.isBlank())
        return;  // no form is fed for nothing
    const PrintQueue queue = FindPrintQueue(queueName);
    if (!queue.raw) {
        printOnPrinter(doc, queue, title, copies, collate);
        return;
    }
    PrintJobOptions options;
    options.title = title.isEmpty() ? QStringLiteral("vorna") : title;
    options.format = QStringLiteral("application/vnd.cups-raw");
    if (collate || copies <= 1 || doc.pageCount() <= 1) {
        options.copies = copies;
        SubmitPrintJob(queue, encodeEscP(doc), options);
        return;
    }
    TTextDocument repeated = doc;
    repeated.pages.clear();
    for (const TTextPage& page : doc.pages)
        for (int i = 0; i < copies; ++i)
            repeated.pages.append(page);
    SubmitPrintJob(queue, encodeEscP(repeated), options);
}

// The pages from..to (from 1) of the job, both clamped to its pages.
TTextDocument pagesOf(const TTextDocument& doc, int from, int to)
{
    TTextDocument part = doc;
    from = std::max(from, 1);
    to = std::min(to, doc.pageCount());
    part.pages = to >= from ? doc.pages.mid(from - 1, to - from + 1) : QList<TTextPage>{};
    // A warning belongs to its page; it follows the page to its new number.
    part.warnings.clear();
    for (TTextJobWarning w : doc.warnings)
        if (w.page >= from && w.page <= to) {
            w.page -= from - 1;
            part.warnings.append(w);
        }
    return part;
}

} // namespace

TRDprint::TRDprint(QObject* parent) : QObject(parent) {}

TRDprint::~TRDprint() = default;

void TRDprint::setCopies(int copies, bool collate)
{
    copies_ = std::max(copies, 1);
    collate_ = collate;
}

void TRDprint::setTamanhoQteLinhas(int lines)
{
    checkRange("TamanhoQteLinhas", lines);
    grid_.lines = lines;
}

void TRDprint::setTamanhoQteColunas(int columns)
{
    checkRange("TamanhoQteColunas", columns);
    grid_.columns = columns;
}

TTextDocument& TRDprint::openJob(const char* operation)
{
    if (!job_)
        throw Exception(QStringLiteral("%1: nenhum trabalho de impressão aberto")
                            .arg(QLatin1String(operation)));
    return *job_;
}

void TRDprint::StartJob()
{
    if (job_)
        throw Exception(QStringLiteral("Já existe um trabalho de impressão aberto"));
    lastJob_ = TTextDocument{};
    job_.emplace();
    job_->grid = grid_;
    job_->pages.append(TTextPage{});
}

void TRDprint::PutText(int line, int col, const QString& text, const QColor& color)
{
    PutStyledText(line, col, text, 0, color);
}

void TRDprint::PutStyledText(int line, int col, const QString& text, int style, const QColor& color)
{
    TTextDocument& job = openJob("PutText");
    if (line < 1 || line > MaxLine || col < 1 || col > job.grid.columns) {
        if (onError_)
            onError_(TTextPositionError{line, col, text});
        return;
    }
    job.pages.back().texts.append(TPlacedText{line, col, text, style, color});
}

void TRDprint::NextPage()
{
    openJob("NextPage").pages.append(TTextPage{});
}

void TRDprint::Warn(const QString& message)
{
    TTextDocument& job = openJob("Warn");
    job.warnings.append(TTextJobWarning{job.pageCount(), message});
    if (onWarning_)
        onWarning_(job.warnings.constLast());
}

void TRDprint::EndJob()
{
    lastJob_ = std::move(openJob("EndJob"));
    job_.reset();

    if (!opcoesPreview_.Preview) {
        deliver(lastJob_);
        return;
    }
    TPreviewPresenter* presenter = presenter_;
    if (!presenter) {
        if (!ownPresenter_)
            ownPresenter_ = std::make_unique<TQtPreviewPresenter>();
        presenter = ownPresenter_.get();
    }
    const TTextDocument& doc = lastJob_;
    presenter->present(doc, [this, &doc] { printFromPreview(doc); });
}

void TRDprint::printFromPreview(const TTextDocument& doc) const
{
    if (output_.kind != TTextOutput::Kind::Printer) {
        deliver(doc);
        return;
    }
    QPrinter printer;
    if (!output_.printerName.isEmpty())
        printer.setPrinterName(output_.printerName);  // where no queue was chosen before
    printer.setCopyCount(copies_);
    printer.setCollateCopies(collate_);
    PrintRequest request;
    request.allowPageRange = true;
    request.minPage = 1;
    request.maxPage = std::max(doc.pageCount(), 1);
    if (!ChoosePrinter(printer, request))
        Abort();
    TTextDocument chosen = doc;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0)
        chosen = pagesOf(doc, printer.fromPage(), printer.toPage() > 0 ? printer.toPage() : doc.pageCount());
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        writePdf(chosen, printer.outputFileName());
        return;
    }
    printOnQueue(chosen, printer.printerName(), jobName_, printer.copyCount(), printer.collateCopies());
}

void TRDprint::deliver(const TTextDocument& doc) const
{
    switch (output_.kind) {
    case TTextOutput::Kind::Printer:
        printOnQueue(doc, output_.printerName, jobName_, copies_, collate_);
        return;
    case TTextOutput::Kind::Pdf:
        writePdf(doc, output_.path);
        return;
    case TTextOutput::Kind::EscP:
        writeFile(output_.path, encodeEscP(doc));
        return;
    case TTextOutput::Kind::Text:
        writeFile(output_.path, dumpText(doc).toUtf8());
        return;
    }
}

} // namespace vorna
