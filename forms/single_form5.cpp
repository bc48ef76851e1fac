#include "forms/single_form5.h"

#include "forms/enter_rule.h"
#include "platform/app/application.h"
#include "platform/app/dispatch.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

namespace vorna {

TF_Single_Form5::TF_Single_Form5(QWidget* parent) : TF_Global_Form5(parent) {
    TApplication::ProcessMessages();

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
    Sair1->setShortcutContext(Qt::WindowShortcut);
    addAction(Sair1);  // the shortcut works without the menu being open
    setContextMenuPolicy(Qt::CustomContextMenu);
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
    if (Key != QChar(0x0D))
        return;
    if (ApplyEnterRule(this) == TEnterAction::NextControl) {
        Key = QChar();
        focusNextPrevChild(true);
    }
}

void TF_Single_Form5::showEvent(QShowEvent* event) {
    TF_Global_Form5::showEvent(event);
    if (!event->spontaneous())
        dispatch(this, [this] { FormShow(this); });
}

bool TF_Single_Form5::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* target = static_cast<QWidget*>(watched);
    // Only the first delivery, to the control with the focus in this window;
    // a key its control ignored comes by again on its way to the parents.
    if (target->window() != this || target != QApplication::focusWidget())
        return false;
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    QChar key;
    if (keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter)
        key = QChar(0x0D);
    else if (!keyEvent->text().isEmpty())
        key = keyEvent->text().at(0);
    else
        return false;
    dispatch(this, [&] { FormKeyPress(this, key); });
    return key.isNull();
}

} // namespace vorna
