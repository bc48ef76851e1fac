/*
 * Draws the job's pages with QPainter on any device. paintPage places each text in grid
 * coordinates derived from the device's dots per inch, paintDocument walks all pages on a printer
 * or PDF writer sized to the grid, and renderPage paints one page into an image for the preview.
 * writePdf and printOnPrinter wrap paintDocument with an atomic file or a print queue and turn
 * painter failures into vorna::Exception.
 */
#include "platform/textprint/text_page_painter.h"

#include "platform/app/print_queues.h"
#include "platform/core/atomic_file.h"
#include "platform/core/exception.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>

namespace vorna {

namespace {

QFont cellFont(int style)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::TypeWriter);
    // Unhinted outlines keep fractional advances, which the column grid needs.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    // Only bold, italic and underline come from the font; pitch and double width are applied later
    // by horizontal scaling.
    font.setBold(style & TextStyle::Bold);
    font.setItalic(style & TextStyle::Italic);
    font.setUnderline(style & TextStyle::Underline);
    return font;
}

} // namespace

QPageSize TTextPagePainter::pageSize() const
{
    const TGridSettings& g = doc_.grid;
    // For example, 80 columns at 10 cpi by 66 lines at 6 lpi gives an 8 x 11 inch page named "80 x
    // 66". ExactMatch keeps it from being snapped to a nearby standard size.
    return QPageSize(QSizeF(g.pageWidthInches(), g.pageHeightInches()), QPageSize::Inch,
                     QStringLiteral("%1 x %2").arg(g.columns).arg(g.lines), QPageSize::ExactMatch);
}

void TTextPagePainter::paintPage(QPainter& painter, int pageIndex, double dpiX, double dpiY) const
{
    const TGridSettings& g = doc_.grid;
    // Pixels per column and per line on this device; at 96 dpi with 10 cpi and 6 lpi these are 9.6
    // and 16.
    const double columnWidth = g.columnWidthInches() * dpiX;
    const double lineHeight = g.lineHeightInches() * dpiY;
    const QPaintDevice* device = painter.device();

    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const TPlacedText& t : doc_.pages.at(pageIndex).texts) {
        // Size the glyphs so that ascent plus descent fill one line, then
        // squeeze or stretch them horizontally to the text's pitch.
        QFont font = cellFont(t.style);
        // The font's height is only known for a given size, so it is measured at a fixed 100 pt
        // and the ratio gives the size whose height is one line. With a 16 px line and a 160 px
        // height at 100 pt, the size becomes 10 pt.
        font.setPointSizeF(100);
        const double heightPer100 = QFontMetricsF(font, device).height();
        font.setPointSizeF(100 * lineHeight / heightPer100);
        const QFontMetricsF metrics(font, device);
        double charWidth = dpiX / textPitch(t.style, g.defaultSize);
        if (t.style & TextStyle::Expanded)
            charWidth *= 2;
        // The width of '0' stands for every glyph of the monospaced font; at 12 cpi on 96 dpi the
        // cell is 8 px, or 16 when expanded.
        const double scaleX = charWidth / metrics.horizontalAdvance(QLatin1Char('0'));

        painter.save();
        // The origin moves to the text's baseline, one ascent below the top of its line. This
        // happens before scaling, so the column offset stays in device units.
        painter.translate((t.col - 1) * columnWidth, (t.line - 1) * lineHeight + metrics.ascent());
        painter.scale(scaleX, 1.0);
        painter.setFont(font);
        // An invalid colour, the printer's own, paints black.
        painter.setPen(t.color.isValid() ? t.color : QColor(Qt::black));
        painter.drawText(QPointF(0, 0), printableText(t.text));
        painter.restore();
    }
    painter.restore();
}

void TTextPagePainter::paintDocument(QPagedPaintDevice& device) const
{
    // Size and zero margins are set before begin, so the first page already has the grid's size.
    device.setPageSize(pageSize());
    device.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&device))
        throw Exception(QStringLiteral("Não foi possível iniciar a impressão"));
    for (int i = 0; i < doc_.pageCount(); ++i) {
        // newPage is called between pages and never before the first, so the device gets exactly
        // pageCount pages.
        if (i > 0 && !device.newPage())
            throw Exception(QStringLiteral("Não foi possível iniciar uma nova página"));
        paintPage(painter, i, device.logicalDpiX(), device.logicalDpiY());
    }
    if (!painter.end())
        throw Exception(QStringLiteral("Não foi possível concluir a impressão"));
}

QImage TTextPagePainter::renderPage(int pageIndex, double dpi) const
{
    const TGridSettings& g = doc_.grid;
    QImage image(qRound(g.pageWidthInches() * dpi), qRound(g.pageHeightInches() * dpi),
                 QImage::Format_RGB32);
    // Images store resolution in dots per metre at 0.0254 m per inch; 96 dpi gives 3780.
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(painter, pageIndex, dpi, dpi);
    return image;
}

void writePdf(const TTextDocument& doc, const QString& path)
{
    if (path.isEmpty())
        throw Exception(QStringLiteral("Nenhum arquivo PDF foi indicado"));
    TAtomicFile file(path);
    {
        QPdfWriter writer(&file.Open());
        writer.setCreator(QStringLiteral("vorna"));
        try {
            TTextPagePainter(doc).paintDocument(writer);
        } catch (const Exception&) {
            // Throwing here leaves Commit unreached, so the previous file stays. The message adds
            // the absolute path, and the file's write error when it reports one.
            const QString reason = file.WriteError();
            throw Exception(QStringLiteral("Não foi possível gravar o arquivo \"%1\"%2")
                                .arg(QFileInfo(path).absoluteFilePath(),
                                     reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
        }
    }
    file.Commit();
}

void printOnPrinter(const TTextDocument& doc, const QString& printerName)
{
    if (doc.isBlank())
        return;
    // Looks the queue up by name, then uses the other overload's defaults: job name "vorna", one
    // copy, collated.
    printOnPrinter(doc, FindPrintQueue(printerName));
}

void printOnPrinter(const TTextDocument& doc, const PrintQueue& queue, const QString& jobName, int copies,
                    bool collate)
{
    if (doc.isBlank())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(queue.name);
    // Qt keeps its previous printer when it cannot use the one named.
    if (printer.outputFormat() != QPrinter::NativeFormat || !printer.isValid() || printer.printerName() != queue.name)
        throw Exception(QStringLiteral("Impressora \"%1\" não disponível").arg(queue.name));
    // Full page puts the painter's origin at the paper's corner rather than the printable area,
    // matching the grid's zero margins.
    printer.setFullPage(true);
    printer.setDocName(jobName.isEmpty() ? QStringLiteral("vorna") : jobName);
    printer.setCopyCount(std::max(copies, 1));
    printer.setCollateCopies(collate);
    PrintOnQueue(printer, queue, [&doc](QPrinter& p) { TTextPagePainter(doc).paintDocument(p); });
}

} // namespace vorna
