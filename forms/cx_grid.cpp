/*
 * Builds a TcxGrid as a table view with its summary footer under it, laid edge to edge; the footer
 * stays hidden until setFooterVisible shows it.
 */
#include "forms/cx_grid.h"

#include <QVBoxLayout>

namespace vorna {

TcxGrid::TcxGrid(QWidget* parent) : QWidget(parent) {
    view_ = new TCustomDBGrid(this);
    view_->setObjectName(QStringLiteral("TableView"));
    footer_ = new TGridFooter(view_, this);
    footer_->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_);
    layout->addWidget(footer_);
    // Focus given to the grid goes on to its table view.
    setFocusProxy(view_);
}

} // namespace vorna
