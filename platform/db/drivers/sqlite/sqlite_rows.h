#pragma once

#include <QByteArray>
#include <QVarLengthArray>
#include <QtGlobal>
#include <variant>

namespace vorna {

// The rows a table function written on the engine's own values gives: cells
// added one after another, so many to a row. A call that gives a row or two
// of numbers allocates nothing.
class TSqliteRows {
public:
    // Null, an integer, a real, or UTF-8 text.
    using Cell = std::variant<std::monostate, qint64, double, QByteArray>;

    explicit TSqliteRows(int columns = 1) : columns_(columns > 0 ? columns : 1) {}

    void add(qint64 v) { cells_.append(Cell{v}); }
    void add(double v) { cells_.append(Cell{v}); }
    void addText(QByteArray utf8) { cells_.append(Cell{std::move(utf8)}); }

    void clear() { cells_.clear(); }
    // Whole rows only: a last row left short counts when its cells are asked.
    qsizetype rowCount() const { return (cells_.size() + columns_ - 1) / columns_; }
    // Null past the cells added.
    const Cell& cell(qsizetype row, int column) const
    {
        static const Cell none;
        const qsizetype at = row * columns_ + column;
        return column >= 0 && column < columns_ && at < cells_.size() ? cells_[at] : none;
    }

private:
    int columns_;
    QVarLengthArray<Cell, 4> cells_;
};

} // namespace vorna
