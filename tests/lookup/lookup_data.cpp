/*
 * Builds a throwaway SQLite database in a temporary folder, holding the product rows the lookup
 * dialogs query, and registers it as "Data_Base" on the default session. The constructor creates
 * the file, opens the connection, binds a database object to it, then runs the fixed inserts and,
 * when asked, the generated ones. The destructor drops the database object before closing the
 * connection.
 */
#include "lookup_data.h"

#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/session.h"

#include <QFile>
#include <stdexcept>

namespace vorna::test {

LookupData::LookupData(int extra) {
    // The empty VORNA.db file must exist in the folder before the connection names that folder; if
    // it cannot be created, construction throws.
    QFile schema(dir_.filePath(QStringLiteral("VORNA.db")));
    if (!schema.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot create the lookup test database");
    schema.close();
    handle_ = TSession::Default().openConnection(QStringLiteral("SQLITE"),
                                                 TStrings{QStringLiteral("SERVER NAME=") + dir_.path()});
    database_ = std::make_unique<TDatabase>();
    database_->setDatabaseName(QStringLiteral("Data_Base"));
    database_->setHandle(handle_);
    // Rows 3 and 6 are inactive. Row 7 holds an apostrophe (written doubled) and row 8 the same
    // words without it or the per cent sign, so searches can tell them apart.
    const QStringList statements = {
        "create table vorna.produto (codigo integer, descricao varchar2(60), preco number(15,2), ativo integer)",
        "insert into vorna.produto values (1, 'PICANHA BOVINA', 59.9, 1)",
        "insert into vorna.produto values (2, 'ALCATRA BOVINA', 39.9, 1)",
        "insert into vorna.produto values (3, 'COSTELA SUÍNA', 25.5, 0)",
        "insert into vorna.produto values (4, 'LINGUIÇA TOSCANA', 18, 1)",
        "insert into vorna.produto values (5, 'FRANGO INTEIRO', 12, 1)",
        "insert into vorna.produto values (6, 'PEITO DE FRANGO', 15, 0)",
        "insert into vorna.produto values (7, 'CORTE O''BRIEN 100% MAGRO', 1, 1)",
        "insert into vorna.produto values (8, 'CORTE O BRIEN 100 MAGRO', 2, 1)",
    };
    for (const QString& sql : statements) {
        TQuery q;
        q.setDatabaseName(QStringLiteral("Data_Base"));
        q.SQL().Add(sql);
        q.ExecSQL();
    }
    // The recursive query counts x from 1 to extra. With extra = 2 it adds code 101 'PRODUTO 1' at
    // 1.5, active (1 % 2 = 1), and code 102 'PRODUTO 2' at 3.0, inactive.
    if (extra > 0) {
        TQuery q;
        q.setDatabaseName(QStringLiteral("Data_Base"));
        q.SQL().Add(QStringLiteral(
            "insert into vorna.produto with recursive n(x) as (select 1 union all select x + 1 from n where x < :n) "
            "select 100 + x, 'PRODUTO ' || x, x * 1.5, x % 2 from n"));
        q.ParamByName(QStringLiteral("n")).setAsInteger(extra);
        q.ExecSQL();
    }
}

LookupData::~LookupData() {
    // The database object goes first, while the handle it uses is still open.
    database_.reset();
    TSession::Default().closeConnection(handle_);
}

} // namespace vorna::test
