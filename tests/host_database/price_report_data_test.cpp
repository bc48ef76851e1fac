// The price tables report's data over the demo schema: a report-shaped query
// (price tables, brand, sales parameters and the stock by the company's mode)
// gives stock figures for every mode the seed covers.

#include "tests/host_database/demo_fixture.h"

using namespace demo_test;

namespace {

class PriceReportData : public DemoDatabaseTest {
protected:
    void SetUp() override { open(); }
};

QStringList reportSql()
{
    return {
        QStringLiteral("SELECT X.*,"),
        QStringLiteral("       CASE WHEN X.FORMA_ESTOQUE_COMERCIAL = 'S' THEN"),
        QStringLiteral("              (SELECT S.PESO FROM TABLE(VORNA_MAT.PKG_SALDO_ESTOQUE.PPL_SALDO_ESTOQUE_ATUAL("),
        QStringLiteral("                 :CODIGO_EMPRESA, :CODIGO_ALMOXARIFADO, X.CODIGO_MATERIAL, TRUNC(SYSDATE))) S)"),
        QStringLiteral("            WHEN X.FORMA_ESTOQUE_COMERCIAL IN ('F', 'C') THEN"),
        QStringLiteral("              (SELECT NVL(SUM(L.PESO), 0) FROM VORNA_PCP.LOTE_ENTRADA L"),
        QStringLiteral("                WHERE L.SEQUENCIAL_PRODUTO = X.SEQUENCIAL_PRODUTO"),
        QStringLiteral("                  AND L.CANCELADO = 0 AND L.EXPEDIDO = 0"),
        QStringLiteral("                  AND (L.CODIGO_ALMOXARIFADO = :CODIGO_ALMOXARIFADO OR :CODIGO_ALMOXARIFADO = 0))"),
        QStringLiteral("            ELSE 0 END ESTOQUE_PESO"),
        QStringLiteral("  FROM (SELECT DISTINCT PR.CODIGO_PRODUTO, PR.DESCRICAO DESCRICAO_PRODUTO,"),
        QStringLiteral("               T1.PRECO PRECO_TABELA_01, M.DESCRICAO DESCRICAO_MARCA,"),
        QStringLiteral("               PR.CODIGO_UNIDADE_MEDIDA, P.FORMA_ESTOQUE_COMERCIAL,"),
        QStringLiteral("               PR.CODIGO_MATERIAL, PR.SEQUENCIAL_PRODUTO,"),
        QStringLiteral("               :CODIGO_EMPRESA || ' - ' || EMP.RAZAO_SOCIAL P_EMPRESA"),
        QStringLiteral("          FROM VORNA_VEN.PRODUTO PR"),
        QStringLiteral("          LEFT JOIN VORNA_MAT.MARCA M ON M.CODIGO_MARCA = PR.CODIGO_MARCA"),
        QStringLiteral("          JOIN (SELECT IT.SEQUENCIAL_PRODUTO, IT.PRECO"),
        QStringLiteral("                  FROM VORNA_VEN.TABELA_PRECO T"),
        QStringLiteral("                  JOIN VORNA_VEN.ITEM_PRECO IT ON IT.SEQUENCIAL_TABELA_PRECO = T.SEQUENCIAL_TABELA_PRECO"),
        QStringLiteral("                 WHERE T.NUMERO_TABELA = :TABELA1 AND T.CODIGO_EMPRESA = :CODIGO_EMPRESA) T1"),
        QStringLiteral("            ON T1.SEQUENCIAL_PRODUTO = PR.SEQUENCIAL_PRODUTO,"),
        QStringLiteral("               VORNA_VEN.PARAMETROS P, VORNA_FIS.EMPRESA EMP"),
        QStringLiteral("         WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA AND EMP.CODIGO_EMPRESA = :CODIGO_EMPRESA) X"),
        QStringLiteral(" ORDER BY X.DESCRICAO_PRODUTO"),
    };
}

TEST_F(PriceReportData, StockFiguresFollowTheCompanysStockMode)
{
    struct Case {
        int company;
        int warehouse;
        bool expectStock;
    };
    const Case cases[] = {
        {1, 0, true}, {1, 2, true},    // balance of movements
        {2, 0, true}, {3, 21, true},   // open lots
        {4, 0, false},                 // no commercial stock
    };
    auto q = query(reportSql());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.company) + "/" + std::to_string(c.warehouse));
        q->Close();
        q->ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(c.company);
        q->ParamByName(QStringLiteral("CODIGO_ALMOXARIFADO")).setAsFloat(c.warehouse);
        q->ParamByName(QStringLiteral("TABELA1")).setAsString(QStringLiteral("1"));
        q->Open();
        int rows = 0;
        int withStock = 0;
        int branded = 0;
        for (; !q->Eof(); q->Next()) {
            ++rows;
            if (q->FieldByName(QStringLiteral("ESTOQUE_PESO")).AsFloat() > 0)
                ++withStock;
            if (!q->FieldByName(QStringLiteral("DESCRICAO_MARCA")).IsNull())
                ++branded;
        }
        EXPECT_GT(rows, 150);
        EXPECT_GT(branded, rows / 2);
        EXPECT_LT(branded, rows);
        if (c.expectStock)
            EXPECT_GT(withStock, rows / 5);
        else
            EXPECT_EQ(withStock, 0);
    }
}

} // namespace
