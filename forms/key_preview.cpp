#include "forms/key_preview.h"

#include "forms/enter_rule.h"
#include "platform/app/dispatch.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace vorna {

bool PreviewKeyPress(QWidget* window, QObject* watched, QEvent* event,
                     const std::function<void(QChar& key)>& keyPress) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* target = static_cast<QWidget*>(watched);
    // Only the first delivery, to the control with the focus in this window;
    // a key its control ignored comes by again on its way to the parents.
    if (target->window() != window || target != QApplication::focusWidget())
        return false;
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    QChar key;
    if (keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter)
        key = QChar(0x0D);
    else if (!keyEvent->text().isEmpty())
        key = keyEvent->text().at(0);
    else
        return false;
    dispatch(window, [&] { keyPress(key); });
    return key.isNull();
}

bool EnterRuleKeyPress(QWidget* window, QChar& key) {
    if (key != QChar(0x0D) || ApplyEnterRule(window) != TEnterAction::NextControl)
        return false;
    key = QChar();
    return true;
}

} // namespace vorna
