/*
 * Measures where a tool button draws its caption and glyph. It grabs the button's picture, makes a
 * single change, grabs again and takes the bounding box of the pixels that differ. The caption
 * comes from a red text palette and the glyph from a solid magenta icon. Each change is undone
 * before the next one, so both measures start from the same normal picture.
 */
#include "caption_ink.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace vorna::test {

namespace {

QImage picture(QToolButton* button) {
    return button->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The bounding box of the pixels where two pictures of the same size differ.
QRect differences(const QImage& a, const QImage& b) {
    // A default QRect is null, and uniting it with the first differing pixel gives that pixel's
    // 1×1 rect. If nothing differs, the box stays null. Only a's size is walked.
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Any pixel that is not pure white counts as ink.
QRect inkOnWhite(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

ButtonInk measureButtonInk(QToolButton* button) {
    ButtonInk ink;
    const QImage normal = picture(button);

    const QPalette palette = button->palette();
    QPalette red = palette;
    for (const QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
        red.setColor(role, QColor(255, 0, 0));
    button->setPalette(red);
    ink.caption = differences(normal, picture(button));
    button->setPalette(palette);

    const QIcon icon = button->icon();
    QPixmap solid(64, 64);
    solid.fill(QColor(255, 0, 255));
    button->setIcon(QIcon(solid));
    ink.glyph = differences(normal, picture(button));
    button->setIcon(icon);

    const QSize size = button->size();
    // The canvas is three times the button, with the text in its middle third, so ink that
    // overhangs the button rect or its underline is not clipped.
    QImage alone(size * 3, QImage::Format_RGB32);
    alone.fill(Qt::white);
    {
        QPainter painter(&alone);
        painter.setFont(button->font());
        painter.setPen(Qt::black);
        painter.drawText(QRect(QPoint(size.width(), size.height()), size), Qt::AlignCenter | Qt::TextShowMnemonic,
                         button->text());
    }
    ink.wholeCaption = inkOnWhite(alone).size();
    return ink;
}

} // namespace vorna::test
