// The price tables report's statement over the large catalogue, through the
// data-access layer as the report window runs it: one row a product that
// has a price in a chosen table, with the prices of each table and the
// product's stock balance, checked against the rows the generator wrote.

#include "tests/price_catalogue/catalogue_fixture.h"

#include "host/database/demo_catalogue.h"
#include "host/database/demo_database.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "reports/price_tables/ven119.h"

#include <QHash>
#include <QSet>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace catalogue_test {
namespace {

// One entry for each choice of table in the report, matching the TABELA1..TABELA7 parameters and
// the _01.._07 field suffixes.
constexpr int kColumns = 7;
using Tables = std::array<const char*, kColumns>;  // "" leaves a column empty

// Unset slots in prices stay null QVariants, meaning the product has no price in that column's
// table. stock has no entry for products without movements.
struct Expected {
    QStringList codes;  // in the report's order
    QHash<QString, std::array<QVariant, kColumns>> prices;
    QHash<QString, std::pair<double, double>> stock;  // weight, quantity
};

// What the generator wrote, read straight from the files.
Expected expectedRows(RawDatabase& raw, const Tables& tables, int warehouse)
{
    Expected e;
    QStringList chosen;
    // Empty choices are dropped, and the numbers are joined unquoted. The fourth case gives IN
    // (107,999,101,105).
    for (const char* t : tables) {
        if (*t)
            chosen << QString::fromLatin1(t);
    }
    const QString inChosen = QStringLiteral(
        "SELECT I.SEQUENCIAL_PRODUTO FROM VORNA_VEN.ITEM_PRECO I JOIN VORNA_VEN.TABELA_PRECO T "
        "ON T.SEQUENCIAL_TABELA_PRECO = I.SEQUENCIAL_TABELA_PRECO "
        "WHERE T.CODIGO_EMPRESA = 1 AND T.NUMERO_TABELA IN (%1)").arg(chosen.join(u','));
    // Ordered by description, as the report is. A product priced in several chosen tables is
    // listed once, because IN matches it only once.
    e.codes = raw.column(QStringLiteral("SELECT CODIGO_PRODUTO FROM VORNA_VEN.PRODUTO WHERE "
                                        "SEQUENCIAL_PRODUTO IN (%1) ORDER BY DESCRICAO").arg(inChosen));
    // Each column is read separately, so a table chosen in two columns fills both. A number the
    // company lacks, such as 999, matches nothing and leaves the column null.
    for (int c = 0; c < kColumns; ++c) {
        if (!*tables[c])
            continue;
        // column() reads only the first result column, so the product code and the price are
        // joined with '|' and split apart again below.
        const QStringList rows = raw.column(QStringLiteral(
            "SELECT P.CODIGO_PRODUTO || '|' || I.PRECO FROM VORNA_VEN.ITEM_PRECO I "
            "JOIN VORNA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
            "JOIN VORNA_VEN.TABELA_PRECO T ON T.SEQUENCIAL_TABELA_PRECO = I.SEQUENCIAL_TABELA_PRECO "
            "WHERE T.CODIGO_EMPRESA = 1 AND T.NUMERO_TABELA = %1").arg(QLatin1String(tables[c])));
        for (const QString& row : rows)
            e.prices[row.section(u'|', 0, 0)][static_cast<size_t>(c)] = row.section(u'|', 1).toDouble();
    }
    // Entries ('E') add and every other movement type subtracts. For warehouse 0 the condition
    // reads "0 = 0 OR ...", which is true for every row, so all warehouses are summed.
    const QStringList balances = raw.column(QStringLiteral(
        "SELECT P.CODIGO_PRODUTO || '|' || SUM(CASE M.TIPO_MOVIMENTO WHEN 'E' THEN M.PESO ELSE -M.PESO END)"
        " || '|' || SUM(CASE M.TIPO_MOVIMENTO WHEN 'E' THEN M.QUANTIDADE ELSE -M.QUANTIDADE END) "
        "FROM VORNA_MAT.MOVIMENTO_ESTOQUE M JOIN VORNA_VEN.PRODUTO P ON P.CODIGO_MATERIAL = M.CODIGO_MATERIAL "
        "WHERE M.CODIGO_EMPRESA = 1 AND (%1 = 0 OR M.CODIGO_ALMOXARIFADO = %1) "
        "GROUP BY P.CODIGO_PRODUTO").arg(warehouse));
    for (const QString& b : balances)
        e.stock.insert(b.section(u'|', 0, 0), {b.section(u'|', 1, 1).toDouble(), b.section(u'|', 2, 2).toDouble()});
    return e;
}

class CatalogueReport : public CatalogueTest {
protected:
    // The connection hook is installed before Open and removed after Close in the destructor. The
    // server name is the suite's folder, so the data-access layer reads the same files that
    // RawDatabase reads.
    CatalogueReport()
    {
        hook_ = vorna::demo::installServerRoutinesHook(session_);
        db_.setDatabaseName(QStringLiteral("Data_Base"));
        db_.setDriverName(QStringLiteral("ORACLE"));
        db_.setLoginPrompt(false);
        db_.setParams(vorna::TStrings{QStringLiteral("SERVER NAME=") + folder(),
                                      QStringLiteral("USER NAME=") + vorna::demo::demoUserName()});
        db_.Open();
    }
    ~CatalogueReport() override
    {
        db_.Close();
        session_.removeConnectionHook(hook_);
    }

    // Declared before db_, so it is constructed before the database that points to it and
    // destroyed after it.
    vorna::TSession session_{QStringLiteral("catalogue-report-test")};
    int hook_ = 0;
    vorna::TDatabase db_{nullptr, &session_};
};

struct Case {
    const char* name;
    Tables tables;
    int warehouse;
};

// "" leaves a column unused, "999" is a table number the company lacks, and warehouse 0 means
// every warehouse.
const Case kCases[] = {
    {"all seven tables, every warehouse", {"101", "102", "103", "104", "105", "106", "107"}, 0},
    {"all seven tables, warehouse 2", {"101", "102", "103", "104", "105", "106", "107"}, 2},
    {"only the third column", {"", "", "103", "", "", "", ""}, 0},
    {"tables in another order, one the company lacks", {"107", "999", "101", "", "105", "", ""}, 3},
};

TEST_F(CatalogueReport, TheStatementListsEveryPricedProductWithItsPricesAndStock)
{
    RawDatabase raw(folder());
    // One query is prepared once and reused for every case. Only its parameters change between
    // cases.
    auto q = std::make_unique<vorna::TQuery>(nullptr, &session_);
    q->setDatabaseName(QStringLiteral("Data_Base"));
    for (const QString& line : vorna::Ven119Statement())
        q->SQL().Add(line);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Expected e = expectedRows(raw, c.tables, c.warehouse);
        // Closed first, so that the Open below runs the statement again with the new parameters.
        q->Close();
        q->ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(vorna::demo::CatalogueLayout::kCompany);
        q->ParamByName(QStringLiteral("CODIGO_ALMOXARIFADO")).setAsFloat(c.warehouse);
        for (int n = 0; n < kColumns; ++n)
            q->ParamByName(QStringLiteral("TABELA%1").arg(n + 1))
                .setAsString(QString::fromLatin1(c.tables[static_cast<size_t>(n)]));
        q->Open();
        int row = 0;
        int stocked = 0;
        for (; !q->Eof(); q->Next(), ++row) {
            const QString code = q->FieldByName(QStringLiteral("CODIGO_PRODUTO")).AsString();
            // Checked before e.codes.at(row), so an extra row fails the test instead of reading
            // past the list.
            ASSERT_LT(row, e.codes.size()) << "more rows than products priced in the tables";
            ASSERT_EQ(code, e.codes.at(row)) << "row " << row;
            for (int n = 0; n < kColumns; ++n) {
                // The number is padded to two digits with '0': n = 0 gives "_01" and n = 6 gives
                // "_07".
                const QString suffix = QStringLiteral("_%1").arg(n + 1, 2, 10, QLatin1Char('0'));
                const char* table = c.tables[static_cast<size_t>(n)];
                const vorna::TField& number = q->FieldByName(QStringLiteral("NUMERO_TABELA") + suffix);
                const vorna::TField& price = q->FieldByName(QStringLiteral("PRECO_TABELA") + suffix);
                // NUMERO_TABELA returns the chosen number only when company 1 has that table. An
                // empty choice and "999" must both give null.
                const bool exists = *table && QLatin1String(table) != QLatin1String("999");
                if (exists) {
                    ASSERT_EQ(number.AsFloat(), QString::fromLatin1(table).toDouble()) << "row " << row;
                } else {
                    ASSERT_TRUE(number.IsNull()) << "row " << row << " column " << n + 1;
                }
                // value() gives a default array of null QVariants for a product with no price in
                // any chosen table, so every price of that row must be null.
                const QVariant want = e.prices.value(code)[static_cast<size_t>(n)];
                // Nullness is compared first, so a missing price cannot pass as a reading of 0.
                ASSERT_EQ(price.IsNull(), want.isNull()) << code.toStdString() << " column " << n + 1;
                if (!want.isNull()) {
                    ASSERT_DOUBLE_EQ(price.AsFloat(), want.toDouble()) << code.toStdString();
                }
            }
            // Products without any movement are expected to show a zero balance.
            const auto stock = e.stock.value(code, {0.0, 0.0});
            // The tolerance absorbs the rounding between SQLite's sum, read back as text, and the
            // report's computed figure.
            ASSERT_NEAR(q->FieldByName(QStringLiteral("ESTOQUE_PESO")).AsFloat(), stock.first, 0.0005)
                << code.toStdString();
            ASSERT_NEAR(q->FieldByName(QStringLiteral("ESTOQUE_VOLUME")).AsFloat(), stock.second, 0.0005)
                << code.toStdString();
            // Counting rows with positive stock lets the check below fail if the stock columns are
            // zero on every row.
            if (stock.first > 0)
                ++stocked;
        }
        // Together with the ASSERT on extra rows, this requires exactly the expected list, with
        // none missing.
        EXPECT_EQ(row, e.codes.size());
        EXPECT_GT(stocked, 0);
    }
}

// The figure a user sees first: choosing the seven catalogue tables lists
// every catalogue product once.
TEST_F(CatalogueReport, TheSevenCatalogueTablesListEveryCatalogueProductOnce)
{
    auto q = std::make_unique<vorna::TQuery>(nullptr, &session_);
    q->setDatabaseName(QStringLiteral("Data_Base"));
    for (const QString& line : vorna::Ven119Statement())
        q->SQL().Add(line);
    q->ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(1);
    q->ParamByName(QStringLiteral("CODIGO_ALMOXARIFADO")).setAsFloat(0);
    // Fills TABELA1 onward, one parameter for each catalogue table number.
    const QStringList tables = vorna::demo::catalogueTableNumbers();
    for (int n = 0; n < tables.size(); ++n)
        q->ParamByName(QStringLiteral("TABELA%1").arg(n + 1)).setAsString(tables.at(n));
    q->Open();
    // Rows and distinct product keys must both equal kProducts, so each catalogue product appears
    // once and none appears twice.
    QSet<qint64> products;
    int rows = 0;
    for (; !q->Eof(); q->Next(), ++rows)
        products.insert(q->FieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).AsInteger());
    EXPECT_EQ(rows, kProducts);
    EXPECT_EQ(products.size(), kProducts);
}

} // namespace
} // namespace catalogue_test
