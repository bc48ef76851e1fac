#pragma once

#include <QRect>
#include <QSize>

class QToolButton;

namespace vorna::test {

// Where a toolbar button's caption and glyph really land, read from its
// pictures: the caption's ink is what changes when only the caption's
// colour changes, the glyph's what changes when only the picture does.
struct ButtonInk {
    QRect caption;  // bounding box of the caption's ink, in button pixels
    QRect glyph;    // bounding box of the glyph's ink
    // The caption's ink drawn whole, on its own, in the button's font with
    // its mnemonic underlined: what the user should be able to read.
    QSize wholeCaption;
};

ButtonInk measureButtonInk(QToolButton* button);

} // namespace vorna::test
