#pragma once

#include "lookup/predicate_lookup.h"

#include <QVariant>

namespace vorna {

class TDBGrid;

// The older twin of TF_PesquisaGlobal5: no first order, every column
// searchable and shown, "&Pesquisar" always enabled, and a search never
// confirms by itself.
class TF_PesquisaGlobal2 : public TPredicateLookup {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget* parent = nullptr);
    ~TF_PesquisaGlobal2() override;

    TDBGrid* DBGrid1;

    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);

protected:
    void FormShow() override;
};

extern TF_PesquisaGlobal2* F_PesquisaGlobal2;

} // namespace vorna
