#pragma once

#include "platform/core/platform_export.h"
#include "platform/db/pooled_block.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <cstring>
#include <new>

namespace vorna {

// The rows a query has read, kept compactly: a 16-byte cell per value and
// the bytes of texts and blobs in one arena, converted only when read. A
// scan therefore costs little more than the engine's own, and closing a query
// frees two blocks instead of a string per cell. The blocks' memory is kept
// for the next query (see TPooledBlock), so opening one again costs no fresh
// pages.
class VORNA_PLATFORM_API TRowBuffer {
    struct Cell;

public:
    enum class Kind : quint8 { Null, Integer, Real, Text, Blob };

    explicit TRowBuffer(int columns = 0) : columns_(columns) {}

    void reset(int columns);
    int columns() const { return columns_; }
    int rows() const { return columns_ == 0 ? 0 : static_cast<int>(cellCount() / static_cast<size_t>(columns_)); }

    // Writing: a row is its columns' values in order.
    void putNull() { new (cells_.append(sizeof(Cell))) Cell{}; }
    void putInteger(qint64 v) {
        Cell* c = new (cells_.append(sizeof(Cell))) Cell{};
        c->kind = Kind::Integer;
        c->i = v;
    }
    void putReal(double v) {
        Cell* c = new (cells_.append(sizeof(Cell))) Cell{};
        c->kind = Kind::Real;
        c->d = v;
    }
    void putText(const char* utf8, int bytes) { putBytes(Kind::Text, utf8, bytes); }
    void putBlob(const void* data, int bytes) { putBytes(Kind::Blob, static_cast<const char*>(data), bytes); }

    // A row written column by column in any order, its cells taken at once:
    // a driver reading a row pays one check for room instead of one a value.
    // Every column is written before the next row begins.
    class RowWriter {
    public:
        void null(int column) { cells_[column] = Cell{}; }
        void integer(int column, qint64 v) { cells_[column] = Cell{Kind::Integer, 0, {v}}; }
        void real(int column, double v) {
            Cell c{Kind::Real, 0, {}};
            c.d = v;
            cells_[column] = c;
        }
        void text(int column, const char* utf8, int bytes) { bytes_(column, Kind::Text, utf8, bytes); }
        void blob(int column, const void* data, int bytes) {
            bytes_(column, Kind::Blob, static_cast<const char*>(data), bytes);
        }

    private:
        friend class TRowBuffer;
        RowWriter(TRowBuffer& rows, void* cells) : rows_(rows), cells_(static_cast<Cell*>(cells)) {}
        void bytes_(int column, Kind kind, const char* data, int bytes) {
            cells_[column] = rows_.keepBytes(kind, data, bytes);
        }
        TRowBuffer& rows_;
        Cell* cells_;
    };
    RowWriter appendRow() { return RowWriter(*this, cells_.append(sizeof(Cell) * static_cast<size_t>(columns_))); }
    // Appends a row of another buffer as it was read (edits left out).
    void putRow(const TRowBuffer& from, int row);
    // Moves the first of its rows not yet handed out to `into`; false when
    // all were. The buffer is emptied once the last one is.
    bool handOutRow(TRowBuffer& into, int& handedOut);
    // Drops a row begun but not finished (a failed read).
    void truncateRows(int rows);
    // Whether the 0-based row has been read (cheaper than rows() in a loop).
    bool holds(int row) const {
        return row >= 0 &&
               (static_cast<size_t>(row) + 1) * static_cast<size_t>(columns_) * sizeof(Cell) <= cells_.size();
    }
    // Where the rows end now, and going back there when a read failed.
    size_t mark() const { return cells_.size(); }
    void truncateToMark(size_t mark) { cells_.truncate(mark); }
    // Drops every row and edit, keeping the memory for the next ones.
    void clearRows() {
        cells_.clear();
        arena_.clear();
        edits_.clear();
    }

    // Reading; an edited cell reads as its new value.
    Kind kind(int row, int column) const {
        // Read for every field of every row: the common case inline.
        return edits_.isEmpty() ? cell(row, column).kind : editedKind(row, column);
    }
    bool isNull(int row, int column) const { return kind(row, column) == Kind::Null; }
    // Whether the cell holds `kind` as it was read, no value changed in
    // memory over it: the accessors' fast path.
    bool storedAs(int row, int column, Kind kind) const {
        return edits_.isEmpty() && cell(row, column).kind == kind;
    }
    qint64 integer(int row, int column) const { return cell(row, column).i; }
    double real(int row, int column) const { return cell(row, column).d; }
    QString text(int row, int column) const;
    // The text of a cell that holds one as it was read (see storedAs).
    QString storedText(int row, int column) const {
        const Cell& c = cell(row, column);
        return QString::fromUtf8(arena_.data() + c.offset, static_cast<qsizetype>(c.length));
    }
    QByteArray bytes(int row, int column) const;
    // The stored value as a variant: qlonglong, double, QString, QByteArray or null.
    QVariant value(int row, int column) const;
    bool anyEdited() const { return !edits_.isEmpty(); }
    bool edited(int row, int column) const { return !edits_.isEmpty() && edits_.contains(index(row, column)); }

    // Changes a value in memory.
    void set(int row, int column, const QVariant& v) { edits_.insert(index(row, column), v); }

private:
    struct Cell {
        Kind kind = Kind::Null;
        quint32 length = 0;
        union {
            qint64 i = 0;
            double d;
            quint64 offset;
        };
    };
    static_assert(sizeof(Cell) == 16);

    size_t index(int row, int column) const {
        return static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column);
    }
    size_t cellCount() const { return cells_.size() / sizeof(Cell); }
    const Cell& cell(int row, int column) const {
        return reinterpret_cast<const Cell*>(cells_.data())[index(row, column)];
    }
    void putBytes(Kind kind, const char* data, int bytes) {
        const Cell c = keepBytes(kind, data, bytes);
        new (cells_.append(sizeof(Cell))) Cell(c);
    }
    // Copies a text or blob into the arena; the cell that points at it.
    Cell keepBytes(Kind kind, const char* data, int bytes) {
        Cell c{kind, static_cast<quint32>(bytes), {}};
        c.offset = arena_.size();
        if (bytes > 0)
            std::memcpy(arena_.append(static_cast<size_t>(bytes)), data, static_cast<size_t>(bytes));
        return c;
    }
    Kind editedKind(int row, int column) const;

    int columns_;
    TPooledBlock cells_;  // Cell after Cell, row after row
    TPooledBlock arena_;
    QHash<size_t, QVariant> edits_;
};

} // namespace vorna
