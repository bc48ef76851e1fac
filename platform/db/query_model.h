#pragma once

#include "platform/core/platform_export.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QSet>

namespace vorna {

class TQuery;

// A table model over an open query for grids: one column a field (its
// display label as the title), rows fetched as the view asks for more, and
// optionally some columns editable in memory.
class VORNA_PLATFORM_API TQueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TQueryModel(TQuery* query, QObject* parent = nullptr);

    TQuery* query() const { return query_; }
    void setEditableColumns(const QSet<int>& columns) { editable_ = columns; }
    void setBatchSize(int rows) { batch_ = rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    void reload();

    QPointer<TQuery> query_;
    QSet<int> editable_;
    int rows_ = 0;
    int batch_ = 256;
};

} // namespace vorna
