// The large catalogue on top of the demo database: what it adds, that it is
// the same on every run, and that the demo's own rows do not change.

#include "tests/price_catalogue/catalogue_fixture.h"

#include "host/database/demo_catalogue.h"
#include "host/database/demo_database.h"
#include "platform/core/exception.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using vorna::demo::CatalogueLayout;

namespace catalogue_test {
namespace {

// Rows of a table of one schema file that the catalogue owns.
struct Owned {
    const char* schema;
    const char* table;
    const char* catalogueRows;  // condition on the table's columns
};

// Key thresholds mark the catalogue's rows: products from 100001, price tables from 101 and
// materials from 1000001. ITEM_PRECO and MOVIMENTO_ESTOQUE rows are owned through those same keys.
const Owned kOwned[] = {
    {"VORNA_VEN", "PRODUTO", "SEQUENCIAL_PRODUTO >= 100001"},
    {"VORNA_VEN", "TABELA_PRECO", "SEQUENCIAL_TABELA_PRECO >= 101"},
    {"VORNA_VEN", "ITEM_PRECO", "SEQUENCIAL_TABELA_PRECO >= 101"},
    {"VORNA_MAT", "MATERIAL", "CODIGO_MATERIAL >= 1000001"},
    {"VORNA_MAT", "MOVIMENTO_ESTOQUE", "CODIGO_MATERIAL >= 1000001"},
};

// For a table not listed, the condition is "0", which SQLite treats as false. NOT (0) then selects
// every row, so the whole table counts as demo rows.
QString ownedCondition(const QString& schema, const QString& table)
{
    for (const Owned& o : kOwned) {
        if (schema == QLatin1String(o.schema) && table == QLatin1String(o.table))
            return QString::fromLatin1(o.catalogueRows);
    }
    return QStringLiteral("0");
}

TEST_F(CatalogueTest, AddsTheProductsTheirMaterialsAndSevenUnitPriceTablesOfCompanyOne)
{
    RawDatabase db(folder());
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM VORNA_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO >= 100001"),
              kProducts);
    // Distinct descriptions equal to the product count means no two catalogue products share a
    // description. The report test needs this, because it compares rows in DESCRICAO order.
    EXPECT_EQ(db.integer("SELECT COUNT(DISTINCT DESCRICAO) FROM VORNA_VEN.PRODUTO "
                         "WHERE SEQUENCIAL_PRODUTO >= 100001"),
              kProducts);
    // The comparison evaluates to 1 or 0. It covers every product, the demo's included.
    EXPECT_EQ(db.integer("SELECT MAX(LENGTH(DESCRICAO)) <= 60 FROM VORNA_VEN.PRODUTO"), 1);
    // Each product has its own material, and the material exists.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM VORNA_VEN.PRODUTO P JOIN VORNA_MAT.MATERIAL M "
                         "ON M.CODIGO_MATERIAL = P.CODIGO_MATERIAL "
                         "WHERE P.SEQUENCIAL_PRODUTO >= 100001 AND M.CODIGO_MATERIAL >= 1000001"),
              kProducts);
    // Units and brands are ones the demo defines (or no brand).
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM VORNA_VEN.PRODUTO P WHERE SEQUENCIAL_PRODUTO >= 100001 "
                         "AND (P.CODIGO_UNIDADE_MEDIDA NOT IN (SELECT CODIGO_UNIDADE_MEDIDA FROM "
                         "VORNA_MAT.UNIDADE_MEDIDA) OR (P.CODIGO_MARCA IS NOT NULL AND P.CODIGO_MARCA "
                         "NOT IN (SELECT CODIGO_MARCA FROM VORNA_MAT.MARCA)))"),
              0);

    // Only company 1's unit-price ('UN') tables numbered 101 or more are joined, in ascending
    // order, and compared with the catalogue's own list of numbers.
    EXPECT_EQ(db.text("SELECT GROUP_CONCAT(NUMERO_TABELA, ',') FROM (SELECT NUMERO_TABELA FROM "
                      "VORNA_VEN.TABELA_PRECO WHERE CODIGO_EMPRESA = 1 AND TIPO_PRECO = 'UN' "
                      "AND NUMERO_TABELA >= 101 ORDER BY NUMERO_TABELA)"),
              vorna::demo::catalogueTableNumbers().join(u','));
    // The numbers from 101 up belong to company 1 alone.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM VORNA_VEN.TABELA_PRECO WHERE NUMERO_TABELA >= 101 "
                         "AND CODIGO_EMPRESA <> 1"),
              0);
}

TEST_F(CatalogueTest, EveryProductIsPricedInMostTablesAndEveryTableListsMostProducts)
{
    RawDatabase db(folder());
    // Only catalogue products are in the catalogue tables, once a table.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM VORNA_VEN.ITEM_PRECO WHERE SEQUENCIAL_TABELA_PRECO "
                         ">= 101 AND SEQUENCIAL_PRODUTO < 100001"),
              0);
    // Covers every price list, the demo's included: no product appears twice in one table.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM (SELECT 1 FROM VORNA_VEN.ITEM_PRECO GROUP BY "
                         "SEQUENCIAL_TABELA_PRECO, SEQUENCIAL_PRODUTO HAVING COUNT(*) > 1)"),
              0);
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM VORNA_VEN.PRODUTO P WHERE SEQUENCIAL_PRODUTO >= 100001 "
                         "AND NOT EXISTS (SELECT 1 FROM VORNA_VEN.ITEM_PRECO I WHERE "
                         "I.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO)"),
              0);
    // These are sequence numbers of tables. With kProducts at 3000, each table must list between
    // 1501 and 2999 products.
    for (int table = 101; table <= 107; ++table) {
        SCOPED_TRACE(table);
        const qint64 listed = db.integer(
            QStringLiteral("SELECT COUNT(*) FROM VORNA_VEN.ITEM_PRECO WHERE SEQUENCIAL_TABELA_PRECO = %1")
                .arg(table));
        EXPECT_GT(listed, kProducts / 2);
        EXPECT_LT(listed, kProducts);
    }
    // On average a product is in more than half of the seven tables.
    const qint64 items = db.integer("SELECT COUNT(*) FROM VORNA_VEN.ITEM_PRECO WHERE SEQUENCIAL_TABELA_PRECO >= 101");
    // kProducts * 7 / 2 is 10500 items out of a possible 21000.
    EXPECT_GT(items, kProducts * 7 / 2);
    // A few credits below zero and a few lots of five digits or more.
    const qint64 negative = db.integer("SELECT COUNT(DISTINCT SEQUENCIAL_PRODUTO) FROM "
                                       "VORNA_VEN.ITEM_PRECO WHERE SEQUENCIAL_TABELA_PRECO >= 101 AND PRECO < 0");
    const qint64 large = db.integer("SELECT COUNT(DISTINCT SEQUENCIAL_PRODUTO) FROM "
                                    "VORNA_VEN.ITEM_PRECO WHERE SEQUENCIAL_TABELA_PRECO >= 101 AND PRECO >= 10000");
    EXPECT_GT(negative, 0);
    // kProducts / 100 is 30, so between 1 and 29 products have a negative price.
    EXPECT_LT(negative, kProducts / 100);
    EXPECT_GT(large, 0);
    EXPECT_LT(large, kProducts / 100);
    // Tables 102 and 105 carry four decimals: some price there is not a whole cent.
    EXPECT_GT(db.integer("SELECT COUNT(*) FROM VORNA_VEN.ITEM_PRECO WHERE SEQUENCIAL_TABELA_PRECO = 102 "
                         "AND ABS(PRECO * 100 - ROUND(PRECO * 100)) > 0.001"),
              0);
}

TEST_F(CatalogueTest, MostProductsHaveAPositiveStockBalanceInTheCompanysWarehouses)
{
    RawDatabase db(folder());
    // Every catalogue movement is in company 1, warehouses 1 to 3, with a positive weight and
    // quantity. The direction comes only from TIPO_MOVIMENTO.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM VORNA_MAT.MOVIMENTO_ESTOQUE WHERE CODIGO_MATERIAL >= "
                         "1000001 AND (CODIGO_EMPRESA <> 1 OR CODIGO_ALMOXARIFADO NOT IN (1, 2, 3) "
                         "OR PESO <= 0 OR QUANTIDADE <= 0)"),
              0);
    // Counts materials whose weight and quantity balances, summed over all warehouses, are both
    // above zero.
    const qint64 stocked = db.integer(
        "SELECT COUNT(*) FROM (SELECT CODIGO_MATERIAL FROM VORNA_MAT.MOVIMENTO_ESTOQUE "
        "WHERE CODIGO_MATERIAL >= 1000001 GROUP BY CODIGO_MATERIAL "
        "HAVING SUM(CASE TIPO_MOVIMENTO WHEN 'E' THEN PESO ELSE -PESO END) > 0 "
        "AND SUM(CASE TIPO_MOVIMENTO WHEN 'E' THEN QUANTIDADE ELSE -QUANTIDADE END) > 0)");
    EXPECT_GT(stocked, kProducts / 2);
    EXPECT_LT(stocked, kProducts);
    // No balance goes below zero: exits never take more than came in.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM (SELECT 1 FROM VORNA_MAT.MOVIMENTO_ESTOQUE "
                         "WHERE CODIGO_MATERIAL >= 1000001 GROUP BY CODIGO_MATERIAL, CODIGO_ALMOXARIFADO "
                         "HAVING SUM(CASE TIPO_MOVIMENTO WHEN 'E' THEN PESO ELSE -PESO END) <= 0)"),
              0);
    // At least one exit ('S') exists, so the balances above really subtract something.
    EXPECT_GT(db.integer("SELECT COUNT(*) FROM VORNA_MAT.MOVIMENTO_ESTOQUE WHERE CODIGO_MATERIAL >= "
                         "1000001 AND TIPO_MOVIMENTO = 'S'"),
              0);
}

// Every table of every schema holds the plain demo's rows, unchanged, and
// nothing else but rows the catalogue owns.
TEST_F(CatalogueTest, LeavesTheDemoRowsExactlyAsTheyAre)
{
    // A plain demo without the catalogue, built fresh with the same password as the suite's.
    QTemporaryDir plainDir;
    ASSERT_TRUE(plainDir.isValid());
    vorna::demo::createDemoDatabase(plainDir.path(), rolePassword(), false);
    int compared = 0;
    for (const QString& schema : vorna::demo::demoSchemas()) {
        // Each schema file is opened alone as main, with its plain counterpart attached as PLAIN,
        // so the same table names are compared through their prefixes.
        RawDatabase db(vorna::demo::demoSchemaFile(folder(), schema), RawDatabase::SingleFile);
        db.exec(QStringLiteral("ATTACH DATABASE '%1' AS PLAIN")
                    .arg(vorna::demo::demoSchemaFile(plainDir.path(), schema)));
        const QStringList tables = db.column(
            "SELECT name FROM main.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'");
        for (const QString& table : tables) {
            // Only the role's salt is drawn anew on every creation.
            if (table == QLatin1String("PAPEL_BANCO"))
                continue;
            SCOPED_TRACE((schema + u'.' + table).toStdString());
            const QString owned = ownedCondition(schema, table);
            // The catalogue file's rows that fall outside the owned condition, which must equal
            // the plain table.
            const QString demoRows = QStringLiteral("SELECT * FROM main.%1 WHERE NOT (%2)").arg(table, owned);
            // EXCEPT compares sets and drops duplicates, so the row counts are checked as well.
            // Otherwise a duplicated demo row would pass both EXCEPT checks.
            EXPECT_EQ(db.integer(QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(demoRows)),
                      db.integer(QStringLiteral("SELECT COUNT(*) FROM PLAIN.%1").arg(table)));
            EXPECT_EQ(db.integer(QStringLiteral("SELECT COUNT(*) FROM (SELECT * FROM PLAIN.%1 EXCEPT %2)")
                                     .arg(table, demoRows)),
                      0);
            EXPECT_EQ(db.integer(QStringLiteral("SELECT COUNT(*) FROM (%2 EXCEPT SELECT * FROM PLAIN.%1)")
                                     .arg(table, demoRows)),
                      0);
            ++compared;
        }
    }
    // Guards against the loops comparing nothing, for example if no tables were found.
    EXPECT_GT(compared, 20);
}

// The catalogue comes from a seed of its own: the first products of a large
// catalogue are a small one, row for row, on every run.
TEST_F(CatalogueTest, ASmallerCatalogueIsTheSameAsTheFirstProductsOfALargerOne)
{
    // 150 products means the key ranges 100001 to 100150 and 1000001 to 1000150 used in the
    // selections below.
    constexpr int kSmall = 150;
    QTemporaryDir smallDir;
    ASSERT_TRUE(smallDir.isValid());
    vorna::demo::createDemoDatabase(smallDir.path(), rolePassword(), false, kSmall);
    struct Part {
        const char* schema;
        const char* select;
    };
    // TABELA_PRECO is compared in full, the demo's tables included. For MOVIMENTO_ESTOQUE, only
    // the listed columns have to match.
    const Part parts[] = {
        {"VORNA_VEN", "SELECT * FROM %1.PRODUTO WHERE SEQUENCIAL_PRODUTO BETWEEN 100001 AND 100150"},
        {"VORNA_VEN", "SELECT * FROM %1.ITEM_PRECO WHERE SEQUENCIAL_PRODUTO BETWEEN 100001 AND 100150"},
        {"VORNA_VEN", "SELECT * FROM %1.TABELA_PRECO"},
        {"VORNA_MAT", "SELECT * FROM %1.MATERIAL WHERE CODIGO_MATERIAL BETWEEN 1000001 AND 1000150"},
        {"VORNA_MAT", "SELECT CODIGO_EMPRESA, CODIGO_ALMOXARIFADO, CODIGO_MATERIAL, DATA_MOVIMENTO, "
                      "TIPO_MOVIMENTO, PESO, QUANTIDADE FROM %1.MOVIMENTO_ESTOQUE "
                      "WHERE CODIGO_MATERIAL BETWEEN 1000001 AND 1000150"},
    };
    for (const Part& part : parts) {
        SCOPED_TRACE(part.select);
        const QString schema = QString::fromLatin1(part.schema);
        RawDatabase db(vorna::demo::demoSchemaFile(folder(), schema), RawDatabase::SingleFile);
        db.exec(QStringLiteral("ATTACH DATABASE '%1' AS SMALL")
                    .arg(vorna::demo::demoSchemaFile(smallDir.path(), schema)));
        const QString large = QString::fromLatin1(part.select).arg(QStringLiteral("main"));
        const QString small = QString::fromLatin1(part.select).arg(QStringLiteral("SMALL"));
        // Requiring rows keeps an empty selection from passing trivially.
        const qint64 rows = db.integer(QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(small));
        EXPECT_GT(rows, 0);
        EXPECT_EQ(db.integer(QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(large)), rows);
        // Equal counts, plus no large row missing from the small one, make the two selections the
        // same rows.
        EXPECT_EQ(db.integer(QStringLiteral("SELECT COUNT(*) FROM (%1 EXCEPT %2)").arg(large, small)), 0);
    }
}

TEST(CatalogueCreation, RefusesANegativeNumberOfProductsAndLeavesNoFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A negative number of products must throw vorna::Exception before anything is written.
    EXPECT_THROW(vorna::demo::createDemoDatabase(dir.path(), QStringLiteral("SENHA0123456789"), false, -1),
                 vorna::Exception);
    EXPECT_FALSE(vorna::demo::demoDatabaseExists(dir.path()));
    // No files at all may be left in the folder, not just no complete database.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

} // namespace
} // namespace catalogue_test
