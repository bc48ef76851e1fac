#pragma once

#include "platform/db/connection.h"

#include <QTemporaryDir>
#include <memory>

namespace vorna {
class TDatabase;
}

namespace vorna::test {

// The lookups' rows: VORNA.PRODUTO (CODIGO, DESCRICAO in capitals, PRECO,
// ATIVO) on the alias "Data_Base" of the default session, where the shared
// dialogs' queries find it. `extra` more products are added after the
// fixed ones.
class LookupData {
public:
    explicit LookupData(int extra = 0);
    ~LookupData();

    static constexpr int kFixedRows = 8;

private:
    QTemporaryDir dir_;
    TDbHandle handle_ = nullptr;
    std::unique_ptr<TDatabase> database_;
};

} // namespace vorna::test
