/*
 * Paints a banner with QPainter shapes on a white 192 by 64 image and returns it encoded in the
 * requested format as bytes.
 */
#include "host/database/demo_logo.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

namespace vorna::demo {

QByteArray drawCompanyLogo(const QColor& main, const QColor& accent, const char* format)
{
    QImage image(192, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter is scoped so it is destroyed, ending the painting, before the image is
        // encoded below.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(main);
        p.drawRoundedRect(QRectF(2, 2, 188, 60), 10, 10);
        // Steer head: horns, face and muzzle.
        p.setBrush(Qt::white);
        // The polygon is mirror-symmetric about x = 38, the same centre the muzzle ellipse uses.
        const QPolygonF head({{18, 14}, {30, 20}, {46, 20}, {58, 14}, {52, 26}, {46, 28},
                              {44, 48}, {38, 56}, {32, 48}, {30, 28}, {24, 26}});
        p.drawPolygon(head);
        p.setBrush(accent);
        p.drawEllipse(QRectF(33, 44, 10, 7));
        // Stripes where a name would go.
        for (int i = 0; i < 3; ++i)
            p.drawRoundedRect(QRectF(70, 16 + i * 12, 108 - i * 22, 6), 3, 3);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace vorna::demo
