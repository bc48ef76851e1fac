#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

namespace vorna {
class TCustomDBGrid;
class TQuery;
}

namespace vorna::test {

// Keys as the window system delivers them to the widget with the focus,
// shortcuts included.
void key(Qt::Key k);
void keys(Qt::Key k, int times);
// Each character as a keystroke carrying its text, accented ones included.
void type(const QString& text);
// A click on a column title, as the user makes it.
void clickTitle(TCustomDBGrid* grid, int column);
// One column of every row of the query, as text; the current row is kept.
QStringList column(TQuery& q, int index);
QStringList column(TQuery& q, const QString& name);

} // namespace vorna::test
