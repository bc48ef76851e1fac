/*
 * Fills a demo database with a generated product catalogue for company 1. First the seven price
 * tables are written. Then, for each product, makeProduct draws its data, and the product gets a
 * material row, a product row, price items in some of the tables and sometimes stock movements.
 * Every value comes from one TSeedRandom with a fixed seed, consumed in a fixed order. Any added,
 * removed or reordered draw therefore changes every product after it, while an unchanged sequence
 * gives the same catalogue for the same size. The insert statements are prepared once and reused
 * for every product; the caller holds the transaction.
 */
#include "host/database/demo_catalogue.h"

#include "host/database/native_statement.h"
#include "host/database/seed_random.h"
#include "platform/core/exception.h"

#include <QDate>
#include <array>

namespace vorna::demo {

namespace {

// A cut of the catalogue: name, price range per kilogram, tax
// classification when chilled and when frozen, average piece weight.
struct CatalogueCut {
    const char* name;
    double minPrice;
    double maxPrice;
    // The chilled class is used for chilled packs; the frozen class is used for frozen packs and
    // for whole lots.
    int chilledClass;
    int frozenClass;
    // This becomes the product's weight per unit only when it is sold by weight.
    double pieceKg;
};

// The cut is drawn uniformly by index from this list.
const CatalogueCut kCatalogueCuts[] = {
    {"ACÉM BOVINO", 28, 36, 1, 2, 7.0},         {"ALCATRA BOVINA", 44, 56, 1, 2, 3.8},
    {"BISTECA SUÍNA", 16, 22, 6, 7, 1.0},       {"BUCHO BOVINO", 12, 18, 4, 5, 4.0},
    {"CAPA DE FILÉ", 30, 38, 1, 2, 2.0},        {"CONTRAFILÉ BOVINO", 48, 62, 1, 2, 4.5},
    {"CORAÇÃO DE FRANGO", 26, 34, 11, 12, 1.0}, {"COSTELA BOVINA", 26, 34, 3, 2, 6.5},
    {"COSTELA SUÍNA", 20, 26, 6, 7, 2.5},       {"COXA E SOBRECOXA", 11, 15, 11, 12, 1.0},
    {"COXÃO DURO BOVINO", 34, 43, 1, 2, 6.0},   {"COXÃO MOLE BOVINO", 37, 46, 1, 2, 8.5},
    {"CUPIM BOVINO", 35, 45, 1, 2, 3.0},        {"FÍGADO BOVINO", 14, 20, 4, 5, 5.0},
    {"FILÉ DE PEITO DE FRANGO", 19, 25, 11, 12, 1.0},
    {"FILÉ MIGNON BOVINO", 80, 99, 1, 2, 2.2},  {"FRALDINHA BOVINA", 40, 50, 1, 2, 1.2},
    {"LAGARTO BOVINO", 36, 46, 1, 2, 2.5},      {"LINGUIÇA CALABRESA", 21, 29, 8, 8, 2.5},
    {"LINGUIÇA TOSCANA", 17, 23, 8, 8, 1.0},    {"LOMBO SUÍNO", 22, 28, 6, 7, 3.0},
    {"MAMINHA BOVINA", 42, 54, 1, 2, 1.4},      {"MORTADELA DEFUMADA", 13, 18, 8, 8, 5.0},
    {"MÚSCULO BOVINO", 26, 34, 1, 2, 3.5},      {"PALETA SUÍNA", 15, 21, 6, 7, 5.5},
    {"PATINHO BOVINO", 38, 48, 1, 2, 4.2},      {"PERNIL SUÍNO", 17, 23, 6, 7, 8.0},
    {"PICANHA BOVINA", 70, 92, 1, 2, 1.3},      {"PRESUNTO COZIDO", 30, 40, 9, 9, 3.5},
    {"SALAME ITALIANO", 60, 80, 8, 8, 0.4},
};

// How a catalogue product is packed: abbreviation in the description, unit,
// frozen, kilograms a unit holds (0: sold by weight).
struct CataloguePack {
    const char* text;
    const char* unit;
    bool frozen;
    // With a unitKg above zero, the price of the kilogram is multiplied by it. With 0, the price
    // stays per kilogram.
    double unitKg;
};

// For example, a cut priced 40.00 per kg in "CONG. CX 20 KG" gives a unit price of 800.00 and a
// weight of 20.
const CataloguePack kCataloguePacks[] = {
    {"RESF. PEÇA KG", "KG", false, 0},   {"RESF. A VÁCUO KG", "KG", false, 0},
    {"CONG. CX 20 KG", "CX", true, 20},  {"CONG. CX 10 KG", "CX", true, 10},
    {"CONG. PCT 1 KG", "PC", true, 1},   {"RESF. BDJ 500 G", "BD", false, 0.5},
    {"CONG. PCT 2,5 KG", "PC", true, 2.5},
};

// The seven tables: description, factor on the base price, percentage of
// the products listed, decimals of the prices.
struct CatalogueTable {
    const char* description;
    double factor;
    // The coverage is passed to rnd.chance for each product, and the decimals to roundTo for each
    // price.
    int coverage;
    int decimals;
};

// The index t is table number 101 + t, so this order fixes which description each number gets.
const std::array<CatalogueTable, CatalogueLayout::kTables> kCatalogueTables = {{
    {"CATÁLOGO VAREJO", 1.15, 92, 2},
    {"CATÁLOGO ATACADO", 0.96, 85, 4},
    {"CATÁLOGO REDES", 1.02, 80, 2},
    {"CATÁLOGO FOOD SERVICE", 1.06, 75, 2},
    {"CATÁLOGO EXPORTAÇÃO", 0.91, 70, 4},
    {"CATÁLOGO INTERIOR", 1.10, 66, 2},
    {"CATÁLOGO CAMPANHA", 0.98, 62, 2},
}};

constexpr int kBrands = 8;             // brands 1 to 8 of the demo
constexpr int kCreditEvery = 397;      // one product in 397 is a returned-crate credit
constexpr int kWholeLotEvery = 241;    // one in 241 is a whole lot priced by the lot
const int kWarehouses[] = {1, 2, 3};   // the company's active warehouses

// weightPerUnit fills PESO_MEDIO and scales the stock movements' weights.
struct Product {
    int seq;
    QString description;
    QString unit;
    int brand;           // 0: none
    int classification;  // 0: none
    double basePrice;    // of one unit as sold
    double weightPerUnit;
    bool credit;
};

// A product is a credit when n is a multiple of 397 and a whole lot when it is a multiple of 241.
// The credit test comes first, so n = 95677, a multiple of both, is a credit.
Product makeProduct(TSeedRandom& rnd, int n)
{
    Product p;
    // For example, n = 1 gives sequence 100001.
    p.seq = CatalogueLayout::kFirstProduct + n - 1;
    const QString ref = QStringLiteral(" REF %1").arg(p.seq);
    // The brand is drawn before the credit test, so credits consume the same draw as the others.
    p.brand = rnd.chance(12) ? 0 : rnd.between(1, kBrands);
    p.credit = n % kCreditEvery == 0;
    if (p.credit) {
        p.description = QStringLiteral("CRÉDITO DEVOLUÇÃO CAIXA PLÁSTICA") + ref;
        p.unit = QStringLiteral("UN");
        // The brand drawn above is discarded for credits, which never carry one.
        p.brand = 0;
        p.classification = 0;
        // The price is drawn in the range and negated, so a credit costs between -25.00 and -5.00.
        p.basePrice = -rnd.real(5.0, 25.0, 2);
        p.weightPerUnit = 0;
        return p;
    }
    const CatalogueCut& cut = kCatalogueCuts[rnd.between(0, static_cast<int>(std::size(kCatalogueCuts)) - 1)];
    const double perKg = rnd.real(cut.minPrice, cut.maxPrice, 2);
    if (n % kWholeLotEvery == 0) {
        const int kg = rnd.between(600, 4000);
        p.description = QStringLiteral("%1 LOTE FECHADO %2 KG").arg(QString::fromUtf8(cut.name)).arg(kg)
                        + ref;
        p.unit = QStringLiteral("UN");
        p.classification = cut.frozenClass;
        // For example, 30.00 per kg for 1000 kg gives 30000.00 for the single unit.
        p.basePrice = roundTo(perKg * kg, 2);
        p.weightPerUnit = kg;
        return p;
    }
    const CataloguePack& pack = kCataloguePacks[rnd.between(0, static_cast<int>(std::size(kCataloguePacks)) - 1)];
    p.description = QString::fromUtf8(cut.name) + u' ' + QString::fromUtf8(pack.text) + ref;
    p.unit = QString::fromLatin1(pack.unit);
    p.classification = pack.frozen ? cut.frozenClass : cut.chilledClass;
    // A sold-by-weight pack keeps the drawn kilogram price, and its weight is the cut's average
    // piece.
    p.basePrice = pack.unitKg > 0 ? roundTo(perKg * pack.unitKg, 2) : perKg;
    p.weightPerUnit = pack.unitKg > 0 ? pack.unitKg : cut.pieceKg;
    return p;
}

QString isoDay(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

// The numbers are 101 to 107, in table order.
QStringList catalogueTableNumbers()
{
    QStringList numbers;
    for (int t = 0; t < CatalogueLayout::kTables; ++t)
        numbers << QString::number(CatalogueLayout::kFirstTable + t);
    return numbers;
}

CatalogueCounts seedCatalogue(sqlite3* db, int products)
{
    // Zero returns all-zero counts without writing anything, not even the tables.
    if (products < 0)
        throw Exception(QStringLiteral("Número de produtos do catálogo inválido: %1").arg(products));
    CatalogueCounts counts;
    if (products == 0)
        return counts;

    // A seed of its own: the demo's sequence is not touched.
    TSeedRandom rnd(20250707);

    // Each table's key and number are both its number; the end date is left NULL.
    TNativeStatement table(db, QStringLiteral(
        "INSERT INTO VORNA_VEN.TABELA_PRECO (SEQUENCIAL_TABELA_PRECO, CODIGO_EMPRESA, "
        "NUMERO_TABELA, DESCRICAO, TIPO_PRECO, DATA_INICIO, DATA_FIM) VALUES (?,?,?,?,?,?,?)"));
    for (int t = 0; t < CatalogueLayout::kTables; ++t) {
        const int number = CatalogueLayout::kFirstTable + t;
        table.exec({number, CatalogueLayout::kCompany, number,
                    QString::fromUtf8(kCatalogueTables[static_cast<size_t>(t)].description),
                    QStringLiteral("UN"), QStringLiteral("2025-01-01"), QVariant()});
    }

    TNativeStatement material(db, QStringLiteral(
        "INSERT INTO VORNA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, CODIGO_UNIDADE_MEDIDA, "
        "TIPO_MATERIAL) VALUES (?,?,?,?)"));
    TNativeStatement product(db, QStringLiteral(
        "INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, "
        "DESCRICAO_REDUZIDA, GRUPO, CODIGO_MARCA, CODIGO_UNIDADE_MEDIDA, CODIGO_MATERIAL, "
        "ID_CLASSIFICACAO_FISCAL, PESO_MEDIO, ATIVO) VALUES (?,?,?,?,?,?,?,?,?,?,?)"));
    TNativeStatement item(db, QStringLiteral(
        "INSERT INTO VORNA_VEN.ITEM_PRECO (SEQUENCIAL_TABELA_PRECO, SEQUENCIAL_PRODUTO, PRECO, "
        "DATA_ALTERACAO) VALUES (?,?,?,?)"));
    TNativeStatement movement(db, QStringLiteral(
        "INSERT INTO VORNA_MAT.MOVIMENTO_ESTOQUE (CODIGO_EMPRESA, CODIGO_ALMOXARIFADO, "
        "CODIGO_MATERIAL, DATA_MOVIMENTO, TIPO_MOVIMENTO, PESO, QUANTIDADE, HISTORICO) "
        "VALUES (?,?,?,?,?,?,?,?)"));

    const QString finished = QStringLiteral("PRODUTO ACABADO");
    const QString packaging = QStringLiteral("EMBALAGEM");
    const QString group = QStringLiteral("CATALOGO");
    const QString changed = QStringLiteral("2025-05-02");
    const QString entryText = QStringLiteral("ENTRADA DE PRODUÇÃO");
    const QString exitText = QStringLiteral("SAÍDA POR FATURAMENTO");
    const QString entry = QStringLiteral("E");
    const QString exit = QStringLiteral("S");
    const QDate firstDay(2025, 5, 2);

    for (int n = 1; n <= products; ++n) {
        const Product p = makeProduct(rnd, n);
        const int materialCode = CatalogueLayout::kFirstMaterial + n - 1;
        // Credits are filed as packaging materials, everything else as finished products.
        material.exec({materialCode, p.description, p.unit, p.credit ? packaging : finished});
        // The short description is the first 30 characters. A brand or classification of 0 is
        // written as NULL.
        product.exec({p.seq, p.seq, p.description, p.description.left(30), group,
                      p.brand ? QVariant(p.brand) : QVariant(), p.unit, materialCode,
                      p.classification ? QVariant(p.classification) : QVariant(),
                      p.weightPerUnit, 1});
        ++counts.products;

        // Most tables list the product; one that none picked goes to the first.
        std::array<bool, CatalogueLayout::kTables> listed{};
        bool any = false;
        // All seven chances are drawn before any price is written.
        for (size_t t = 0; t < listed.size(); ++t) {
            listed[t] = rnd.chance(kCatalogueTables[t].coverage);
            any = any || listed[t];
        }
        if (!any)
            listed[0] = true;
        for (size_t t = 0; t < listed.size(); ++t) {
            // The noise is drawn even for unlisted tables, so each product consumes the same
            // number of draws. For example, base 100 with factor 1.15 and noise 1.0123 gives
            // 116.41; with factor 0.96 it gives 97.1808 at four decimals.
            const double noise = rnd.real(0.97, 1.03, 4);
            if (!listed[t])
                continue;
            const CatalogueTable& tab = kCatalogueTables[t];
            const double price = roundTo(p.basePrice * tab.factor * noise, tab.decimals);
            item.exec({CatalogueLayout::kFirstTable + static_cast<int>(t), p.seq, price, changed});
            ++counts.priceItems;
        }

        // Credits get no stock and make no further draws.
        if (p.credit)
            continue;
        // Stock in one warehouse, sometimes two, for seven products in ten.
        if (!rnd.chance(70))
            continue;
        // The warehouse wraps around: first index 2 with two places gives warehouses 3, then 1.
        const int first = rnd.between(0, 2);
        const int places = rnd.chance(25) ? 2 : 1;
        for (int w = 0; w < places; ++w) {
            const int warehouse = kWarehouses[(first + w) % 3];
            int units = rnd.between(5, 240);
            // For example, 10 units of 20 kg with a factor of 1.02 weigh 204.000.
            double weight = roundTo(units * p.weightPerUnit * rnd.real(0.95, 1.05, 3), 3);
            movement.exec({CatalogueLayout::kCompany, warehouse, materialCode,
                           isoDay(firstDay.addDays(rnd.between(0, 12))), entry, weight, units,
                           entryText});
            ++counts.movements;
            const int exits = rnd.between(0, 2);
            for (int e = 0; e < exits; ++e) {
                // Each exit takes between 1 and a third of the remaining units plus one: with 10
                // units, between 1 and 4.
                const int out = rnd.between(1, units / 3 + 1);
                const double outWeight = roundTo(out * p.weightPerUnit * rnd.real(0.95, 1.05, 3), 3);
                // An exit that would take every remaining unit or all the weight ends that
                // warehouse's exits. The stock therefore stays above zero.
                if (out >= units || outWeight >= weight)
                    break;
                movement.exec({CatalogueLayout::kCompany, warehouse, materialCode,
                               isoDay(firstDay.addDays(rnd.between(14, 28))), exit, outWeight, out,
                               exitText});
                ++counts.movements;
                // The remainder shrinks, so the next exit is bounded by what is left.
                units -= out;
                weight -= outWeight;
            }
        }
    }
    return counts;
}

} // namespace vorna::demo
