/*
 * Gives the VEN119 data tests a session on the demo database, plus helpers around it. The
 * constructor installs the server routines hook and opens a connection named Data_Base as the demo
 * user. report() runs the report's statement with bound filters, query() prepares an unopened
 * statement on the same connection, and exec() and scalar() run one.
 */
#include "tests/price_tables/ven119_fixture.h"

#include "host/database/demo_database.h"
#include "reports/price_tables/ven119.h"

namespace vorna::test {

Ven119Test::Ven119Test()
{
    // The hook is installed before the connection is opened.
    demo::installServerRoutinesHook(session);
    db.setDatabaseName(QStringLiteral("Data_Base"));
    db.setHandle(session.openConnection(
        QStringLiteral("SQLITE"), TStrings{QStringLiteral("SERVER NAME=") + demo.folder(),
                                           QStringLiteral("USER NAME=") + demo::demoUserName()}));
}

Ven119Test::~Ven119Test() = default;

std::unique_ptr<TQuery> Ven119Test::report(const Ven119Filters& filters)
{
    auto q = std::make_unique<TQuery>(nullptr, &session);
    q->setDatabaseName(QStringLiteral("Data_Base"));
    q->SQL().setLines(Ven119Statement());
    q->ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(filters.company);
    q->ParamByName(QStringLiteral("CODIGO_ALMOXARIFADO")).setAsFloat(filters.warehouse);
    for (int n = 1; n <= 7; ++n)
        q->ParamByName(QStringLiteral("TABELA%1").arg(n)).setAsString(filters.tables.value(n - 1).trimmed());
    q->Open();
    return q;
}

std::unique_ptr<TQuery> Ven119Test::query(const QString& sql)
{
    auto q = std::make_unique<TQuery>(nullptr, &session);
    q->setDatabaseName(QStringLiteral("Data_Base"));
    q->SQL().Add(sql);
    return q;
}

void Ven119Test::exec(const QString& sql)
{
    query(sql)->ExecSQL();
}

QVariant Ven119Test::scalar(const QString& sql)
{
    auto q = query(sql);
    q->Open();
    // A statement that returns no row gives an invalid QVariant.
    return q->Eof() ? QVariant() : q->Fields(0).Value();
}

// Places count from 1, so {{3, "4"}} gives seven entries with "4" third and the rest empty.
QStringList tablesAt(std::initializer_list<std::pair<int, QString>> places)
{
    QStringList tables(7, QString());
    for (const auto& [place, number] : places)
        tables[place - 1] = number;
    return tables;
}

} // namespace vorna::test
