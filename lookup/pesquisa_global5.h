#pragma once

#include "lookup/predicate_lookup.h"

#include <QVariant>

namespace vorna {

class TDBGrid;

// "Pesquisa ": picks one row of a caller's statement, wrapped in an outer
// query the user filters by any of its columns. A search that leaves one
// row confirms it at once. A column named ROWID is never shown nor offered.
class TF_PesquisaGlobal5 : public TPredicateLookup {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget* parent = nullptr);
    ~TF_PesquisaGlobal5() override;

    TDBGrid* DBGrid1;

    // Shows the rows of `SQL` and returns column `ResultField` (from 1) of the
    // row the user confirmed, or null when the user cancelled. `DefaultField`
    // (from 1, over all result columns) and `DefaultOperator` (from 1) are
    // preselected for searching; `OrderField` names a result column to sort
    // by at first (empty: none).
    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  const QString& OrderField);

    void B_LocalizaClick(QObject* Sender) override;
};

// The shared instance, from load time to LibExit.
extern TF_PesquisaGlobal5* F_PesquisaGlobal5;

} // namespace vorna
