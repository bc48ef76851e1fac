#include "forms/tool_bar_strip.h"

#include <QAction>
#include <QFrame>
#include <QToolBar>
#include <QToolButton>

namespace vorna {

namespace {

constexpr int kStripHeight = 37;
constexpr int kTopMargin = 5;
constexpr int kToolBarHeight = 30;
constexpr int kBevelHeight = 3;
constexpr QSize kSpeedButton(65, 26);
constexpr QSize kGlyph(12, 12);

void paintWhite(QWidget* w) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::Button, Qt::white);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

} // namespace

void StyleSpeedButton(QToolButton* button, const QString& caption, const QString& hint,
                      const QIcon& glyph) {
    button->setText(caption);
    button->setToolTip(hint);
    button->setIcon(glyph);
    button->setIconSize(kGlyph);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setFixedSize(kSpeedButton);
    button->setFocusPolicy(Qt::NoFocus);  // a speed button never takes the focus
    QFont f = button->font();
    f.setBold(true);
    button->setFont(f);
    QPalette p = button->palette();
    p.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    button->setPalette(p);
}

TToolBarStrip::TToolBarStrip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Panel_ToolBar"));
    setFixedHeight(kStripHeight);
    paintWhite(this);

    Panel_TopToolBar = new QWidget(this);
    Panel_TopToolBar->setObjectName(QStringLiteral("Panel_TopToolBar"));
    paintWhite(Panel_TopToolBar);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(kGlyph);
    ToolBar1->setContentsMargins(0, 0, 0, 0);
    ToolBar1->setStyleSheet(QStringLiteral("QToolBar { background: white; border: none; padding: 0px; spacing: 0px; }"));

    Panel_Separator_1 = new QWidget(ToolBar1);
    Panel_Separator_1->setObjectName(QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->setFixedWidth(1);
    paintWhite(Panel_Separator_1);
    ToolBar1->addWidget(Panel_Separator_1);

    Bevel_Panel = new QFrame(this);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);
}

void TToolBarStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Panel_TopToolBar->setGeometry(0, 0, width(), kTopMargin);
    ToolBar1->setGeometry(0, kTopMargin, width(), kToolBarHeight);
    // The line lies along the bottom, over the last pixel of the toolbar.
    Bevel_Panel->setGeometry(0, kStripHeight - kBevelHeight, width(), kBevelHeight);
    Bevel_Panel->raise();
}

QToolButton* TToolBarStrip::AddSpeedButton(const QString& name, const QString& caption,
                                           const QString& hint, const QIcon& glyph) {
    auto* button = new QToolButton(ToolBar1);
    button->setObjectName(name);
    StyleSpeedButton(button, caption, hint, glyph);
    ToolBar1->addWidget(button);
    return button;
}

QAction* TToolBarStrip::AddDivider(const QString& name) {
    QAction* divider = ToolBar1->addSeparator();
    divider->setObjectName(name);
    return divider;
}

} // namespace vorna
