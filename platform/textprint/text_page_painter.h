#pragma once

#include "platform/core/platform_export.h"
#include "platform/textprint/text_document.h"

#include <QImage>
#include <QPageSize>
#include <QString>

class QPainter;
class QPagedPaintDevice;

namespace vorna {

struct PrintQueue;

// Paints the pages of a text job the way a dot-matrix printer would put them
// on paper: column c starts (c - 1) default-pitch columns from the left edge,
// line l starts (l - 1) line heights from the top, and each character is a
// DejaVu Sans Mono glyph scaled to one line in height and to 1/pitch inch in
// width (twice that when expanded). Screen, printer and PDF all go through
// here, so what the preview shows is what the paper gets.
class VORNA_PLATFORM_API TTextPagePainter {
public:
    explicit TTextPagePainter(const TTextDocument& doc) : doc_(doc) {}

    // Paper of the grid: its columns by its lines, with no margin.
    QPageSize pageSize() const;

    // Paints one page with the page's top-left corner at the painter's
    // origin, on a device of the given resolution (dots per inch).
    void paintPage(QPainter& painter, int pageIndex, double dpiX, double dpiY) const;

    // Every page on a printer or PDF writer whose painting starts at the
    // paper's corner; the device gets the grid's page size first.
    void paintDocument(QPagedPaintDevice& device) const;

    // One page as an image on white paper, at the given resolution.
    QImage renderPage(int pageIndex, double dpi) const;

private:
    const TTextDocument& doc_;
};

// Writes every page into a PDF file, whole or not at all: a failed write (a
// full disk) leaves the previous file and throws vorna::Exception. A device
// or FIFO is written to directly.
VORNA_PLATFORM_API void writePdf(const TTextDocument& doc, const QString& path);

// Prints every page as a graphics job on the named print queue (the system's
// default when the name is empty). Throws vorna::Exception when no such queue
// can be used or the queue does not take the job; a job that was not sent
// whole is cancelled. A job without any text is not sent, so no form is
// wasted.
VORNA_PLATFORM_API void printOnPrinter(const TTextDocument& doc, const QString& printerName);
// The same on a queue the caller has looked up already, as a job of this
// name (empty: "vorna") in `copies` copies, collated or not.
VORNA_PLATFORM_API void printOnPrinter(const TTextDocument& doc, const PrintQueue& queue,
                                       const QString& jobName = QString(), int copies = 1, bool collate = true);

} // namespace vorna
