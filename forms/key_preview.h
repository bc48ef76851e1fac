#pragma once

#include <QChar>
#include <functional>

class QEvent;
class QObject;
class QWidget;

namespace vorna {

// Keyboard preview: lets `window` see a character key typed in one of its
// controls before the control does. Call it from an application-wide event
// filter; it calls `keyPress` with the character (Enter as #13) once per
// keystroke, for the control that has the focus, and returns true when the
// handler set the key to QChar() to keep it from the control.
bool PreviewKeyPress(QWidget* window, QObject* watched, QEvent* event,
                     const std::function<void(QChar& key)>& keyPress);

// The Enter rule for a window's FormKeyPress: true when the window is to
// move the focus on as Tab does (the key is then kept from the control);
// in a TDBGrid the selected column moves instead, and a multi-line text
// control gets its new line (see ApplyEnterRule).
bool EnterRuleKeyPress(QWidget* window, QChar& key);

} // namespace vorna
