// The price tables report's data over the demo schema: the report's own
// statement (price tables, brand, sales parameters and the stock by the
// company's mode) gives stock figures for every mode the seed covers.

#include "reports/price_tables/ven119.h"
#include "tests/host_database/demo_fixture.h"

using namespace demo_test;

namespace {

class PriceReportData : public DemoDriversTest {
protected:
    void SetUp() override { open(); }
};
INSTANTIATE_DEMO_DRIVERS(PriceReportData);

TEST_P(PriceReportData, StockFiguresFollowTheCompanysStockMode)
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
    auto q = query(vorna::Ven119Statement());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.company) + "/" + std::to_string(c.warehouse));
        q->Close();
        q->ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(c.company);
        q->ParamByName(QStringLiteral("CODIGO_ALMOXARIFADO")).setAsFloat(c.warehouse);
        q->ParamByName(QStringLiteral("TABELA1")).setAsString(QStringLiteral("1"));
        for (int n = 2; n <= 7; ++n)
            q->ParamByName(QStringLiteral("TABELA%1").arg(n)).setAsString(QString());
        q->Open();
        int rows = 0;
        int withStock = 0;
        int branded = 0;
        for (; !q->Eof(); q->Next()) {
            ++rows;
            const double weight = q->FieldByName(QStringLiteral("ESTOQUE_PESO")).AsFloat();
            const double volume = q->FieldByName(QStringLiteral("ESTOQUE_VOLUME")).AsFloat();
            if (weight > 0) {
                ++withStock;
                EXPECT_GT(volume, 0) << q->FieldByName(QStringLiteral("CODIGO_PRODUTO")).AsString().toStdString();
            }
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
