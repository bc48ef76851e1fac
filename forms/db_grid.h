#pragma once

#include "forms/custom_db_grid.h"

namespace vorna {

// The toolkit's database grid. Windows of the TF_Single_Form5 family treat
// it apart from every other control: Enter in it moves to the next column
// instead of the next control.
class TDBGrid : public TCustomDBGrid {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr) : TCustomDBGrid(parent) {}
};

} // namespace vorna
