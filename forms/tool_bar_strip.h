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

// Gives `button` the look of the toolbars' speed buttons.
void StyleSpeedButton(QToolButton* button, const QString& caption, const QString& hint,
                      const QIcon& glyph);

} // namespace vorna
