/*
 * Draws a row of summaries under a TCustomDBGrid and keeps them current. Texts are recalculated
 * through dispatch when the grid's data set changes and when the watched query opens, closes or
 * has a cell changed. watch() moves those connections to whatever query the grid shows now.
 * recalculate() stores each summary's text; paintEvent only draws the stored texts under their
 * columns and runs again whenever the header or horizontal scroll moves.
 */
#include "forms/grid_footer.h"

#include "forms/custom_db_grid.h"
#include "platform/app/dispatch.h"
#include "platform/core/format_settings.h"
#include "platform/db/query.h"
#include "platform/db/value_convert.h"
#include "platform/report/format_float.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>

namespace vorna {

TGridFooter::TGridFooter(TCustomDBGrid* grid, QWidget* parent) : QWidget(parent), grid_(grid) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Column widths, order and scroll position decide where each cell goes, so any change to them
    // only repaints the footer.
    const auto repaint = [this] { update(); };
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, repaint);
    connect(grid->horizontalHeader(), &QHeaderView::sectionMoved, this, repaint);
    connect(grid->horizontalHeader(), &QHeaderView::geometriesChanged, this, repaint);
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    connect(grid, &TCustomDBGrid::dataSetChanged, this, [this] { dispatch(this, [this] { recalculate(); }); });
    watch();
}

// Follows the grid's query: its rows are summed again whenever it opens,
// closes or has a cell edited.
void TGridFooter::watch() {
    TQuery* query = grid_->DataSet();
    // Same query as before: the connections already in place stay, so repeated calls never connect
    // twice.
    if (watched_ == query)
        return;
    // Drops every connection from the old query to this footer before watching the new one.
    if (watched_)
        disconnect(watched_, nullptr, this, nullptr);
    watched_ = query;
    if (!query)
        return;
    const auto again = [this] { dispatch(this, [this] { recalculate(); }); };
    connect(query, &TQuery::opened, this, again);
    connect(query, &TQuery::closed, this, again);
    connect(query, &TQuery::cellChanged, this, again);
}

void TGridFooter::addSummary(const QString& fieldName, TSummaryKind kind, const QString& format) {
    summaries_.push_back({fieldName, kind, format, QString()});
    watch();
    recalculate();
}

void TGridFooter::clearSummaries() {
    summaries_.clear();
    update();
}

// Names compare in any letter case, and the first summary for a field is the one returned.
QString TGridFooter::SummaryText(const QString& fieldName) const {
    for (const Summary& s : summaries_)
        if (s.fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return s.text;
    return {};
}

void TGridFooter::recalculate() {
    // Runs first so that a query newly set on the grid is watched before its rows are read.
    watch();
    TQuery* query = grid_->DataSet();
    const bool open = query && query->Active();
    // Counting reads the rest of the rows into the query; the grid still
    // shows them as the user scrolls.
    const int rows = open ? query->RecordCount() : 0;
    for (Summary& s : summaries_) {
        s.text.clear();
        TField* field = open ? query->FindField(s.fieldName) : nullptr;
        if (!field)
            continue;
        double value = 0;
        // A count is the row count whatever the field holds; a sum skips null cells, e.g. cells 2,
        // null and 3.5 give 5.5.
        if (s.kind == TSummaryKind::skCount) {
            value = rows;
        } else {
            for (int r = 0; r < rows; ++r) {
                const QVariant cell = query->cell(r, field->Index());
                if (!cell.isNull())
                    value += VariantToFloat(cell, field->DataType());
            }
        }
        s.text = s.format.isEmpty() ? FloatToStr(value) : FormatFloat(s.format, value);
    }
    update();
}

QSize TGridFooter::sizeHint() const {
    return {QWidget::sizeHint().width(), grid_->horizontalHeader()->sizeHint().height()};
}

void TGridFooter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(rect().topLeft(), rect().topRight());
    TQuery* query = grid_->DataSet();
    if (!query || !query->Active())
        return;
    // Cells sit under their columns wherever the grid has scrolled to.
    const QWidget* viewport = grid_->viewport();
    // x of the grid's viewport in the footer's own coordinates, found through the shared window
    // because the two widgets need not share a parent.
    const int origin = viewport->mapTo(window(), QPoint(0, 0)).x() - mapTo(window(), QPoint(0, 0)).x();
    // Clipping to the viewport's span stops cells of columns scrolled partly out of view from
    // spilling past the grid.
    painter.setClipRect(QRect(origin, 0, viewport->width(), height()));
    for (const Summary& s : summaries_) {
        TField* field = query->FindField(s.fieldName);
        // Summaries of fields the query lacks or whose column is hidden are skipped; the field's
        // index is taken as its grid column.
        if (!field || grid_->isColumnHidden(field->Index()))
            continue;
        // Inset 2 pixels at the top and bottom; one pixel less than the column width leaves a gap
        // between neighbouring cells.
        const QRect cell(origin + grid_->columnViewportPosition(field->Index()), 2,
                         grid_->columnWidth(field->Index()) - 1, height() - 4);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(cell.adjusted(3, 0, -4, 0), Qt::AlignVCenter | Qt::AlignRight, s.text);
    }
}

} // namespace vorna
