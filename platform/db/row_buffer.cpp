#include "platform/db/row_buffer.h"

#include <QDateTime>
#include <algorithm>
#include <cstring>

namespace vorna {

void TRowBuffer::reset(int columns) {
    columns_ = columns;
    cells_.clear();
    cells_.shrink_to_fit();
    arena_.clear();
    arena_.shrink_to_fit();
    edits_.clear();
}

void TRowBuffer::truncateRows(int rows) {
    cells_.resize(static_cast<size_t>(rows) * static_cast<size_t>(columns_));
}

void TRowBuffer::putBytes(Kind kind, const char* data, int bytes) {
    Cell c;
    c.kind = kind;
    c.length = static_cast<quint32>(bytes);
    c.offset = arena_.size();
    if (arena_.capacity() - arena_.size() < static_cast<size_t>(bytes))
        arena_.reserve(std::max<size_t>(arena_.capacity() * 2, arena_.size() + static_cast<size_t>(bytes) + 4096));
    arena_.resize(arena_.size() + static_cast<size_t>(bytes));
    if (bytes > 0)
        std::memcpy(arena_.data() + c.offset, data, static_cast<size_t>(bytes));
    cells_.push_back(c);
}

TRowBuffer::Kind TRowBuffer::kind(int row, int column) const {
    if (edited(row, column)) {
        const QVariant& v = edits_[index(row, column)];
        if (v.isNull())
            return Kind::Null;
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
