// What the seed promises the demo host and the other tests.

#include "tests/host_database/demo_fixture.h"

#include "host/database/demo_database.h"

#include <QCryptographicHash>
#include <QImage>
#include <QTemporaryDir>

using namespace demo_test;
namespace demo = vorna::demo;

namespace {

class DemoSeed : public DemoDatabaseTest {
protected:
    // Opens the embedded demo database that every DemoSeed test counts against.
    void SetUp() override { open(); }
    // Prefixes the given clause with SELECT COUNT(*), so count("FROM VORNA.CONFIG_VORNA") runs
    // "SELECT COUNT(*) FROM VORNA.CONFIG_VORNA" and returns it as an int.
    int count(const QString& sqlAfterSelect)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) ") + sqlAfterSelect).toInt();
    }
};

TEST_F(DemoSeed, HoldsTheVolumesTheDemoNeeds)
{
    // Each case gives a description, the FROM clause to count, and the least count the seed must
    // reach.
    struct Case {
        const char* what;
        const char* from;
        int atLeast;
    };
    // Most of these are floors on volume. The cases with a floor of 1 require that each odd case
    // exists at least once: an unbranded product, a negative price, an invoice of another origin.
    const Case cases[] = {
        {"companies with sales parameters",
         "FROM VORNA_FIS.EMPRESA E JOIN VORNA_VEN.PARAMETROS P ON P.CODIGO_EMPRESA = E.CODIGO_EMPRESA", 3},
        {"products", "FROM VORNA_VEN.PRODUTO", 300},
        {"products with a brand", "FROM VORNA_VEN.PRODUTO WHERE CODIGO_MARCA IS NOT NULL", 200},
        {"products without a brand", "FROM VORNA_VEN.PRODUTO WHERE CODIGO_MARCA IS NULL", 1},
        {"products with material and classification",
         "FROM VORNA_VEN.PRODUTO P JOIN VORNA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = P.CODIGO_MATERIAL "
         "JOIN VORNA_FIS.CLASSIFICACAO_FISCAL C ON C.ID_CLASSIFICACAO_FISCAL = P.ID_CLASSIFICACAO_FISCAL", 300},
        {"units in use", "FROM (SELECT DISTINCT CODIGO_UNIDADE_MEDIDA FROM VORNA_VEN.PRODUTO)", 4},
        {"price items", "FROM VORNA_VEN.ITEM_PRECO", 1500},
        {"negative prices", "FROM VORNA_VEN.ITEM_PRECO WHERE PRECO < 0", 1},
        {"outgoing invoices", "FROM VORNA_VEN.NOTA_SAIDA", 30},
        {"invoices of origin A", "FROM VORNA_VEN.NOTA_SAIDA WHERE ORIGEM = 'A'", 1},
        {"invoices of another origin", "FROM VORNA_VEN.NOTA_SAIDA WHERE ORIGEM <> 'A'", 1},
        {"note rows", "FROM VORNA_VEN.ITEM_SAIDA_PRODUTO WHERE SEQUENCIAL_PRODUTO IS NULL", 5},
        {"loads with a driver",
         "FROM VORNA_VEN.ROMANEIO R JOIN VORNA_RH.FUNCIONARIO F ON F.CODIGO_FUNCIONARIO = R.CODIGO_MOTORISTA", 5},
        {"stock movements", "FROM VORNA_MAT.MOVIMENTO_ESTOQUE", 500},
        {"open entry lots", "FROM VORNA_PCP.LOTE_ENTRADA WHERE CANCELADO = 0 AND EXPEDIDO = 0", 500},
        {"error messages", "FROM VORNA.MENSAGEM_ERRO", 10},
    };
    // A failing case prints its description.
    for (const Case& c : cases)
        EXPECT_GE(count(QLatin1String(c.from)), c.atLeast) << c.what;
    // There must be exactly one settings row, which the statement tests read as a single row.
    EXPECT_EQ(count(QStringLiteral("FROM VORNA.CONFIG_VORNA")), 1);
}

TEST_F(DemoSeed, FourteenPriceTablesSomeNotUnitPrice)
{
    // There are exactly fourteen tables, at least two of them not priced by unit, like the fiscal
    // list that the unit-price lookup expects to miss.
    EXPECT_EQ(count(QStringLiteral("FROM VORNA_VEN.TABELA_PRECO")), 14);
    EXPECT_GE(count(QStringLiteral("FROM VORNA_VEN.TABELA_PRECO WHERE TIPO_PRECO <> 'UN'")), 2);
    // Every company with sales parameters has unit-price tables with items.
    EXPECT_EQ(count(QStringLiteral(
                  "FROM VORNA_VEN.PARAMETROS P WHERE NOT EXISTS (SELECT 1 FROM VORNA_VEN.TABELA_PRECO T "
                  "JOIN VORNA_VEN.ITEM_PRECO I ON I.SEQUENCIAL_TABELA_PRECO = T.SEQUENCIAL_TABELA_PRECO "
                  "WHERE T.CODIGO_EMPRESA = P.CODIGO_EMPRESA AND T.TIPO_PRECO = 'UN')")),
              0);
}

TEST_F(DemoSeed, StockModesSFCAndAnotherEachWithStock)
{
    // Ordering by mode makes the collected list comparable with a fixed sequence.
    auto q = query({QStringLiteral(
        "SELECT FORMA_ESTOQUE_COMERCIAL, CODIGO_EMPRESA FROM VORNA_VEN.PARAMETROS "
        "ORDER BY FORMA_ESTOQUE_COMERCIAL")});
    q->Open();
    QStringList modes;
    for (; !q->Eof(); q->Next()) {
        const QString mode = q->Fields(0).AsString();
        const int company = static_cast<int>(q->Fields(1).AsInteger());
        modes << mode;
        // Modes F and C count open lots, meaning neither cancelled nor shipped, of that company;
        // mode S counts its stock movements. Each must clear its floor.
        if (mode == QLatin1String("F") || mode == QLatin1String("C")) {
            EXPECT_GT(count(QStringLiteral("FROM VORNA_PCP.LOTE_ENTRADA WHERE CANCELADO = 0 AND "
                                           "EXPEDIDO = 0 AND CODIGO_EMPRESA = %1").arg(company)), 50);
        }
        if (mode == QLatin1String("S")) {
            EXPECT_GT(count(QStringLiteral("FROM VORNA_MAT.MOVIMENTO_ESTOQUE WHERE CODIGO_EMPRESA = %1")
                                .arg(company)), 100);
        }
    }
    // Companies 4, 6 and 7 keep no commercial stock.
    EXPECT_EQ(modes, QStringList({"C", "F", "N", "N", "N", "S"}));
    // Lots that do not count: cancelled and shipped ones.
    EXPECT_GT(count(QStringLiteral("FROM VORNA_PCP.LOTE_ENTRADA WHERE CANCELADO = 1")), 0);
    // Cancelled and shipped lots also exist, so the stock statements' filters on them change the
    // result.
    EXPECT_GT(count(QStringLiteral("FROM VORNA_PCP.LOTE_ENTRADA WHERE EXPEDIDO = 1")), 0);
}

TEST_F(DemoSeed, LogosAreReadablePicturesExceptForCompaniesWithout)
{
    auto q = query({QStringLiteral(
        "SELECT CODIGO_EMPRESA, LOGOTIPO FROM VORNA_FIS.EMPRESA ORDER BY CODIGO_EMPRESA")});
    q->Open();
    QList<int> withLogo;
    for (; !q->Eof(); q->Next()) {
        // A null logo is skipped; any other logo must decode as a picture.
        if (q->Fields(1).IsNull())
            continue;
        EXPECT_FALSE(QImage::fromData(q->Fields(1).AsBytes()).isNull());
        withLogo << static_cast<int>(q->Fields(0).AsInteger());
    }
    // Only companies 1, 2 and 3 have logos; company 4, which the logo statement test uses for the
    // null case, has none.
    EXPECT_EQ(withLogo, QList<int>({1, 2, 3}));
}

// The comparison allows a difference of up to 0.005 for rounding, and only product rows (TIPO 0)
// are summed.
TEST_F(DemoSeed, InvoiceTotalsAddUp)
{
    // Products total is the sum of the product rows of each invoice.
    EXPECT_EQ(count(QStringLiteral(
                  "FROM VORNA_VEN.NOTA_SAIDA N WHERE ABS(N.TOTAL_PRODUTOS - (SELECT SUM(I.TOTAL_ITEM) "
                  "FROM VORNA_VEN.ITEM_SAIDA_PRODUTO I WHERE I.SEQUENCIAL_NOTA_SAIDA = "
                  "N.SEQUENCIAL_NOTA_SAIDA AND I.TIPO = 0)) > 0.005")),
              0);
    // Every invoice has its freight row and its ICMS summary.
    EXPECT_EQ(count(QStringLiteral(
                  "FROM VORNA_VEN.NOTA_SAIDA N WHERE NOT EXISTS (SELECT 1 FROM VORNA_VEN.FRETE_NOTA_SAIDA F "
                  "WHERE F.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA AND F.TIPO_FRETE = N.TIPO_FRETE) "
                  "OR NOT EXISTS (SELECT 1 FROM VORNA_FIS.RESUMO_ICMS_NOTA_SAIDA R "
                  "WHERE R.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA)")),
              0);
}

} // namespace

// The invoices the README names for each branch of the layouts.
TEST_F(DemoSeed, InvoicesThatExerciseTheLayoutBranches)
{
    // Each case gives a condition on NOTA_SAIDA N and the one invoice number it must select.
    struct Case {
        const char* what;
        const char* where;  // condition on NOTA_SAIDA N
        int number;
    };
    // Some invoices serve several branches, such as 1013, 1014, 5012 and 7009, but each condition
    // must match exactly one invoice.
    const Case cases[] = {
        {"13 items above the fiscal list", "(SELECT COUNT(*) FROM VORNA_VEN.ITEM_SAIDA_PRODUTO I "
         "JOIN VORNA_VEN.ITEM_PRECO P ON P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO AND "
         "P.SEQUENCIAL_TABELA_PRECO = 3 WHERE I.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA "
         "AND P.PRECO > I.VALOR_UNITARIO) = 13", 1003},
        {"SUFRAMA note row", "EXISTS (SELECT 1 FROM VORNA_VEN.ITEM_SAIDA_PRODUTO I WHERE "
         "I.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA AND I.TIPO = 1 AND I.DESCONTO_SUFRAMA > 0 "
         "AND N.CODIGO_EMPRESA = 1)", 1004},
        {"body text in three pieces", "LENGTH(N.OBSERVACOES_CORPO) > 280", 1005},
        {"exactly 20 rows", "N.CODIGO_EMPRESA = 2 AND (SELECT COUNT(*) FROM "
         "VORNA_VEN.ITEM_SAIDA_PRODUTO I WHERE I.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA) = 20", 5004},
        {"21 rows", "(SELECT COUNT(*) FROM VORNA_VEN.ITEM_SAIDA_PRODUTO I WHERE "
         "I.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA) = 21", 5005},
        {"40 rows", "(SELECT COUNT(*) FROM VORNA_VEN.ITEM_SAIDA_PRODUTO I WHERE "
         "I.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA) = 40", 5006},
        {"foreign customer", "N.CODIGO_CLIENTE IN (SELECT CODIGO_CLIENTE FROM VORNA_VEN.CLIENTE "
         "WHERE TIPO_PESSOA = 'E')", 5007},
        {"valid SUFRAMA in company 2", "N.CODIGO_EMPRESA = 2 AND EXISTS (SELECT 1 FROM "
         "VORNA_VEN.CLIENTE C WHERE C.CODIGO_CLIENTE = N.CODIGO_CLIENTE AND C.SUFRAMA IS NOT NULL "
         "AND N.DATA_EMISSAO <= C.DATA_VALIDADE_SUFRAMA)", 5008},
        {"expired SUFRAMA", "EXISTS (SELECT 1 FROM VORNA_VEN.CLIENTE C WHERE C.CODIGO_CLIENTE = "
         "N.CODIGO_CLIENTE AND C.SUFRAMA IS NOT NULL AND N.DATA_EMISSAO > C.DATA_VALIDADE_SUFRAMA)", 5009},
        {"one item of each of more than eight classifications",
         "(SELECT CASE WHEN COUNT(DISTINCT P.ID_CLASSIFICACAO_FISCAL) = COUNT(*) THEN COUNT(*) END "
         "FROM VORNA_VEN.ITEM_SAIDA_PRODUTO I JOIN VORNA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = "
         "I.SEQUENCIAL_PRODUTO WHERE I.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA) > 8", 5010},
        {"empty volume species", "TRIM(NVL(N.ESPECIE_VOLUMES, ' ')) IS NULL OR N.ESPECIE_VOLUMES = ''", 7003},
        {"ten items with a discount", "N.DESCONTO_PROMOCIONAL > 0 AND (SELECT COUNT(*) FROM "
         "VORNA_VEN.ITEM_SAIDA_PRODUTO I WHERE I.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA) = 10", 7008},
        {"FOB with freight", "N.TIPO_FRETE = 2 AND N.FRETE > 0", 1013},
        {"no volumes", "N.QUANTIDADE_VOLUMES = 0", 1013},
        {"customer without a state", "N.CODIGO_CLIENTE IN (SELECT CODIGO_CLIENTE FROM VORNA_VEN.CLIENTE "
         "WHERE UF IS NULL)", 1014},
        {"note row with a carriage return", "EXISTS (SELECT 1 FROM VORNA_VEN.ITEM_SAIDA_PRODUTO I WHERE "
         "I.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA AND I.SEQUENCIAL_PRODUTO IS NULL "
         "AND INSTR(I.OBSERVACAO_CORPO, CHAR(13)) > 0)", 1014},
        {"several ICMS summary rows", "(SELECT COUNT(*) FROM VORNA_FIS.RESUMO_ICMS_NOTA_SAIDA R "
         "WHERE R.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA) > 1", 1015},
        {"keyed in with rows that are no products", "N.ORIGEM <> 'A' AND EXISTS (SELECT 1 FROM "
         "VORNA_VEN.ITEM_SAIDA_PRODUTO I WHERE I.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA AND I.TIPO <> 0)", 1016},
        {"fiscal observation in three pieces", "EXISTS (SELECT 1 FROM VORNA_FIS.OBSERVACAO_NOTA_SAIDA O "
         "WHERE O.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA AND LENGTH(O.OBSERVACAO) > 300)", 7009},
        {"carrier without state registration", "N.CODIGO_TRANSPORTADORA IN (SELECT CODIGO_TRANSPORTADORA "
         "FROM VORNA_VEN.TRANSPORTADORA WHERE INSCRICAO_ESTADUAL IS NULL)", 5012},
        {"ten items without a discount in company 3", "N.CODIGO_EMPRESA = 3 AND N.DESCONTO_PROMOCIONAL = 0 "
         "AND (SELECT COUNT(*) FROM VORNA_VEN.ITEM_SAIDA_PRODUTO I WHERE "
         "I.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA) = 10", 7009},
        {"items without weight", "(SELECT SUM(I.PESO_LIQUIDO) FROM VORNA_VEN.ITEM_SAIDA_PRODUTO I WHERE "
         "I.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA) = 0 AND N.PESO_LIQUIDO > 0", 7010},
        {"base below zero", "N.CODIGO_EMPRESA IN (SELECT CODIGO_EMPRESA FROM VORNA_VEN.PARAMETROS "
         "WHERE PERCENTUAL_BASE < 0)", 6001},
        {"base above zero without freight printing", "N.CODIGO_EMPRESA IN (SELECT CODIGO_EMPRESA FROM "
         "VORNA_VEN.PARAMETROS WHERE PERCENTUAL_BASE > 0 AND IMPRIME_FRETE_NOTA <> 1)", 8001},
        {"note row past column 165 in darnwick", "EXISTS (SELECT 1 FROM VORNA_VEN.ITEM_SAIDA_PRODUTO I "
         "WHERE I.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA AND LENGTH(I.OBSERVACAO_CORPO) > 164)", 5012},
    };
    // The condition becomes the whole WHERE clause of a select of the invoice numbers.
    for (const Case& c : cases) {
        auto q = query({QStringLiteral("SELECT N.NOTA_SAIDA FROM VORNA_VEN.NOTA_SAIDA N WHERE ")
                        + QLatin1String(c.where)});
        q->Open();
        QList<int> numbers;
        for (; !q->Eof(); q->Next())
            numbers << static_cast<int>(q->Fields(0).AsInteger());
        // The list must be exactly the one number, so either no match or a second match fails the
        // case.
        EXPECT_EQ(numbers, QList<int>({c.number})) << c.what;
    }
}

// Everything but the role's salt is the same on every creation.
class DemoSeedDeterminism : public DemoDatabaseTest {
protected:
    // Hashes every field of every row of seven tables into one SHA-256 digest, so two databases
    // compare equal only if these rows match field by field.
    QByteArray digest(const QString& database)
    {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // Each table is read in key order, so the order of the rows cannot change the digest.
        const char* const tables[] = {
            "VORNA_VEN.NOTA_SAIDA ORDER BY SEQUENCIAL_NOTA_SAIDA",
            "VORNA_VEN.ITEM_SAIDA_PRODUTO ORDER BY SEQUENCIAL_ITEM_SAIDA",
            "VORNA_VEN.ITEM_PRECO ORDER BY SEQUENCIAL_TABELA_PRECO, SEQUENCIAL_PRODUTO",
            "VORNA_MAT.MOVIMENTO_ESTOQUE ORDER BY SEQUENCIAL_MOVIMENTO",
            "VORNA_PCP.LOTE_ENTRADA ORDER BY SEQUENCIAL_LOTE_ENTRADA",
            "VORNA_VEN.CLIENTE ORDER BY CODIGO_CLIENTE",
            "VORNA_FIS.EMPRESA ORDER BY CODIGO_EMPRESA",
        };
        for (const char* table : tables) {
            auto q = query({QStringLiteral("SELECT * FROM ") + QLatin1String(table)}, database);
            q->Open();
            for (; !q->Eof(); q->Next()) {
                for (int i = 0; i < q->FieldCount(); ++i) {
                    const QVariant v = q->Fields(i).Value();
                    // Byte arrays such as logos are hashed as raw bytes; every other value is
                    // hashed as its UTF-8 text.
                    hash.addData(v.typeId() == QMetaType::QByteArray ? v.toByteArray()
                                                                    : v.toString().toUtf8());
                    // The separator after each field keeps field boundaries in the hash, so the
                    // fields "1" and "23" do not hash like "12" and "3".
                    hash.addData("|");
                }
            }
        }
        return hash.result();
    }
};

TEST_F(DemoSeedDeterminism, TwoCreationsHoldTheSameRows)
{
    // A second demo database is created in a temporary directory with a fresh role password. The
    // role is not in the hashed tables, so its salt cannot change the digest.
    QTemporaryDir other;
    vorna::demo::createDemoDatabase(other.path(), makeRolePassword(), false);
    open(QStringLiteral("FIRST"));
    // The second database shares the fixture's session and points the ORACLE driver at the
    // temporary path as user DEMO. Once moved into databases_, the fixture owns it.
    auto second = std::make_unique<vorna::TDatabase>(nullptr, &session_);
    second->setDatabaseName(QStringLiteral("SECOND"));
    second->setDriverName(QStringLiteral("ORACLE"));
    second->setLoginPrompt(false);
    second->setParams(vorna::TStrings{QStringLiteral("SERVER NAME=") + other.path(),
                                      QStringLiteral("USER NAME=DEMO")});
    second->Open();
    databases_.push_back(std::move(second));
    // Both databases must give the same digest over the seven tables.
    EXPECT_EQ(digest(QStringLiteral("FIRST")), digest(QStringLiteral("SECOND")));
}
