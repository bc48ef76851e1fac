/*
 * Tests for the Tenio invoice mirror layout. They check the page against a golden file, check that
 * the grid Tenio sets on the shared printer (100 lines by 165 columns) stays there for a Quemora
 * job printed next, and check that no field falls outside that grid. They also check where the
 * price list, ICMS summary and order data land lower down on the taller page.
 */
#include "tests/invoice_mirror/mirror_fixture.h"

#include "printing/invoice_mirror/mirror_layouts.h"

using namespace vorna;
using namespace vorna::test;

namespace {

using TenioLayout = MirrorTest;

TEST_F(TenioLayout, InvoiceFromOrdersMatchesItsGoldenPage)
{
    expectGolden(print(ImprimeEspelhoTenio, {1003}), QStringLiteral("tenio_1003.txt"));
}

// After a Tenio job the printer keeps its 100 × 165 grid, eight-lines-per-inch setting and S20cpp
// default font. The Quemora job that follows records the same grid and still places the invoice
// number at its own position (5, 148).
TEST_F(TenioLayout, GridStaysOnThePrinterAndAQuemoraJobThatFollowsUsesIt)
{
    print(ImprimeEspelhoTenio, {1002});
    EXPECT_EQ(printer().TamanhoQteLinhas(), 100);
    EXPECT_EQ(printer().TamanhoQteColunas(), 165);
    EXPECT_EQ(printer().TamanhoQteLPP(), TTamanhoQteLPP::Oito);
    EXPECT_EQ(printer().FonteTamanhoPadrao(), TFonteTamanho::S20cpp);

    const TTextDocument& quemora = printQuemora({1002});
    EXPECT_EQ(quemora.grid.lines, 100);
    EXPECT_EQ(quemora.grid.columns, 165);
    EXPECT_EQ(quemora.grid.lpp, TTamanhoQteLPP::Oito);
    EXPECT_EQ(quemora.grid.defaultSize, TFonteTamanho::S20cpp);
    EXPECT_EQ(textAt(quemora.pages.value(0), 5, 148), QStringLiteral("001002"));
}

TEST_F(TenioLayout, NoIssuerBlockAndEveryFieldInsideTheGrid)
{
    QList<QPair<int, int>> reported;
    // Every placement outside the grid is reported to this handler instead of being placed, so an
    // empty list means all fields fit.
    printer().setErrorHandler([&](const TTextPositionError& e) { reported << qMakePair(e.line, e.col); });
    const TTextPage page = print(ImprimeEspelhoTenio, {1003}).pages.value(0);
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_EQ(textAt(page, 1, 127), QStringLiteral("001003"));
    for (int line = 2; line <= 8; ++line)
        EXPECT_TRUE(lineTexts(page, line).isEmpty()) << line;
    // Items from line 31, the ICMS rate (the rightmost field) at 157.
    EXPECT_TRUE(textAt(page, 31, 11).has_value());
    EXPECT_TRUE(textAt(page, 31, 157).has_value());
    for (const TPlacedText& t : page.texts)
        EXPECT_LE(t.col, 157) << t.text.toStdString();
}

TEST_F(TenioLayout, PriceListSummaryAndOrderDataOnTheTallPage)
{
    const TTextPage page = print(ImprimeEspelhoTenio, {1003}).pages.value(0);
    EXPECT_EQ(textAt(page, 74, 10), QStringLiteral("Pauta Fiscal:"));
    for (int col : {10, 34, 58}) {
        EXPECT_EQ(textAt(page, 75, col), QStringLiteral("Produto   Valor Pauta")) << col;
        for (int line = 76; line <= 79; ++line)
            EXPECT_TRUE(textAt(page, line, col).has_value()) << line << "," << col;
    }
    EXPECT_EQ(textAt(page, 75, 85),
              QStringLiteral("Nat. Op. Base Calculo ICMS                     Valor do ICMS  Aliquota"));
    EXPECT_TRUE(textAt(page, 76, 86).has_value());
    EXPECT_TRUE(textAt(page, 80, 10).value_or(QString()).startsWith(QLatin1String("Pedido ")));
    EXPECT_TRUE(textAt(page, 81, 10).value_or(QString()).startsWith(QLatin1String("Romaneio ")));
    EXPECT_TRUE(textAt(page, 82, 30).value_or(QString()).startsWith(QLatin1String("Vencimento ")));
    EXPECT_TRUE(textAt(page, 83, 10).value_or(QString()).startsWith(QLatin1String("Representante ")));
    EXPECT_TRUE(textAt(page, 84, 10).value_or(QString()).startsWith(QLatin1String("Motorista: ")));
}

} // namespace
