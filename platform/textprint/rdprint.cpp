#include "platform/textprint/rdprint.h"

#include "platform/app/print_queues.h"
#include "platform/core/atomic_file.h"
#include "platform/core/exception.h"
#include "platform/textprint/escp_encoder.h"
#include "platform/textprint/preview_presenter.h"
#include "platform/textprint/text_dump.h"
#include "platform/textprint/text_page_painter.h"

#include <QIODevice>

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
void printOnQueue(const TTextDocument& doc, const QString& queueName)
{
    if (doc.isBlank())
        return;  // no form is fed for nothing
    const PrintQueue queue = FindPrintQueue(queueName);
    if (!queue.raw) {
        printOnPrinter(doc, queue);
        return;
    }
    PrintJobOptions options;
    options.format = QStringLiteral("application/vnd.cups-raw");
    SubmitPrintJob(queue, encodeEscP(doc), options);
}

} // namespace

TRDprint::TRDprint(QObject* parent) : QObject(parent) {}

TRDprint::~TRDprint() = default;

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
    presenter->present(doc, [this, &doc] { deliver(doc); });
}

void TRDprint::deliver(const TTextDocument& doc) const
{
    switch (output_.kind) {
    case TTextOutput::Kind::Printer:
        printOnQueue(doc, output_.printerName);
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
