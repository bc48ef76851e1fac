/*
 * Shows a TQuery to Qt views as a flat table whose columns are its fields. rows_ is how many rows
 * the view has been given. It can trail the query's fetched count. reload sets it again whenever
 * the query opens or closes, and fetchMore grows it one batch at a time with row-insert
 * notifications. Only columns in editable_ accept edits, and those edits are written through to
 * the query.
 */
#include "platform/db/query_model.h"

#include "platform/db/query.h"
#include "platform/db/value_convert.h"

namespace vorna {

TQueryModel::TQueryModel(TQuery* query, QObject* parent) : QAbstractTableModel(parent), query_(query) {
    connect(query, &TQuery::opened, this, &TQueryModel::reload);
    connect(query, &TQuery::closed, this, &TQueryModel::reload);
    connect(query, &TQuery::cellChanged, this, [this](int row, int column) {
        // Changes to rows the view has not been given yet are dropped here; fetchMore later
        // inserts those rows with their current values.
        if (row < rows_)
            emit dataChanged(index(row, column), index(row, column));
    });
    reload();
}

void TQueryModel::reload() {
    beginResetModel();
    // query_ is a QPointer, so a deleted query reads as null and shows no rows. An open query
    // shows every row it has already fetched.
    rows_ = query_ && query_->Active() ? query_->fetchedCount() : 0;
    endResetModel();
}

int TQueryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TQueryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !query_ || !query_->Active() ? 0 : query_->FieldCount();
}

QVariant TQueryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !query_ || index.row() >= rows_)
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        const TField& f = query_->Fields(index.column());
        const QVariant raw = query_->cell(index.row(), index.column());
        return role == Qt::EditRole ? raw : QVariant(VariantToText(raw, f.DataType()));
    }
    return {};
}

bool TQueryModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !editable_.contains(index.column()) || !query_ || index.row() >= rows_)
        return false;
    query_->setCell(index.row(), index.column(), value);
    return true;
}

QVariant TQueryModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole || !query_ || !query_->Active())
        return {};
    if (o == Qt::Horizontal && section < query_->FieldCount())
        return query_->Fields(section).DisplayLabel();
    // Row headers count from 1, so section 0 shows 1.
    return o == Qt::Vertical ? QVariant(section + 1) : QVariant();
}

Qt::ItemFlags TQueryModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (editable_.contains(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool TQueryModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && query_ && query_->Active() &&
           (rows_ < query_->fetchedCount() || !query_->allFetched());
}

void TQueryModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    const int have = query_->fetchedCount();
    // With batch_ 256, rows_ 256 and 300 fetched, the query is asked for 212 more to reach 512. If
    // it returns fewer, target is clamped to what it has. If it has none, nothing is inserted.
    if (rows_ + batch_ > have)
        query_->fetchMore(rows_ + batch_ - have);
    const int target = std::min(query_->fetchedCount(), rows_ + batch_);
    if (target <= rows_)
        return;
    beginInsertRows({}, rows_, target - 1);
    rows_ = target;
    endInsertRows();
}

} // namespace vorna
