#pragma once

#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/session.h"

#include <QTemporaryDir>
#include <memory>

namespace vorna::test {

// A database of its own for the grid tests: VORNA.PRODUTOS with `rows`
// products (CODIGO 1..rows, NOME "Produto n", PRECO n * 1.5, ATIVO n % 2,
// SEL 0) on the alias "Data_Base" of a private session.
class GridData {
public:
    explicit GridData(int rows);
    ~GridData();

    // A closed query on the alias, with `sql` as its statement.
    std::unique_ptr<TQuery> query(const QString& sql);

private:
    QTemporaryDir dir_;
    TSession session_;
    TDatabase database_;
};

} // namespace vorna::test
