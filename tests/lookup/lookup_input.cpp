/*
 * Drives widgets the way a user does, sending key and mouse events through QTest to whichever
 * widget has the focus or to a grid's column title, and reads one column of a query back as text
 * while keeping its current row.
 */
#include "lookup_input.h"

#include "forms/custom_db_grid.h"
#include "platform/db/query.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

namespace vorna::test {

void key(Qt::Key k) {
    // Each key goes to whatever has the focus at that moment, so focus moved by one key decides
    // where the next one lands.
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr) << "no widget has the focus";
    QTest::keyClick(focused, k);
}

void keys(Qt::Key k, int times) {
    for (int i = 0; i < times; ++i)
        key(k);
}

void type(const QString& text) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr) << "no widget has the focus";
    for (const QChar c : text) {
        // The key code is the upper-case character's Unicode value and the text is the character
        // as given, so "ç" is sent as the code of "Ç" carrying the text "ç".
        const auto code = static_cast<Qt::Key>(c.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Click, focused, code, QString(c), Qt::NoModifier);
    }
}

void clickTitle(TCustomDBGrid* grid, int column) {
    QHeaderView* header = grid->horizontalHeader();
    // The click lands in the middle of the section, in the header viewport's coordinates.
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

QStringList column(TQuery& q, int index) {
    QStringList values;
    // Walking every row moves the cursor, so the current row number is saved and restored.
    const int keep = q.RecNo();
    for (q.First(); !q.Eof(); q.Next())
        values << q.Fields(index).AsString();
    q.setRecNo(keep);
    return values;
}

QStringList column(TQuery& q, const QString& name) { return column(q, q.FieldByName(name).Index()); }

} // namespace vorna::test
