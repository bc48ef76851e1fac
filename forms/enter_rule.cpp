/*
 * Decides what Enter does by walking up from the focused control to the window. A TDBGrid on that
 * path gets its selected column moved on and keeps the key. A rich or plain text edit also keeps
 * it. Anywhere else, the window is told to move the focus.
 */
#include "forms/enter_rule.h"

#include "forms/db_grid.h"

#include <QPlainTextEdit>
#include <QTextEdit>

namespace vorna {

namespace {

template <class T>
T* enclosing(QWidget* w, const QWidget* window) {
    for (; w && w != window; w = w->parentWidget())
        if (auto* found = qobject_cast<T*>(w))
            return found;
    return nullptr;
}

void selectNextColumn(TDBGrid* grid) {
    const int count = grid->ColumnCount();
    if (count == 0)
        return;
    int next = grid->SelectedIndex() + 1;
    while (next < count && grid->isColumnHidden(next))
        ++next;
    // Past the last shown column, it wraps to the first shown one; if every column is hidden it
    // stops at the last, e.g. with 3 hidden columns it picks 2.
    if (next >= count) {
        next = 0;
        while (next < count - 1 && grid->isColumnHidden(next))
            ++next;
    }
    grid->setSelectedIndex(next);
}

} // namespace

TEnterAction ApplyEnterRule(QWidget* window) {
    QWidget* focused = window->focusWidget();
    if (TDBGrid* grid = enclosing<TDBGrid>(focused, window)) {
        selectNextColumn(grid);
        return TEnterAction::LeftToControl;
    }
    if (enclosing<QTextEdit>(focused, window) || enclosing<QPlainTextEdit>(focused, window))
        return TEnterAction::LeftToControl;
    return TEnterAction::NextControl;
}

} // namespace vorna
