#pragma once

#include "forms/custom_db_grid.h"
#include "forms/grid_footer.h"

#include <QWidget>

namespace vorna {

// The richer grid of the lookups and reports: a table view over a query
// with an optional footer of summaries under it. It is not a TDBGrid, so
// Enter in it moves the focus on like in any other control.
class TcxGrid : public QWidget {
    Q_OBJECT
public:
    explicit TcxGrid(QWidget* parent = nullptr);

    TCustomDBGrid* TableView() const { return view_; }
    TGridFooter* Footer() const { return footer_; }
    bool FooterVisible() const { return !footer_->isHidden(); }
    void setFooterVisible(bool on) { footer_->setVisible(on); }

private:
    TCustomDBGrid* view_;
    TGridFooter* footer_;
};

} // namespace vorna
