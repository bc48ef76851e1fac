#pragma once

class QWidget;

namespace vorna {

enum class TEnterAction {
    NextControl,     // swallow the key; the window moves the focus on as Tab does
    LeftToControl,   // the focused control gets the key
};

// What Enter does in the library's windows, given the control that has the
// focus in `window`:
// - in a TDBGrid (or a cell editor inside one) the grid's selected column
//   moves one to the right, from the last shown column back to the first,
//   and the key goes on to the grid;
// - in a multi-line text control the key is left to it (a new line);
// - anywhere else, any other grid included, the focus moves to the next
//   control, which the window does (QWidget::focusNextPrevChild(true)).
TEnterAction ApplyEnterRule(QWidget* window);

} // namespace vorna
