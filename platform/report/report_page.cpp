/*
 * Measures text and paints report pages. Text width, line height and wrapping are measured on a
 * shared 1×1 image set to 10 pixels per millimetre with hinting off, so layout does not depend on
 * the device the report goes to. Painting walks a page's commands in order and sends each variant
 * to its paint overload, scaling millimetres to device pixels by one factor. Text is resized
 * against the target device's DPI and condensed horizontally when it overruns its box.
 */
#include "platform/report/report_page.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace vorna {

namespace {

// Reference device for measuring: 10 pixels to the millimetre.
constexpr double kRefPxPerMm = 10.0;

const QImage& referenceDevice()
{
    // Built once on first use and shared by every measurement; dots per metre is the 10 px/mm
    // resolution times 1000.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(static_cast<int>(kRefPxPerMm * 1000));
        image.setDotsPerMeterY(static_cast<int>(kRefPxPerMm * 1000));
        return image;
    }();
    return device;
}

QFont unhinted(QFont font)
{
    // With hinting off, glyph metrics are not snapped to a device pixel grid, so widths measured
    // on the reference device scale linearly to the paint device.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

// 25.4 mm per inch over 72 points per inch, about 0.353 mm per point.
constexpr double kMmPerPoint = 25.4 / 72.0;

QPointF px(const QPointF& mm, double s)
{
    return {mm.x() * s, mm.y() * s};
}

QRectF px(const QRectF& mm, double s)
{
    return {mm.x() * s, mm.y() * s, mm.width() * s, mm.height() * s};
}

QPen penOf(const QColor& color, double weightPt, double s)
{
    // Never thinner than one device pixel, so hairlines stay visible on screen.
    QPen pen(color, std::max(1.0, weightPt * kMmPerPoint * s));
    // Flat caps end a line exactly at its endpoints, so rules meet box edges without running half
    // a pen width past them.
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

void paint(const TppDrawText& t, QPainter& p, double s)
{
    QFont font = unhinted(t.font);
    // A point size the device turns into the physical size at this scale.
    const double dpi = p.device()->logicalDpiY();
    // A 10 pt font at 4 px/mm on a 96 dpi device becomes 10 × 4 × 25.4 / 96 ≈ 10.58 pt. At 96 dpi
    // that is 14.1 px, the size 3.53 mm (10 pt) spans at this scale.
    font.setPointSizeF(t.font.pointSizeF() * s * 25.4 / dpi);
    p.setFont(font);
    p.setPen(t.color);
    const QRectF box = px(t.rect, s);
    const int flags = int(t.alignment | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine);
    // A value wider than its item is condensed to the item's width, never
    // drawn over its neighbour. Condensing rather than clipping: a clipped
    // number reads as another number (123.456,7890 cut to 3.456,7890) and a
    // clipped text loses its end without a trace; condensed, every character
    // stays on paper, inside the box. Measured on the device painted on, so
    // screen, printer and PDF all keep the text inside.
    const double natural = QFontMetricsF(font, p.device()).horizontalAdvance(t.text);
    // A zero-width box, or text that fits, is drawn directly with the item's alignment.
    if (box.width() <= 0 || natural <= box.width()) {
        p.drawText(box, flags, t.text);
        return;
    }
    p.save();
    p.translate(box.topLeft());
    // Scaling only x by box width over natural width squeezes the text into the box. Since the
    // squeezed text fills the box, it is drawn left-aligned from the box corner.
    p.scale(box.width() / natural, 1.0);
    p.drawText(QRectF(0, 0, natural, box.height()), int(Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip |
                                                        Qt::TextSingleLine),
               t.text);
    p.restore();
}

void paint(const TppDrawLine& l, QPainter& p, double s)
{
    p.setPen(penOf(l.color, l.weight, s));
    p.drawLine(px(l.from, s), px(l.to, s));
}

void paint(const TppDrawBox& b, QPainter& p, double s)
{
    const QRectF r = px(b.rect, s);
    // Fill goes first so the border is drawn over it.
    if (b.fill.isValid())
        p.fillRect(r, b.fill);
    if (b.penWeight > 0) {
        p.setPen(penOf(b.penColor, b.penWeight, s));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
    }
}

void paint(const TppDrawImage& i, QPainter& p, double s)
{
    if (i.image.isNull())
        return;
    const QRectF box = px(i.rect, s);
    QSizeF size;
    if (i.stretch) {
        // With the aspect ratio kept, the image takes the largest size fitting the box: 400×200
        // into 100×100 gives 100×50.
        size = i.maintainAspectRatio ? QSizeF(i.image.size()).scaled(box.size(), Qt::KeepAspectRatio)
                                     : box.size();
    } else {
        // Unstretched pictures keep their own physical size.
        const double mmW = i.image.dotsPerMeterX() > 0 ? i.image.width() * 1000.0 / i.image.dotsPerMeterX()
                                                       : i.image.width() * 25.4 / 96.0;
        const double mmH = i.image.dotsPerMeterY() > 0 ? i.image.height() * 1000.0 / i.image.dotsPerMeterY()
                                                       : i.image.height() * 25.4 / 96.0;
        size = QSizeF(mmW * s, mmH * s);
    }
    QPointF at = box.topLeft();
    if (i.center)
        at += QPointF((box.width() - size.width()) / 2, (box.height() - size.height()) / 2);
    p.save();
    // Clipped to the item's box so an unstretched or centred image does not spill over its
    // neighbours.
    p.setClipRect(box);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(at, size), i.image);
    p.restore();
}

} // namespace

QFont ReportFont(double points, bool bold, bool italic, const QString& family)
{
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

void PaintPage(const TppPage& page, QPainter& painter, double pxPerMm)
{
    // The painter's state is saved and restored around the page, so the caller's settings survive.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const TppDrawCommand& command : page.commands)
        std::visit([&](const auto& c) { paint(c, painter, pxPerMm); }, command);
    painter.restore();
}

double TextWidthMm(const QFont& font, const QString& text)
{
    const QFontMetricsF fm(unhinted(font), &referenceDevice());
    return fm.horizontalAdvance(text) / kRefPxPerMm;
}

double LineHeightMm(const QFont& font)
{
    const QFontMetricsF fm(unhinted(font), &referenceDevice());
    // lineSpacing includes leading, so consecutive memo lines do not touch.
    return fm.lineSpacing() / kRefPxPerMm;
}

QStringList WrapText(const QFont& font, const QString& text, double widthMm)
{
    QString normalized = text;
    // "\r\n" is replaced first, then lone "\r", so every line break becomes one "\n" and splitting
    // yields one paragraph per text line.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines;
    // Width in reference pixels, at least one pixel so a zero or negative width still gives a
    // usable layout width.
    const double width = std::max(1.0, widthMm * kRefPxPerMm);
    for (const QString& paragraph : normalized.split(QLatin1Char('\n'))) {
        if (paragraph.isEmpty()) {
            // An empty paragraph keeps a blank line so consecutive breaks stay visible.
            lines << QString();
            continue;
        }
        QTextLayout layout(paragraph, unhinted(font), const_cast<QImage*>(&referenceDevice()));
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            QString piece = paragraph.mid(line.textStart(), line.textLength());
            // Trailing spaces left at a break are chopped, so right-aligned and centred lines sit
            // flush with their box.
            while (!piece.isEmpty() && piece.back().isSpace())
                piece.chop(1);
            lines << piece;
        }
        layout.endLayout();
    }
    return lines;
}

} // namespace vorna
