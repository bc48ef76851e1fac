/*
 * Builds the frame shared by the library's windows. BuildFormFrame sets the font and palette on
 * any window and lays out the toolbar strip above a client area that takes the rest.
 * TF_Global_Form5 builds it with white text and keeps the strip's parts in its named members. On
 * its first show asked for by the program, the window centres itself on its screen.
 */
#include "forms/global_form5.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QToolBar>
#include <QVBoxLayout>

namespace vorna {

QFont FormFont() {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(11);
    return f;
}

TF_Global_Form5::TF_Global_Form5(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    setFixedSize(398, 210);
    const TFormFrame frame = BuildFormFrame(this, Qt::white);
    Panel_ToolBar = frame.strip;
    Panel_TopToolBar = Panel_ToolBar->Panel_TopToolBar;
    ToolBar1 = Panel_ToolBar->ToolBar1;
    Panel_Separator_1 = Panel_ToolBar->Panel_Separator_1;
    Bevel_Panel = Panel_ToolBar->Bevel_Panel;
    ClientArea = frame.client;
}

TFormFrame BuildFormFrame(QWidget* window, const QColor& textColor) {
    window->setFont(FormFont());
    QPalette p = window->palette();
    p.setColor(QPalette::Window, p.color(QPalette::Button));
    p.setColor(QPalette::WindowText, textColor);
    window->setPalette(p);

    TFormFrame frame{new TToolBarStrip(window), new QWidget(window)};
    frame.client->setObjectName(QStringLiteral("ClientArea"));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // With no size constraint, the layout leaves the window's size to setFixedSize and to callers.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(frame.strip);
    // Stretch 1: the client area takes all the height the strip does not need.
    layout->addWidget(frame.client, 1);
    return frame;
}

TF_Global_Form5::~TF_Global_Form5() = default;

void TF_Global_Form5::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window;
    // centring happens once, so a window the user moved stays put.
    if (placed_ || event->spontaneous())
        return;
    placed_ = true;
    CenterOnScreen(this);
}

void SetToolBarItemVisible(QToolBar* bar, QWidget* item, bool visible) {
    // A toolbar widget is reached through the action that holds it, and hiding that action frees
    // its room.
    for (QAction* a : bar->actions())
        if (bar->widgetForAction(a) == item)
            a->setVisible(visible);
}

void CenterOnScreen(QWidget* window) {
    // Falls back to the primary screen before the window has one; with no screen at all the window
    // is not moved.
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

} // namespace vorna
