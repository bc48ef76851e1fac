// The VEN119 statement on the demo database: which products and prices it
// lists for the chosen tables, and the stock each company's mode gives.
// Expectations are worked out from the tables one at a time, with plain
// queries, and compared with what the report's one statement returns.

#include "tests/price_tables/ven119_fixture.h"

#include <QMap>
#include <array>
#include <cmath>
#include <functional>

namespace vorna::test {
namespace {

// Zero-pads to two digits, so 1 gives "01" and 7 gives "07", matching column names such as
// PRECO_TABELA_01.
QString two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Turns null into "<null>" so that a missing value and a real one compare unequal and print
// readably in a failure; a null brand and an empty one therefore differ.
std::string show(const QVariant& v)
{
    return v.isNull() ? std::string("<null>") : v.toString().toStdString();
}

// What the report should list for a company and seven table texts.
struct Expected {
    // Attributes of one product from the catalogue. prices[n] holds its price in the table chosen
    // for column n+1, and is null when the product has none there.
    struct Product {
        QVariant code, description, brand, unit, material;
        std::array<QVariant, 7> prices;
    };
    // Null when the column was blank or its table had no items for the company.
    std::array<QVariant, 7> numbers;  // the table number heading each column
    QMap<qint64, Product> products;   // by product key
};

class Ven119Data : public Ven119Test {
protected:
    // Builds the model in two passes. First come the items of each non-blank column's table for
    // the company, and operator[] creates a product entry the first time a product is seen. Then
    // the whole catalogue is read, filling attributes only for products already in the map. A
    // product that has items but no catalogue row keeps null attributes.
    Expected expected(int company, const QStringList& tables)
    {
        Expected e;
        for (int n = 0; n < 7; ++n) {
            // A blank column leaves its number and every price null. Other texts are trimmed and
            // read with toInt, so " 1 " means table 1.
            if (tables[n].trimmed().isEmpty())
                continue;
            auto items = query(QStringLiteral(
                "select it.sequencial_produto, it.preco, t.numero_tabela"
                "  from vorna_ven.tabela_preco t, vorna_ven.item_preco it"
                " where it.sequencial_tabela_preco = t.sequencial_tabela_preco"
                "   and t.codigo_empresa = %1 and t.numero_tabela = %2")
                                   .arg(company)
                                   .arg(tables[n].trimmed().toInt()));
            // The query is opened here, because query() only prepares it; each item sets its
            // product's price in column n.
            for (items->Open(); !items->Eof(); items->Next()) {
                const qint64 key = items->Fields(0).AsInteger();
                Expected::Product& p = e.products[key];
                // The model holds one price a product and table, as the seed does.
                EXPECT_TRUE(p.prices[n].isNull()) << "product " << key << " twice in table " << n + 1;
                p.prices[n] = items->Fields(1).AsFloat();
                // Every item of one table carries the same number, so the last write equals the
                // first. A number the company has no table for matches no items and leaves the
                // column null, as 8 does for company 1.
                e.numbers[n] = items->Fields(2).AsFloat();
            }
        }
        // The left join keeps products without a brand, whose brand then stays null.
        auto products = query(QStringLiteral(
            "select p.sequencial_produto, p.codigo_produto, p.descricao, m.descricao,"
            "       p.codigo_unidade_medida, p.codigo_material"
            "  from vorna_ven.produto p left join vorna_mat.marca m on m.codigo_marca = p.codigo_marca"));
        for (products->Open(); !products->Eof(); products->Next()) {
            auto it = e.products.find(products->Fields(0).AsInteger());
            if (it == e.products.end())
                continue;
            it->code = products->Fields(1).Value();
            it->description = products->Fields(2).Value();
            it->brand = products->Fields(3).Value();
            it->unit = products->Fields(4).Value();
            it->material = products->Fields(5).Value();
        }
        return e;
    }

    // Every row against the model: the right products, each once, in
    // description order, with every table's number and price.
    void compare(TQuery& q, const Expected& e)
    {
        // Counts rows per product key; repeats are checked after the loop.
        QMap<qint64, int> seen;
        QString previous;
        int rows = 0;
        // Rewinds with First, so a query that has already been read can still be compared.
        for (q.First(); !q.Eof(); q.Next()) {
            ++rows;
            const qint64 key = q.FieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).AsInteger();
            SCOPED_TRACE("product key " + std::to_string(key));
            ++seen[key];
            const QString description = q.FieldByName(QStringLiteral("DESCRICAO_PRODUTO")).AsString();
            // Descriptions must not decrease from one row to the next under QString's comparison;
            // previous starts empty, and no description sorts below the empty string.
            EXPECT_LE(previous, description);
            previous = description;
            auto it = e.products.find(key);
            // A listed product that the model lacks is a failure, and the rest of its checks are
            // skipped.
            if (it == e.products.end()) {
                ADD_FAILURE() << "listed without a price in the chosen tables";
                continue;
            }
            EXPECT_EQ(q.FieldByName(QStringLiteral("CODIGO_PRODUTO")).AsFloat(), it->code.toDouble());
            EXPECT_EQ(description, it->description.toString());
            // Compared through show() so that a null brand must stay null rather than become empty
            // text.
            EXPECT_EQ(show(q.FieldByName(QStringLiteral("DESCRICAO_MARCA")).Value()), show(it->brand));
            EXPECT_EQ(q.FieldByName(QStringLiteral("CODIGO_UNIDADE_MEDIDA")).AsString(), it->unit.toString());
            EXPECT_EQ(q.FieldByName(QStringLiteral("CODIGO_MATERIAL")).AsFloat(), it->material.toDouble());
            for (int n = 0; n < 7; ++n) {
                const TField& number = q.FieldByName(QStringLiteral("NUMERO_TABELA_") + two(n + 1));
                const TField& price = q.FieldByName(QStringLiteral("PRECO_TABELA_") + two(n + 1));
                SCOPED_TRACE("column " + std::to_string(n + 1));
                // A column's number is the same on every row, whether or not the product is priced
                // there, so its nullness follows the model's column, not the product.
                EXPECT_EQ(number.IsNull(), e.numbers[n].isNull());
                if (!number.IsNull()) {
                    EXPECT_EQ(number.AsFloat(), e.numbers[n].toDouble());
                }
                EXPECT_EQ(price.IsNull(), it->prices[n].isNull());
                if (!price.IsNull()) {
                    EXPECT_DOUBLE_EQ(price.AsFloat(), it->prices[n].toDouble());
                }
            }
        }
        // An equal count, together with each key being seen once, means the listed products are
        // exactly the model's.
        EXPECT_EQ(rows, e.products.size());
        for (auto it = seen.begin(); it != seen.end(); ++it)
            EXPECT_EQ(it.value(), 1) << "product " << it.key() << " listed more than once";
    }
};

TEST_F(Ven119Data, ColumnsInTheReportsOrderWithCompanyAndUser)
{
    // The filters are company 1, warehouse 0, and table "1" in the first column only.
    auto q = report({1, 0, tablesAt({{1, QStringLiteral("1")}})});
    QStringList names;
    // Names are upper-cased, so only spelling and order are compared, not case; 25 names are
    // expected in all.
    for (int i = 0; i < q->FieldCount(); ++i)
        names << q->Fields(i).FieldName().toUpper();
    QStringList wanted{QStringLiteral("CODIGO_PRODUTO"), QStringLiteral("DESCRICAO_PRODUTO")};
    for (int n = 1; n <= 7; ++n)
        wanted << QStringLiteral("NUMERO_TABELA_") + two(n) << QStringLiteral("PRECO_TABELA_") + two(n);
    wanted << QStringLiteral("DESCRICAO_MARCA") << QStringLiteral("CODIGO_UNIDADE_MEDIDA")
           << QStringLiteral("FORMA_ESTOQUE_COMERCIAL") << QStringLiteral("CODIGO_MATERIAL")
           << QStringLiteral("SEQUENCIAL_PRODUTO") << QStringLiteral("P_EMPRESA") << QStringLiteral("ESTOQUE_PESO")
           << QStringLiteral("ESTOQUE_VOLUME") << QStringLiteral("P_USUARIO");
    EXPECT_EQ(names, wanted);

    // The first row is enough for the values that are the same on every row.
    ASSERT_FALSE(q->Eof());
    // The company parameter is written as the server writes a number.
    EXPECT_EQ(q->FieldByName(QStringLiteral("P_EMPRESA")).AsString(),
              QStringLiteral("1 - Frigorífico Serra Azul Ltda"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("P_USUARIO")).AsString(), QStringLiteral("DEMO"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("FORMA_ESTOQUE_COMERCIAL")).AsString(), QStringLiteral("S"));
}

// One parameterized case: the company, seven table texts, and the name given to the generated
// test.
struct TablesCase {
    const char* name;
    int company;
    QStringList tables;
    // Further checks of what the case is about, on the model.
    std::function<void(const Expected&)> about;
};

class Ven119Tables : public Ven119Data, public testing::WithParamInterface<TablesCase> {};

// Builds the model, runs the case's own checks on it, then runs the report with warehouse 0 and
// compares every row.
TEST_P(Ven119Tables, ListsEveryProductOfTheChosenTablesWithItsPrices)
{
    const TablesCase& c = GetParam();
    const Expected e = expected(c.company, c.tables);
    // A case without checks of its own leaves about empty.
    if (c.about)
        c.about(e);
    Ven119Filters filters{static_cast<double>(c.company), 0, c.tables};
    auto q = report(filters);
    compare(*q, e);
}

// Products of the model that have a price in every table of `in` and in
// none of `out` (columns counted from 1).
int productsWith(const Expected& e, std::initializer_list<int> in, std::initializer_list<int> out)
{
    // Counts products priced in every column of in and in no column of out, with columns counted
    // from 1. With in {1, 2} and out {5}, a product priced in columns 1 and 2 but not in 5 counts.
    // An empty out excludes nothing.
    int count = 0;
    for (const auto& p : e.products) {
        bool match = true;
        for (int n : in)
            match = match && !p.prices[n - 1].isNull();
        for (int n : out)
            match = match && p.prices[n - 1].isNull();
        // The bool adds 1 on a match and 0 otherwise.
        count += match;
    }
    return count;
}

// The last argument names each generated test after its case's name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, Ven119Tables,
    testing::Values(
        // Only the third table: the other six columns have no number and no prices.
        TablesCase{"OnlyTableThree", 3, tablesAt({{3, QStringLiteral("4")}}),
                   [](const Expected& e) {
                       // The model must hold more than 100 products for table 4 of company 3.
                       EXPECT_GT(e.products.size(), 100);
                       // Indexes count from 0, so index 2, the third column, is the one left out.
                       for (int n : {0, 1, 3, 4, 5, 6})
                           EXPECT_TRUE(e.numbers[n].isNull());
                   }},
        // Table 5 (the barbecue promotion) holds beef cuts only: products of
        // tables 1 and 2 outside it show two prices and an empty fifth.
        TablesCase{"TablesOneTwoAndFive", 2,
                   tablesAt({{1, QStringLiteral("1")}, {2, QStringLiteral("2")}, {5, QStringLiteral("5")}}),
                   [](const Expected& e) {
                       // More than 10 products must be priced in columns 1 and 2 but not in 5, and
                       // at least one in all three.
                       EXPECT_GT(productsWith(e, {1, 2}, {5}), 10);
                       EXPECT_GT(productsWith(e, {1, 2, 5}, {}), 0);
                   }},
        // The same number in two rows: two identical price columns.
        TablesCase{"SameTableTwice", 1, tablesAt({{1, QStringLiteral("1")}, {4, QStringLiteral("1")}}),
                   [](const Expected& e) {
                       // Columns 1 and 4 name the same table, so each product's prices there must
                       // match, whether null or not.
                       for (const auto& p : e.products)
                           EXPECT_EQ(show(p.prices[0]), show(p.prices[3]));
                   }},
        // A number the company does not have (8 is another company's) heads
        // an empty column with a blank number.
        TablesCase{"NumberOfAnotherCompany", 1, tablesAt({{2, QStringLiteral("2")}, {6, QStringLiteral("8")}}),
                   [](const Expected& e) {
                       // Index 5 is the sixth column, the one given 8.
                       EXPECT_TRUE(e.numbers[5].isNull());
                       EXPECT_GT(e.products.size(), 0);
                   }},
        // Blanks around a number are the filter window's to trim.
        TablesCase{"AllSevenFilled", 4,
                   {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("7"), QStringLiteral(" 1 "),
                    QStringLiteral("2"), QStringLiteral("7"), QStringLiteral("1")},
                   [](const Expected& e) { EXPECT_GT(productsWith(e, {1, 2, 3}, {}), 0); }},
        TablesCase{"AllSevenEmpty", 1, QStringList(7, QString()),
                   [](const Expected& e) { EXPECT_TRUE(e.products.isEmpty()); }}),
    [](const testing::TestParamInfo<TablesCase>& info) { return std::string(info.param.name); });

// A product is listed once for each combination of its prices in the chosen
// tables; rows alike in every column are shown once.
TEST_F(Ven119Data, OneRowPerCombinationOfPricesAndNoRepeatedRows)
{
    // The key of company 1's table 1, its lowest product, and that product's price set the
    // baseline.
    const QVariant table = scalar(QStringLiteral(
        "select sequencial_tabela_preco from vorna_ven.tabela_preco where codigo_empresa = 1 and numero_tabela = 1"));
    const QVariant product = scalar(QStringLiteral(
        "select min(sequencial_produto) from vorna_ven.item_preco where sequencial_tabela_preco = %1")
                                        .arg(table.toInt()));
    const double price = scalar(QStringLiteral(
        "select preco from vorna_ven.item_preco where sequencial_tabela_preco = %1 and sequencial_produto = %2")
                                    .arg(table.toInt())
                                    .arg(product.toInt()))
                             .toDouble();
    // Runs a new report each time, so rows inserted since are seen, and collects the first
    // column's price from every row of the product.
    auto rowsOf = [&] {
        QList<double> prices;
        auto q = report({1, 0, tablesAt({{1, QStringLiteral("1")}})});
        // Reading starts at the row that Open left current, without calling First.
        for (; !q->Eof(); q->Next()) {
            if (q->FieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).AsInteger() == product.toLongLong())
                prices << q->FieldByName(QStringLiteral("PRECO_TABELA_01")).AsFloat();
        }
        // Sorted so that the comparison does not depend on row order.
        std::sort(prices.begin(), prices.end());
        return prices;
    };
    ASSERT_EQ(rowsOf(), QList<double>{price});

    const QString insert = QStringLiteral(
        "insert into vorna_ven.item_preco (sequencial_tabela_preco, sequencial_produto, preco) values (%1, %2, %3)");
    // An exact copy of the existing item: rows that are alike in every column are shown once.
    exec(insert.arg(table.toInt()).arg(product.toInt()).arg(price));
    EXPECT_EQ(rowsOf(), QList<double>{price});
    // A second item with a different price gives a second row; prices p and p + 1 sort as {p, p +
    // 1}.
    exec(insert.arg(table.toInt()).arg(product.toInt()).arg(price + 1));
    EXPECT_EQ(rowsOf(), (QList<double>{price, price + 1}));
}

// A column's number heads every row only when one of the table's items is
// of a product in the catalogue: items left behind by a removed product
// list nothing and give no number.
TEST_F(Ven119Data, ATablesNumberComesFromItsCataloguedProductsOnly)
{
    // Table 77 of company 1 starts with a single item whose product is not in the catalogue.
    exec(QStringLiteral("insert into vorna_ven.tabela_preco (sequencial_tabela_preco, codigo_empresa,"
                        " numero_tabela, descricao, tipo_preco) values (9701, 1, 77, 'SO RESTOS', 'UN')"));
    // max + 1000 gives a key that no catalogue product has.
    const qint64 gone = scalar(QStringLiteral("select max(sequencial_produto) + 1000 from vorna_ven.produto"))
                            .toLongLong();
    exec(QStringLiteral("insert into vorna_ven.item_preco (sequencial_tabela_preco, sequencial_produto, preco)"
                        " values (9701, %1, 12.5)").arg(gone));
    // Table 1 goes in the first column and 77 in the second. The model is built from table 1
    // alone, since table 77 adds no product.
    const QStringList tables = tablesAt({{1, QStringLiteral("1")}, {2, QStringLiteral("77")}});
    const Expected onlyFirst = expected(1, tablesAt({{1, QStringLiteral("1")}}));

    // Resets the counters, runs a new report, and counts the rows that have a number and a price
    // in the second column.
    auto columnTwo = [&](int& rows, int& withNumber, int& withPrice) {
        rows = withNumber = withPrice = 0;
        auto q = report({1, 0, tables});
        for (; !q->Eof(); q->Next(), ++rows) {
            withNumber += !q->FieldByName(QStringLiteral("NUMERO_TABELA_02")).IsNull();
            withPrice += !q->FieldByName(QStringLiteral("PRECO_TABELA_02")).IsNull();
        }
    };
    int rows = 0, withNumber = 0, withPrice = 0;
    columnTwo(rows, withNumber, withPrice);
    // The orphan item adds no row: the rows are those of table 1, and column 2 has neither a
    // number nor a price.
    EXPECT_EQ(rows, onlyFirst.products.size());
    EXPECT_EQ(withNumber, 0);
    EXPECT_EQ(withPrice, 0);

    // One item of a catalogued product: its row, and the number on every row.
    const qint64 product = onlyFirst.products.firstKey();
    exec(QStringLiteral("insert into vorna_ven.item_preco (sequencial_tabela_preco, sequencial_produto, preco)"
                        " values (9701, %1, 3.25)").arg(product));
    columnTwo(rows, withNumber, withPrice);
    EXPECT_EQ(rows, onlyFirst.products.size());
    EXPECT_EQ(withNumber, rows);
    // Only that product's row gets the 3.25 price.
    EXPECT_EQ(withPrice, 1);
    auto q = report({1, 0, tables});
    for (; !q->Eof(); q->Next())
        EXPECT_EQ(q->FieldByName(QStringLiteral("NUMERO_TABELA_02")).AsFloat(), 77.0);
}

// ---- stock ----

struct StockCase {
    // Company, warehouse (0 for all of them), and the generated test's name.
    const char* name;
    int company;
    int warehouse;
};

// stockOf works out the expected weight and volume of one product according to the company's mode.
class Ven119Stock : public Ven119Data, public testing::WithParamInterface<StockCase> {
protected:
    // The stock of one product, worked out from the movements or the lots.
    std::pair<double, double> stockOf(const QString& mode, int company, int warehouse, qint64 product,
                                      qint64 material)
    {
        // Warehouse 0 adds no filter, so all of the company's warehouses are summed.
        const QString where = warehouse == 0 ? QString() : QStringLiteral(" and codigo_almoxarifado = %1").arg(warehouse);
        // Mode S works on the material's movements: type 'E' adds and every other type subtracts,
        // for weight and quantity alike.
        if (mode == QLatin1String("S")) {
            auto q = query(QStringLiteral(
                "select sum(case when tipo_movimento = 'E' then peso else -peso end),"
                "       sum(case when tipo_movimento = 'E' then quantidade else -quantidade end)"
                "  from vorna_mat.movimento_estoque"
                " where codigo_empresa = %1 and codigo_material = %2%3")
                               .arg(company)
                               .arg(material)
                               .arg(where));
            q->Open();
            // The weight is rounded to three decimals, so 12.34567 gives 12.346; the quantity is
            // not rounded.
            return {std::round(q->Fields(0).AsFloat() * 1000) / 1000, q->Fields(1).AsFloat()};
        }
        // Modes F and C use lots that are neither cancelled nor shipped, by product key. The
        // weight is their summed weight and the volume is their count, so three such lots give
        // volume 3.
        if (mode == QLatin1String("F") || mode == QLatin1String("C")) {
            auto q = query(QStringLiteral(
                "select sum(peso), count(*) from vorna_pcp.lote_entrada"
                " where codigo_empresa = %1 and sequencial_produto = %2 and cancelado = 0 and expedido = 0%3")
                               .arg(company)
                               .arg(product)
                               .arg(where));
            q->Open();
            return {q->Fields(0).AsFloat(), q->Fields(1).AsFloat()};
        }
        // Any other mode expects no stock.
        return {0, 0};
    }
};

TEST_P(Ven119Stock, StockFollowsTheCompanysMode)
{
    const StockCase& c = GetParam();
    // The company's mode is read from its parameters. Every row of tables 1 and 2 is compared with
    // stockOf within 1e-6, and both stock columns must be non-null on every row.
    const QString mode = scalar(QStringLiteral(
        "select forma_estoque_comercial from vorna_ven.parametros where codigo_empresa = %1").arg(c.company))
                             .toString();
    auto q = report({static_cast<double>(c.company), static_cast<double>(c.warehouse),
                     tablesAt({{1, QStringLiteral("1")}, {2, QStringLiteral("2")}})});
    int rows = 0;
    int stocked = 0;
    for (; !q->Eof(); q->Next()) {
        ++rows;
        const qint64 product = q->FieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).AsInteger();
        SCOPED_TRACE("product key " + std::to_string(product));
        const auto [weight, volume] =
            stockOf(mode, c.company, c.warehouse, product, q->FieldByName(QStringLiteral("CODIGO_MATERIAL")).AsInteger());
        const TField& w = q->FieldByName(QStringLiteral("ESTOQUE_PESO"));
        const TField& v = q->FieldByName(QStringLiteral("ESTOQUE_VOLUME"));
        ASSERT_FALSE(w.IsNull());
        ASSERT_FALSE(v.IsNull());
        EXPECT_NEAR(w.AsFloat(), weight, 1e-6);
        EXPECT_NEAR(v.AsFloat(), volume, 1e-6);
        // Counts the rows with a non-zero expected weight.
        stocked += weight != 0;
    }
    EXPECT_GT(rows, 100);
    // For the three modes with figures, more than a tenth of the rows must be stocked, for example
    // over 15 of 150 rows, so the match is not made only between zeros.
    if (mode == QLatin1String("S") || mode == QLatin1String("F") || mode == QLatin1String("C")) {
        EXPECT_GT(stocked, rows / 10);  // the comparison is about real figures
    }
}

// The cases cover every warehouse and a single warehouse for companies 1 and 2, one warehouse for
// company 3, and company 4.
INSTANTIATE_TEST_SUITE_P(
    Modes, Ven119Stock,
    testing::Values(
        // Warehouse 0 reaches the stock routine as 0: every warehouse.
        StockCase{"BalanceInEveryWarehouse", 1, 0}, StockCase{"BalanceInOneWarehouse", 1, 2},
        StockCase{"OpenLotsInEveryWarehouse", 2, 0}, StockCase{"OpenLotsInOneWarehouse", 2, 11},
        StockCase{"OpenLotsModeC", 3, 21},
        // Mode N: no stock figures, though the company has lots and movements.
        StockCase{"OtherModePrintsZero", 4, 0}),
    [](const testing::TestParamInfo<StockCase>& info) { return std::string(info.param.name); });

TEST_F(Ven119Data, OtherModeIgnoresLotsAndMovementsThatExist)
{
    // Company 4 has lots that are neither cancelled nor shipped, and it has movements, yet every
    // listed row must show zero weight and volume.
    EXPECT_GT(scalar(QStringLiteral("select count(*) from vorna_pcp.lote_entrada where codigo_empresa = 4 "
                                    "and cancelado = 0 and expedido = 0")).toInt(), 0);
    EXPECT_GT(scalar(QStringLiteral("select count(*) from vorna_mat.movimento_estoque where codigo_empresa = 4"))
                  .toInt(), 0);
    auto q = report({4, 0, tablesAt({{1, QStringLiteral("1")}})});
    int rows = 0;
    for (; !q->Eof(); q->Next(), ++rows) {
        EXPECT_EQ(q->FieldByName(QStringLiteral("ESTOQUE_PESO")).AsFloat(), 0.0);
        EXPECT_EQ(q->FieldByName(QStringLiteral("ESTOQUE_VOLUME")).AsFloat(), 0.0);
    }
    EXPECT_GT(rows, 0);
}

// Lots of a product of company 2 (mode F), made up by the test: cancelled
// and shipped lots are left out, and so are another company's.
TEST_F(Ven119Data, OpenLotsOnlyOfTheCompanyAndWarehouse)
{
    // The lowest product key with a price in company 2's table 1, so the product is listed in the
    // report.
    const qint64 product = scalar(QStringLiteral(
        "select min(it.sequencial_produto) from vorna_ven.item_preco it, vorna_ven.tabela_preco t"
        " where t.sequencial_tabela_preco = it.sequencial_tabela_preco and t.codigo_empresa = 2"
        "   and t.numero_tabela = 1")).toLongLong();
    // The product's existing lots are deleted so that only the made-up ones count.
    exec(QStringLiteral("delete from vorna_pcp.lote_entrada where sequencial_produto = %1").arg(product));
    struct Lot {
        int company, warehouse;
        double weight;
        int cancelled, shipped;
    };
    const Lot lots[] = {
        {2, 10, 10.5, 0, 0}, {2, 10, 20.25, 0, 0}, {2, 11, 7.0, 0, 0},
        {2, 10, 99.0, 1, 0},   // cancelled
        {2, 11, 55.0, 0, 1},   // shipped
        {3, 20, 1000.0, 0, 0}, // another company's
    };
    // Keys run from 900001, and the lot number reuses the key through the second %1, giving
    // 'T900001' for the first lot.
    int seq = 900000;
    for (const Lot& l : lots) {
        exec(QStringLiteral("insert into vorna_pcp.lote_entrada (sequencial_lote_entrada, codigo_empresa,"
                            " codigo_almoxarifado, sequencial_produto, numero_lote, data_entrada, peso,"
                            " cancelado, expedido) values (%1, %2, %3, %4, 'T%1', '2025-05-20', %5, %6, %7)")
                 .arg(++seq)
                 .arg(l.company)
                 .arg(l.warehouse)
                 .arg(product)
                 .arg(l.weight)
                 .arg(l.cancelled)
                 .arg(l.shipped));
    }
    // Worked sums: every warehouse gives 10.5 + 20.25 + 7.0 = 37.75 over 3 lots; warehouse 10
    // gives 30.75 over 2, leaving out the cancelled 99.0; warehouse 11 gives 7.0 over 1, leaving
    // out the shipped 55.0; warehouse 20 holds only company 3's lot, so 0 and 0.
    const struct {
        int warehouse;
        double weight;
        double volume;
    } cases[] = {{0, 37.75, 3}, {10, 30.75, 2}, {11, 7.0, 1}, {20, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("warehouse " + std::to_string(c.warehouse));
        auto q = report({2, static_cast<double>(c.warehouse), tablesAt({{1, QStringLiteral("1")}})});
        bool found = false;
        for (; !q->Eof(); q->Next()) {
            if (q->FieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).AsInteger() != product)
                continue;
            found = true;
            EXPECT_NEAR(q->FieldByName(QStringLiteral("ESTOQUE_PESO")).AsFloat(), c.weight, 1e-9);
            // The volume is a count, so it is compared exactly.
            EXPECT_EQ(q->FieldByName(QStringLiteral("ESTOQUE_VOLUME")).AsFloat(), c.volume);
        }
        // The product must be listed for every warehouse, even where its stock is zero.
        EXPECT_TRUE(found);
    }
}

} // namespace
} // namespace vorna::test
