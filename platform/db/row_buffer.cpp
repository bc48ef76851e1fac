/*
 * Copies rows between buffers, hands rows out one at a time and drops unfinished rows. It also
 * reads cells that may be overridden by in-memory edits. Each read checks edits_, keyed by row
 * times columns plus column, before it uses the packed Cell and its arena bytes.
 */
#include "platform/db/row_buffer.h"

#include <QDateTime>
#include <algorithm>
#include <cstring>

namespace vorna {

void TRowBuffer::reset(int columns) {
    columns_ = columns;
    // The memory goes back to the pool, where the next query finds it.
    cells_.release();
    arena_.release();
    edits_.clear();
}

void TRowBuffer::putRow(const TRowBuffer& from, int row) {
    for (int c = 0; c < from.columns_; ++c) {
        const Cell& cell = from.cell(row, c);
        switch (cell.kind) {
        case Kind::Null: putNull(); break;
        case Kind::Integer: putInteger(cell.i); break;
        case Kind::Real: putReal(cell.d); break;
        case Kind::Text:
        case Kind::Blob:
            // The bytes are copied into this buffer's arena, because a cell's offset points only
            // into the arena of the buffer that stored it.
            putBytes(cell.kind, from.arena_.data() + cell.offset,
                     static_cast<int>(cell.length));
            break;
        }
    }
}

bool TRowBuffer::handOutRow(TRowBuffer& into, int& handedOut) {
    if (handedOut >= rows())
        return false;
    into.putRow(*this, handedOut++);
    // Once the last row is handed out, reset(0) makes rows() 0 and the counter returns to 0. Later
    // calls then return false until the buffer is reset with columns and filled again.
    if (handedOut == rows()) {
        reset(0);
        handedOut = 0;
    }
    return true;
}

void TRowBuffer::truncateRows(int rows) {
    // With 3 columns and rows 2, 96 bytes of cells remain. The arena is left as it is.
    cells_.truncate(static_cast<size_t>(rows) * static_cast<size_t>(columns_) * sizeof(Cell));
}

TRowBuffer::Kind TRowBuffer::editedKind(int row, int column) const {
    if (edited(row, column)) {
        const QVariant& v = edits_[index(row, column)];
        if (v.isNull())
            return Kind::Null;
        // The variant's type decides the kind. Integer-like values and bools read as Integer,
        // floating values as Real, byte arrays as Blob, and anything else as Text.
        switch (v.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::Bool: return Kind::Integer;
        case QMetaType::Double:
        case QMetaType::Float: return Kind::Real;
        case QMetaType::QByteArray: return Kind::Blob;
        default: return Kind::Text;
        }
    }
    return cell(row, column).kind;
}

QString TRowBuffer::text(int row, int column) const {
    if (edited(row, column))
        return value(row, column).toString();
    const Cell& c = cell(row, column);
    return QString::fromUtf8(arena_.data() + c.offset, static_cast<qsizetype>(c.length));
}

QByteArray TRowBuffer::bytes(int row, int column) const {
    if (edited(row, column))
        return value(row, column).toByteArray();
    const Cell& c = cell(row, column);
    return QByteArray(arena_.data() + c.offset, static_cast<qsizetype>(c.length));
}

QVariant TRowBuffer::value(int row, int column) const {
    if (edited(row, column)) {
        const QVariant& v = edits_[index(row, column)];
        // Edited date-times read as "yyyy-MM-dd hh:mm:ss" text. text() reads edits through this
        // method too.
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        return v;
    }
    const Cell& c = cell(row, column);
    switch (c.kind) {
    case Kind::Null: return QVariant();
    case Kind::Integer: return static_cast<qlonglong>(c.i);
    case Kind::Real: return c.d;
    case Kind::Text: return text(row, column);
    case Kind::Blob: return bytes(row, column);
    }
    return QVariant();
}

} // namespace vorna
