#pragma once

#include "forms/tool_bar_strip.h"

#include <QDialog>

namespace vorna {

// The common look of the library's windows: the white toolbar strip along
// the top, the buttons' face colour below it, the "MS Sans Serif" 11-pixel
// font (its metric twin on this platform) and a place on the screen's
// centre. Layout only: no behaviour.
class TF_Global_Form5 : public QDialog {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget* parent = nullptr);
    ~TF_Global_Form5() override;

    // The strip and its parts, named as everywhere in the library.
    TToolBarStrip* Panel_ToolBar;
    QWidget* Panel_TopToolBar;
    QToolBar* ToolBar1;
    QWidget* Panel_Separator_1;
    QFrame* Bevel_Panel;
    // Everything under the strip; derived windows put their controls here.
    QWidget* ClientArea;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool placed_ = false;
};

// What every library window is made of: the "MS Sans Serif" font, the
// buttons' face colour with `textColor` text, the toolbar strip along the
// top and the client area under it, laid out on `window`.
struct TFormFrame {
    TToolBarStrip* strip;
    QWidget* client;
};
TFormFrame BuildFormFrame(QWidget* window, const QColor& textColor);

// Shows or hides a button (or any widget) of a toolbar; a hidden one takes
// no room, so the buttons after it close up.
void SetToolBarItemVisible(QToolBar* bar, QWidget* item, bool visible);

// Puts a top-level window in the middle of the screen it is on.
void CenterOnScreen(QWidget* window);

// The font the library's windows use: "MS Sans Serif" at 11 pixels, which
// this platform renders with DejaVu Sans.
QFont FormFont();

} // namespace vorna
