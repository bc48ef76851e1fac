/*
 * Shows a query in a table view. setDataSet puts a TQueryModel over the query and the TGridModel
 * proxy over that model, and the view reads the proxy. Field settings (titles, tool tips, check
 * and editable fields, hidden and shown fields) are kept by field name. applyFieldSettings and
 * RefreshColumns turn them into column numbers on every model reset, so they may be given before a
 * query is attached or opened. Rows are fetched in batches, enough to fill the viewport and more
 * as the user scrolls, and moving to another row sets the query's record number to match. A
 * delegate lets a custom-draw handler pick each cell's colours and font.
 */
#include "forms/custom_db_grid.h"

#include "platform/app/dispatch.h"
#include "platform/db/query.h"
#include "platform/db/query_model.h"

#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <vector>

namespace vorna {

namespace {

// Field names are compared without case wherever the grid matches them.
bool containsName(const QStringList& names, const QString& name) {
    return names.contains(name, Qt::CaseInsensitive);
}

} // namespace

// What the grid adds to the query's own model: numbers aligned right and
// check-box columns.
class TGridModel : public QIdentityProxyModel {
public:
    explicit TGridModel(QObject* parent) : QIdentityProxyModel(parent) {}

    // The proxy knows only column numbers; the grid works out which columns apply from the field
    // names.
    void setCheckColumns(QSet<int> columns) { checks_ = std::move(columns); }
    void setTitles(QHash<int, QString> titles) {
        titles_ = std::move(titles);
        // No signal for an empty model, where the range would run from 0 to -1.
        if (columnCount() > 0)
            emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        // Only the display text of a title is replaced; every other header role comes from the
        // source model.
        if (o == Qt::Horizontal && role == Qt::DisplayRole && titles_.contains(section))
            return titles_.value(section);
        return QIdentityProxyModel::headerData(section, o, role);
    }
    void setEditableColumns(QSet<int> columns) { editable_ = std::move(columns); }
    // Column -> the column whose value is the tool tip of its cells.
    void setToolTipColumns(QHash<int, int> columns) { toolTips_ = std::move(columns); }

    TQuery* query() const {
        auto* source = static_cast<TQueryModel*>(sourceModel());
        return source ? source->query() : nullptr;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        // A check column shows a box and no text: a stored 1 reads as ticked, and any other value,
        // null included, as unticked.
        if (checks_.contains(index.column())) {
            if (role == Qt::CheckStateRole) {
                const QVariant raw = QIdentityProxyModel::data(index, Qt::EditRole);
                return raw.toInt() == 1 ? Qt::Checked : Qt::Unchecked;
            }
            if (role == Qt::DisplayRole)
                return {};
        }
        // Only columns given a source have a tool tip; all others return nothing rather than the
        // source model's tool tip. With {5: 6}, the tool tip of row 3, column 5 is the text of row
        // 3, column 6.
        if (role == Qt::ToolTipRole) {
            const auto source = toolTips_.constFind(index.column());
            if (source == toolTips_.constEnd())
                return {};
            return QIdentityProxyModel::data(this->index(index.row(), *source), Qt::DisplayRole);
        }
        // Numeric fields are right-aligned and everything else left-aligned, always vertically
        // centred; while the query is closed every cell is left-aligned.
        if (role == Qt::TextAlignmentRole) {
            TQuery* q = query();
            const bool right = q && q->Active() && index.column() < q->FieldCount() &&
                               IsNumericType(q->Fields(index.column()).DataType());
            return static_cast<int>(Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft));
        }
        return QIdentityProxyModel::data(index, role);
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        // A tick is written as 1 and an untick as 0; a check column outside the editable set
        // refuses the change.
        if (role == Qt::CheckStateRole && checks_.contains(index.column())) {
            if (!editable_.contains(index.column()))
                return false;
            const bool ticked = value.toInt() == Qt::Checked;
            return QIdentityProxyModel::setData(index, ticked ? 1 : 0, Qt::EditRole);
        }
        return QIdentityProxyModel::setData(index, value, role);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = QIdentityProxyModel::flags(index);
        if (checks_.contains(index.column())) {
            f &= ~Qt::ItemIsEditable;  // ticked by a click, never typed into
            if (editable_.contains(index.column()))
                f |= Qt::ItemIsUserCheckable;
        }
        return f;
    }

private:
    QSet<int> checks_;
    QSet<int> editable_;
    QHash<int, QString> titles_;
    QHash<int, int> toolTips_;
};

// Paints each cell with the style the grid's custom-draw handler chose.
class TGridDelegate : public QStyledItemDelegate {
public:
    explicit TGridDelegate(TCustomDBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Without a handler the cell is painted the usual way.
        if (!grid_->OnCustomDrawCell) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const bool selected = option.state & QStyle::State_Selected;
        // The style starts with the colours and font the cell would have had, selected or not, so
        // a handler that changes one of them keeps the rest.
        TCellStyle style;
        style.TextColor = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        style.BrushColor = option.palette.color(selected ? QPalette::Highlight : QPalette::Base);
        style.Font = option.font;
        dispatch(grid_, [&] { grid_->OnCustomDrawCell(grid_, index.row(), index.column(), selected, style); });

        // The handler's background covers the whole cell before the text is drawn over it.
        painter->fillRect(option.rect, style.BrushColor);
        QStyleOptionViewItem drawn(option);
        // The handler's colours are the whole of the cell's look: no
        // selection or focus shading over them.
        drawn.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        drawn.palette.setColor(QPalette::Text, style.TextColor);
        drawn.palette.setColor(QPalette::HighlightedText, style.TextColor);
        drawn.font = style.Font;
        QStyledItemDelegate::paint(painter, drawn, index);
    }

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (grid_->OnCustomDrawCell)
            option->backgroundBrush = Qt::NoBrush;  // the cell was filled already
    }

private:
    TCustomDBGrid* grid_;
};

TCustomDBGrid::TCustomDBGrid(QWidget* parent) : QTableView(parent) {
    // The grid owns the delegate as its parent.
    setItemDelegate(new TGridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Editing stays off until applyFieldSettings sets the triggers from readOnly_.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are 6 pixels taller than the font (e.g. 16 gives 22) and the user cannot resize them;
    // fillViewport divides by this height.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Titles ignore clicks until setTitleClickEnabled turns them on; each click is then passed on
    // as titleClicked with the section's logical column.
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    connectHandler(horizontalHeader(), &QHeaderView::sectionClicked, this,
                   [this](int section) { emit titleClicked(section); });
}

TCustomDBGrid::~TCustomDBGrid() = default;

void TCustomDBGrid::setDataSet(TQuery* query) {
    // Giving the same query again keeps the models, current cell and column layout as they are.
    if (query == query_)
        return;
    QItemSelectionModel* oldSelection = selectionModel();
    // The view releases the model before the models are deleted. setModel does not delete the old
    // selection model, so it is deleted here, along with any connection made to it.
    setModel(nullptr);
    delete oldSelection;
    delete model_;
    // The proxy goes before its source.
    delete source_;
    model_ = nullptr;
    source_ = nullptr;
    query_ = query;
    // With no query the grid has no model: ColumnCount is 0, FieldName is empty and columnOf is
    // -1.
    if (!query) {
        emit dataSetChanged();
        return;
    }
    source_ = new TQueryModel(query, this);
    // The current batch size is carried over to each new source model.
    source_->setBatchSize(batch_);
    model_ = new TGridModel(this);
    model_->setSourceModel(source_);
    setModel(model_);
    // After the view's own reset handling, which shows every section again.
    connect(model_, &QAbstractItemModel::modelReset, this, &TCustomDBGrid::modelWasReset);
    // Rows read as the user scrolls may hold wider values.
    connect(model_, &QAbstractItemModel::rowsInserted, this, &TCustomDBGrid::fitColumns);
    // Runs once now for the model just set; later resets arrive through the connection above.
    modelWasReset();
    emit dataSetChanged();
}

void TCustomDBGrid::setReadOnly(bool on) {
    readOnly_ = on;
    applyFieldSettings();
}

void TCustomDBGrid::setEditableFields(const QStringList& names) {
    editable_ = names;
    applyFieldSettings();
}

void TCustomDBGrid::setCheckFields(const QStringList& names) {
    checks_ = names;
    applyFieldSettings();
}

void TCustomDBGrid::setFieldHidden(const QString& name, bool hidden) {
    // Earlier entries for the name, in any case, are dropped first, so hiding twice keeps one
    // entry and un-hiding removes every entry.
    hidden_.removeIf([&](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
    if (hidden)
        hidden_.append(name);
    RefreshColumns();
}

void TCustomDBGrid::setFieldTitle(const QString& name, const QString& title) {
    // Keys are upper-cased, and applyFieldSettings looks them up the same way.
    titles_.insert(name.toUpper(), title);
    applyFieldSettings();
}

void TCustomDBGrid::setTitleAlignment(Qt::Alignment alignment) {
    horizontalHeader()->setDefaultAlignment(alignment);
}

void TCustomDBGrid::setTitleBold(bool on) {
    titleBold_ = on;
    QFont f = font();
    f.setBold(on);
    horizontalHeader()->setFont(f);
}

void TCustomDBGrid::setAutoFitColumns(bool on) {
    autoFit_ = on;
    // The last section takes any leftover width.
    horizontalHeader()->setStretchLastSection(on);
}

void TCustomDBGrid::setShownFields(const QStringList& names) {
    shown_ = names;
    // Without a model the list is only stored; modelWasReset applies it when a query is attached.
    if (model_)
        RefreshColumns();
}

void TCustomDBGrid::setFitColumnsToContents(bool on) {
    fitContents_ = on;
    fitColumns();
}

void TCustomDBGrid::setFieldToolTip(const QString& field, const QString& source) {
    toolTips_.insert(field.toUpper(), source);
    applyFieldSettings();
}

void TCustomDBGrid::setTitleClickEnabled(bool on) { horizontalHeader()->setSectionsClickable(on); }

void TCustomDBGrid::setFetchBatch(int rows) {
    // 0 or a negative count becomes 1, so every fetch reads at least one row.
    batch_ = std::max(rows, 1);
    if (source_)
        source_->setBatchSize(batch_);
}

int TCustomDBGrid::ColumnCount() const { return model_ ? model_->columnCount() : 0; }

QString TCustomDBGrid::FieldName(int column) const {
    // Empty for a closed query or an out-of-range column; callers treat empty as "no field".
    if (!query_ || !query_->Active() || column < 0 || column >= query_->FieldCount())
        return {};
    return query_->Fields(column).FieldName();
}

int TCustomDBGrid::columnOf(const QString& name) const {
    // The field's index in the query is taken as its grid column, since the model's columns follow
    // the query's fields.
    TField* field = query_ && query_->Active() ? query_->FindField(name) : nullptr;
    return field ? field->Index() : -1;
}

int TCustomDBGrid::SelectedIndex() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() : -1;
}

void TCustomDBGrid::setSelectedIndex(int column) {
    if (!model_ || column < 0 || column >= ColumnCount() || model_->rowCount() == 0)
        return;
    // Keeps the current row, or uses row 0 when there is no current cell.
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    setCurrentIndex(model_->index(row, column));
}

void TCustomDBGrid::RefreshColumns() {
    const QModelIndex current = currentIndex();
    for (int c = 0; c < ColumnCount(); ++c) {
        // A column is hidden if its field is not Visible, is in the hidden list, or is missing
        // from a non-empty shown list.
        const TField& field = query_->Fields(c);
        setColumnHidden(c, !field.Visible() || containsName(hidden_, field.FieldName()) ||
                               (!shown_.isEmpty() && !containsName(shown_, field.FieldName())));
    }
    // The chosen fields in their order, whatever the order of the query's.
    QHeaderView* header = horizontalHeader();
    // Each name in shown_ moves to the next visual place in turn: [DATA, CODIGO_EMPRESA] puts DATA
    // first and CODIGO_EMPRESA second. A name the query lacks is skipped and takes no place.
    int place = 0;
    for (const QString& name : std::as_const(shown_)) {
        const int c = columnOf(name);
        if (c < 0)
            continue;
        header->moveSection(header->visualIndex(c), place++);
    }
    // The user is never left on a column that is not shown (hiding the
    // current column also takes the current cell away).
    if (current.isValid() && isColumnHidden(current.column())) {
        // The first shown column on the same row; if every column is hidden, the search stops at
        // the last one.
        int first = 0;
        while (first < ColumnCount() - 1 && isColumnHidden(first))
            ++first;
        setCurrentIndex(model_->index(current.row(), first));
    }
    fitColumns();
}

void TCustomDBGrid::applyFieldSettings() {
    if (!model_)
        return;
    QSet<int> editable;
    QSet<int> checks;
    QHash<int, QString> titles;
    QHash<int, int> toolTips;
    for (int c = 0; c < ColumnCount(); ++c) {
        // A closed query gives empty names here, so no title, tool tip or check setting matches.
        const QString name = FieldName(c);
        if (const auto t = titles_.constFind(name.toUpper()); t != titles_.constEnd())
            titles.insert(c, *t);
        // A tool-tip source missing from the query leaves the column without a tool tip.
        if (const auto t = toolTips_.constFind(name.toUpper()); t != toolTips_.constEnd())
            if (const int source = columnOf(*t); source >= 0)
                toolTips.insert(c, source);
        // Check fields count as editable unless the grid is read-only. Both models get the same
        // set: the source so it accepts writes, the proxy so the box can be ticked.
        if (!readOnly_ && (containsName(editable_, name) || containsName(checks_, name)))
            editable.insert(c);
        if (containsName(checks_, name))
            checks.insert(c);
    }
    source_->setEditableColumns(editable);
    model_->setEditableColumns(editable);
    model_->setCheckColumns(checks);
    model_->setTitles(titles);
    model_->setToolTipColumns(toolTips);
    // Read-only turns all editing off; otherwise a double-click, the edit key or any typed key
    // starts editing, as far as the models allow.
    setEditTriggers(readOnly_ ? QAbstractItemView::NoEditTriggers
                              : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                    QAbstractItemView::AnyKeyPressed);
    viewport()->update();
}

// Reads as many rows as the grid has room for, so a freshly opened query
// fills the grid at once; further rows come as the user scrolls.
void TCustomDBGrid::fillViewport() {
    if (!model_)
        return;
    // The floor of 1 keeps the division below from being by zero.
    const int rowHeight = std::max(verticalHeader()->defaultSectionSize(), 1);
    // A viewport 300 high with rows of 22 wants 300 / 22 + 1 = 14 rows; the loop stops early when
    // the query has no more.
    const int wanted = viewport()->height() / rowHeight + 1;
    while (model_->rowCount() < wanted && model_->canFetchMore({}))
        model_->fetchMore({});
}

// The shown columns but the last as wide as their contents (values of the
// rows read so far, and the title); the last gets the rest of the width, or
// its own needs when nothing is left.
void TCustomDBGrid::fitColumns() {
    if (!fitContents_ || !model_ || fitting_)
        return;
    // Guards against running again while the widths below are being set.
    fitting_ = true;
    QHeaderView* header = horizontalHeader();
    std::vector<int> shown;
    // Visual order, skipping hidden columns, so the last entry is the rightmost shown column.
    for (int v = 0; v < header->count(); ++v)
        if (const int c = header->logicalIndex(v); !isColumnHidden(c))
            shown.push_back(c);
    int used = 0;
    for (size_t i = 0; i + 1 < shown.size(); ++i) {
        const int c = shown[i];
        const int width = std::max(sizeHintForColumn(c), header->sectionSizeHint(c));
        setColumnWidth(c, width);
        used += width;
    }
    if (!shown.empty()) {
        const int last = shown.back();
        // A viewport 800 wide with 500 already used gives the last column 300; with 900 used it
        // falls back to its title's width.
        setColumnWidth(last, std::max(viewport()->width() - used, header->sectionSizeHint(last)));
    }
    fitting_ = false;
}

void TCustomDBGrid::resizeEvent(QResizeEvent* event) {
    // A resize changes the room left for the last column and for rows, so both are redone.
    QTableView::resizeEvent(event);
    fitColumns();
    dispatch(this, [this] { fillViewport(); });
}

void TCustomDBGrid::modelWasReset() {
    // Titles are applied before the columns are fitted, because fitting measures each title's
    // width.
    applyFieldSettings();
    RefreshColumns();
    dispatch(this, [this] { fillViewport(); });
    // With auto-fit every column is then sized to its contents, over what fitColumns set.
    if (autoFit_)
        resizeColumnsToContents();
    // A freshly opened query stands on its first row; so does the grid.
    if (model_->rowCount() > 0) {
        int first = 0;
        while (first < ColumnCount() - 1 && isColumnHidden(first))
            ++first;
        setCurrentIndex(model_->index(0, first));
    }
}

void TCustomDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // Only a change of row moves the query's record; moving across columns in the same row does
    // not. Row 0 is record number 1.
    if (current.isValid() && query_ && query_->Active() && current.row() != previous.row())
        dispatch(this, [&] { query_->setRecNo(current.row() + 1); });
}

} // namespace vorna
