#pragma once

#include <QIcon>
#include <QWidget>

class QFrame;
class QToolBar;
class QToolButton;

namespace vorna {

// The white toolbar strip along the top of the library's windows
// (Panel_ToolBar): a 5-pixel margin (Panel_TopToolBar), the 30-pixel
// toolbar ToolBar1 starting with a 1-pixel white strip (Panel_Separator_1),
// and a single line along the bottom (Bevel_Panel); 37 pixels in all.
class TToolBarStrip : public QWidget {
    Q_OBJECT
public:
    explicit TToolBarStrip(QWidget* parent = nullptr);

    QWidget* Panel_TopToolBar;
    QToolBar* ToolBar1;
    QWidget* Panel_Separator_1;
    QFrame* Bevel_Panel;

    // Appends a flat 65 x 26 speed button with navy bold text, its picture
    // above the caption and its hint as a tooltip.
    QToolButton* AddSpeedButton(const QString& name, const QString& caption, const QString& hint,
                                const QIcon& glyph);
    // Appends a divider between groups of buttons.
    QAction* AddDivider(const QString& name);

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// Gives `button` the look of the toolbars' speed buttons: 65 x 26 pixels,
// flat, navy bold caption in the windows' font (FormFont), its glyph above the caption
// (drawn as DrawGlyphAboveCaption says), the hint as a tooltip; it never
// takes the focus.
void StyleSpeedButton(QToolButton* button, const QString& caption, const QString& hint,
                      const QIcon& glyph);

// Makes `button` draw its glyph above its caption within its own size,
// whatever that size is: the caption whole on one line at the bottom, its
// mnemonic always underlined (a speed button has no other sign of its
// keyboard letter); a caption too wide for the button is drawn in a
// smaller size of the same font rather than cut; the glyph scaled down to
// the room left above the caption (or centred in the button when there is
// no caption). The style still draws the button's panel (flat until the
// mouse is over it, sunken while pressed). The caption and glyph come from
// the button's text and icon at every paint, so a change of language shows
// at once.
void DrawGlyphAboveCaption(QToolButton* button);

// Where DrawGlyphAboveCaption puts things in `button` as it is now: the
// glyph's square, the caption's line (room for accents above and for
// descenders and the mnemonic's underline below), its baseline and the font
// the caption is drawn in.
struct TGlyphCaptionLayout {
    QRect glyph;
    QRect caption;
    int baseline = 0;
    QFont font;
};
TGlyphCaptionLayout GlyphAboveCaptionLayout(const QToolButton* button);

} // namespace vorna
