#pragma once

#include "platform/db/query.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <functional>

namespace vorna {

class TQueryModel;
class TGridModel;

// How one cell is drawn; a custom-draw handler may change any of it.
struct TCellStyle {
    QColor TextColor;
    QColor BrushColor;  // the cell's background is filled with it
    QFont Font;
};

// A grid over the rows of a TQuery: one column a field, titled with the
// field's display label; rows are fetched from the query as the user scrolls
// down. The grid's current row is the query's current row, so whoever reads
// the query's fields after a click reads the row the user chose.
//
// By default the grid is read-only; it can let chosen fields be edited in
// memory (through the query's setCell, nothing is written back) and show
// fields as check boxes (1 ticked, 0 not). Columns of fields not Visible, or
// hidden by name, are not shown; the settings by name hold across reopens.
class TCustomDBGrid : public QTableView {
    Q_OBJECT
public:
    // Sender, the row and column drawn, whether the cell is selected, and
    // the style the grid would use; runs for every cell painted.
    using TCustomDrawCellEvent =
        std::function<void(TCustomDBGrid* Sender, int Row, int Column, bool Selected, TCellStyle& Style)>;

    explicit TCustomDBGrid(QWidget* parent = nullptr);
    ~TCustomDBGrid() override;

    // The query whose rows are shown (not owned); nullptr shows nothing.
    TQuery* DataSet() const { return query_; }
    void setDataSet(TQuery* query);

    bool ReadOnly() const { return readOnly_; }
    void setReadOnly(bool on);
    // Fields (by name, any letter case) the user may edit when not read-only.
    void setEditableFields(const QStringList& names);
    // Fields shown as a check box; ticking one writes 1 or 0 (when the grid
    // is not read-only).
    void setCheckFields(const QStringList& names);
    // Hides or shows a field's column, now and every time the query opens.
    void setFieldHidden(const QString& name, bool hidden);
    // Re-reads which columns to show from the fields' Visible flags.
    void RefreshColumns();

    // The title of a field's column instead of its display label, now and
    // every time the query opens.
    void setFieldTitle(const QString& name, const QString& title);
    void setTitleAlignment(Qt::Alignment alignment);
    bool TitleBold() const { return titleBold_; }
    void setTitleBold(bool on);
    // Whether clicking a title emits titleClicked.
    void setTitleClickEnabled(bool on);

    // Whether every opening of the query fits the columns to the rows then
    // on screen (the last column takes what room is left).
    void setAutoFitColumns(bool on);

    // Only these fields get a column, in this order, whatever else the query
    // holds; empty (the default) shows every field not hidden.
    void setShownFields(const QStringList& names);
    // Whether the columns but the last are as wide as their widest value or
    // title (over the rows read so far), and the last takes the room that is
    // left in the grid, so that the whole row fits when it can.
    void setFitColumnsToContents(bool on);
    // The tool tip of a cell in the column of `field`: the whole value of
    // `source` in the same row (a field that need not be shown).
    void setFieldToolTip(const QString& field, const QString& source);

    // How many rows the grid asks the query for each time it needs more.
    void setFetchBatch(int rows);

    int ColumnCount() const;
    // The name of the field shown in `column`, or empty.
    QString FieldName(int column) const;
    // The column the user is on (its field index), -1 without one. Setting
    // it keeps the row (the first row when there was none).
    int SelectedIndex() const;
    void setSelectedIndex(int column);

    TCustomDrawCellEvent OnCustomDrawCell;

signals:
    void titleClicked(int column);
    void dataSetChanged();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void modelWasReset();
    void fillViewport();
    void applyFieldSettings();
    void fitColumns();
    int columnOf(const QString& name) const;

    QPointer<TQuery> query_;
    TQueryModel* source_ = nullptr;
    TGridModel* model_ = nullptr;
    bool readOnly_ = true;
    bool titleBold_ = false;
    bool autoFit_ = false;
    bool fitContents_ = false;
    bool fitting_ = false;
    int batch_ = 100;
    QStringList editable_;
    QStringList checks_;
    QStringList hidden_;
    QStringList shown_;
    QHash<QString, QString> toolTips_;  // by upper-case field name: the source field
    QHash<QString, QString> titles_;  // by upper-case field name
};

} // namespace vorna
