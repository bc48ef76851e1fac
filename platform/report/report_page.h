#pragma once

#include "platform/core/platform_export.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <variant>
#include <vector>

class QPainter;

namespace vorna {

// A generated page is a list of drawing commands in millimetres from the
// paper's top-left corner. Generation resolves every value (data, page
// numbers, wrapped lines), so screen, printer and PDF paint the very same
// page and only the scale differs.

struct TppDrawText {
    QRectF rect;  // the item's box; a text wider than it is painted condensed to its width
    QFont font;  // point size as designed; scaled when painted
    QColor color;
    Qt::Alignment alignment;  // horizontal; text hangs from the top of rect
    QString text;             // one line
};

struct TppDrawLine {
    QPointF from;
    QPointF to;
    double weight = 0.75;  // points
    QColor color = Qt::black;
};

struct TppDrawBox {
    QRectF rect;
    QColor fill;             // invalid: not filled
    QColor penColor = Qt::black;
    double penWeight = 0.0;  // points; 0: no border
};

struct TppDrawImage {
    QRectF rect;
    QImage image;
    bool stretch = false;
    bool center = false;
    bool maintainAspectRatio = true;
};

using TppDrawCommand = std::variant<TppDrawText, TppDrawLine, TppDrawBox, TppDrawImage>;

struct TppPage {
    int absolutePageNo = 0;
    QSizeF paperSize;  // mm, as oriented
    std::vector<TppDrawCommand> commands;
};

// Paints `page` with its paper corner at the painter's origin, `pxPerMm`
// device pixels to a millimetre.
VORNA_PLATFORM_API void PaintPage(const TppPage& page, QPainter& painter, double pxPerMm);

// Text measured on a fixed reference resolution, so that line breaks and
// band heights do not depend on the device the report goes to.
VORNA_PLATFORM_API double TextWidthMm(const QFont& font, const QString& text);
VORNA_PLATFORM_API double LineHeightMm(const QFont& font);
// Breaks `text` into lines no wider than `widthMm`, at spaces where it can
// and inside a word only when the word alone is wider; line breaks in the
// text ("\r\n", "\n") are kept.
VORNA_PLATFORM_API QStringList WrapText(const QFont& font, const QString& text, double widthMm);

// A report font: the family (Arial by default; the system maps it to a
// metric-compatible face) at a size in points.
VORNA_PLATFORM_API QFont ReportFont(double points, bool bold = false, bool italic = false,
                                    const QString& family = QStringLiteral("Arial"));

} // namespace vorna
