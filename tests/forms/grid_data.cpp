/*
 * Builds a throwaway database for the grid tests in a temporary directory. An empty file is
 * created as the database and a session connection is opened on it under the alias. The products
 * table is then created and filled by one recursive insert. query() hands out closed queries on
 * that alias, bound to this object's session, so the GridData must stay alive while they are used.
 */
#include "grid_data.h"

#include <QFile>
#include <stdexcept>

namespace vorna::test {

GridData::GridData(int rows) : session_(QStringLiteral("GridTests")), database_(nullptr, &session_) {
    // An empty file is an empty database for the embedded engine.
    QFile schema(dir_.filePath(QStringLiteral("VORNA.db")));
    // Failing to create the file throws, so no case runs against a missing database.
    if (!schema.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot create the grid test database");
    schema.close();
    database_.setDatabaseName(QStringLiteral("Data_Base"));
    database_.setHandle(session_.openConnection(
        QStringLiteral("SQLITE"), TStrings{QStringLiteral("SERVER NAME=") + dir_.path()}));

    auto create = query(QStringLiteral(
        "create table vorna.produtos (codigo integer, nome varchar2(40), preco number(15,2), "
        "ativo integer, sel integer)"));
    create->ExecSQL();
    auto insert = query(QStringLiteral(
        "insert into vorna.produtos (codigo, nome, preco, ativo, sel) "
        "with recursive n(x) as (select 1 union all select x + 1 from n where x < :linhas) "
        "select x, 'Produto ' || x, x * 1.5, x % 2, 0 from n"));
    // :linhas bounds the recursion, so x, and with it CODIGO, runs from 1 up to rows.
    insert->ParamByName(QStringLiteral("linhas")).setAsInteger(rows);
    insert->ExecSQL();
}

GridData::~GridData() = default;

std::unique_ptr<TQuery> GridData::query(const QString& sql) {
    auto q = std::make_unique<TQuery>(nullptr, &session_);
    q->setDatabaseName(QStringLiteral("Data_Base"));
    q->SQL().Add(sql);
    return q;
}

} // namespace vorna::test
