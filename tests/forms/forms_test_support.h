#pragma once

#include "tests/support/snapshot.h"

#include <QPoint>
#include <QString>
#include <Qt>

class QWidget;

namespace vorna::test {

// Sends a keystroke to the widget that has the focus (or to `target`), the
// way the window system delivers it: through the application's filters.
void pressKey(int key, const QString& text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier,
              QWidget* target = nullptr);
// Types each character of `text` into the focused widget.
void typeText(const QString& text);
// Clicks the widget at `pos` with the left button, giving it the focus first
// when its policy takes focus by clicking.
void click(QWidget* widget, const QPoint& pos);

// Shows a top-level window and makes it the active one, so that focus works.
void showActive(QWidget* window);

} // namespace vorna::test
