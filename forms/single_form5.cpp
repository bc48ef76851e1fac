/*
 * Builds the base of the ordinary windows: the window flags, black window text, the "&Sair" speed
 * button and a context menu whose Sair1 item carries Escape. Escape triggers Sair1, which clicks
 * B_Sair, so B_SairClick closes the window and anything else hooked to that button runs too. An
 * application-wide event filter hands the character keys of the window's controls to FormKeyPress
 * first. There, the Enter rule moves the focus forward. FormShow runs only for shows the program
 * requests.
 */
#include "forms/single_form5.h"

#include "forms/key_preview.h"
#include "platform/app/application.h"
#include "platform/app/dispatch.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>

namespace vorna {

TF_Single_Form5::TF_Single_Form5(QWidget* parent) : TF_Global_Form5(parent) {
    TApplication::ProcessMessages();

    // CustomizeWindowHint limits the frame to the listed hints: a title, a system menu, and
    // minimize and close buttons, with no maximize button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);

    B_Sair = Panel_ToolBar->AddSpeedButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                                           QStringLiteral("Fechar a tela"),
                                           style()->standardIcon(QStyle::SP_DialogCloseButton));

    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    Sair1 = PopupMenu3->addAction(QStringLiteral("&Sair"));
    Sair1->setObjectName(QStringLiteral("Sair1"));
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    // WindowShortcut makes Escape work from any control inside this window.
    Sair1->setShortcutContext(Qt::WindowShortcut);
    addAction(Sair1);  // the shortcut works without the menu being open
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu opens at the clicked point, mapped from window to screen coordinates.
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu3->popup(mapToGlobal(pos)); });

    connectHandler(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(B_Sair); });
    connectHandler(Sair1, &QAction::triggered, this, [this] { Sair1Click(Sair1); });

    // Keyboard preview: the window sees the keys of its controls first.
    qApp->installEventFilter(this);
}

TF_Single_Form5::~TF_Single_Form5() = default;

void TF_Single_Form5::B_SairClick(QObject*) { close(); }

void TF_Single_Form5::Sair1Click(QObject*) { B_Sair->click(); }

void TF_Single_Form5::FormShow(QObject*) {}

void TF_Single_Form5::FormKeyPress(QObject*, QChar& Key) {
    // Focus moves to the next child only when EnterRuleKeyPress accepts the key.
    if (EnterRuleKeyPress(this, Key))
        focusNextPrevChild(true);
}

void TF_Single_Form5::showEvent(QShowEvent* event) {
    TF_Global_Form5::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring from minimized, and do not
    // run FormShow.
    if (!event->spontaneous())
        dispatch(this, [this] { FormShow(this); });
}

bool TF_Single_Form5::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees events for every object in the application; the result of PreviewKeyPress
    // decides whether the event is stopped.
    return PreviewKeyPress(this, watched, event, [this](QChar& key) { FormKeyPress(this, key); });
}

} // namespace vorna
