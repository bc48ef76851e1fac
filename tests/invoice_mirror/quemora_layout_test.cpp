#include "tests/invoice_mirror/mirror_fixture.h"

using namespace vorna;
using namespace vorna::test;

namespace {

using QuemoraLayout = MirrorTest;

TEST_F(QuemoraLayout, InvoiceFromOrdersMatchesItsGoldenPage)
{
    // Origin A: discounts-free sale with freight, 13 items under the fiscal
    // price list, ICMS summary and order data.
    expectGolden(printQuemora({1003}), QStringLiteral("quemora_1003.txt"));
}

TEST_F(QuemoraLayout, KeyedInInvoiceMatchesItsGoldenPage)
{
    expectGolden(printQuemora({1006}), QStringLiteral("quemora_1006.txt"));
}

TEST_F(QuemoraLayout, KeyedInInvoicePrintsNoSummaryPriceListOrOrderData)
{
    const TTextDocument& doc = printQuemora({1006});
    ASSERT_EQ(doc.pageCount(), 1);
    for (const TPlacedText& t : doc.pages[0].texts)
        EXPECT_LE(t.line, 52) << t.line << "," << t.col << " " << t.text.toStdString();
}

TEST_F(QuemoraLayout, SuframaNoteRowPrintsTextAndDiscountOnOneLine)
{
    // The row changed here is the note row that printing 1004 then renders; without it the test
    // finds no Suframa text.
    exec(QStringLiteral("UPDATE VORNA_VEN.ITEM_SAIDA_PRODUTO SET DESCONTO_SUFRAMA = 150,"
                        " OBSERVACAO_CORPO = 'DESCONTO SUFRAMA 7%' WHERE SEQUENCIAL_NOTA_SAIDA = 4 AND TIPO = 1"));
    const TTextPage page = printQuemora({1004}).pages.value(0);
    int line = 0;
    for (const TPlacedText& t : page.texts)
        if (t.col == 9 && t.text == QLatin1String("DESCONTO SUFRAMA 7%"))
            line = t.line;
    // line stays 0 when the text never printed, so this assertion also catches a missing row, not
    // only a row above the body.
    ASSERT_GE(line, 21);
    // The discount of 150 is printed right-aligned in ten characters with a comma decimal
    // separator.
    EXPECT_EQ(textAt(page, line, 140), QStringLiteral("    150,00"));
    // No product columns on that line.
    EXPECT_EQ(lineTexts(page, line).keys(), QList<int>({9, 140}));
}

TEST_F(QuemoraLayout, NoteRowWithoutTextPrintsNothingButTakesItsLine)
{
    // 5001 (company 2) has a returned-crates row without text.
    setCompany(2);
    const TTextPage page = printQuemora({5001}).pages.value(0);
    QList<int> bodyLines;
    for (const TPlacedText& t : page.texts)
        if (t.line >= 21 && t.line <= 42 && (t.col == 5 || t.col == 9))
            bodyLines << t.line;
    ASSERT_FALSE(bodyLines.isEmpty());
    // The rows are in line order with exactly one gap: the row without text.
    int gaps = 0;
    for (int i = 1; i < bodyLines.size(); ++i)
        gaps += bodyLines[i] - bodyLines[i - 1] - 1;
    EXPECT_GE(gaps, 1);
}

TEST_F(QuemoraLayout, ThirteenItemsAboveThePriceListPrintTwelveInThreeColumns)
{
    // Twelve price-list entries fill three columns (10, 34, 58) of four rows (55 to 58); each code
    // is 7 wide, and its price starts 9 columns to the right and is 12 wide.
    const TTextPage page = printQuemora({1003}).pages.value(0);
    EXPECT_EQ(textAt(page, 53, 10), QStringLiteral("Pauta Fiscal:"));
    for (int col : {10, 34, 58})
        EXPECT_EQ(textAt(page, 54, col), QStringLiteral("Produto   Valor Pauta")) << col;
    QStringList codes;
    for (int col : {10, 34, 58}) {
        for (int line = 55; line <= 58; ++line) {
            const auto code = textAt(page, line, col);
            const auto price = textAt(page, line, col + 9);
            ASSERT_TRUE(code && price) << line << "," << col;
            EXPECT_EQ(code->size(), 7);
            EXPECT_EQ(price->size(), 12);
            codes << code->trimmed();
        }
    }
    // A fourth column would start at 82 (58 + 24), so its absence shows the thirteenth product is
    // dropped rather than wrapped.
    EXPECT_FALSE(textAt(page, 55, 82).has_value());

    // The thirteenth product is counted but left out; the twelve are the
    // first twelve product lines in item order.
    QStringList items;
    // Product codes at column 5 are collected in line order, which is the item order the price
    // list must follow.
    for (int line = 21; line <= 42; ++line)
        if (auto c = textAt(page, line, 5))
            items << c->trimmed();
    ASSERT_EQ(items.size(), 13);
    EXPECT_EQ(codes, items.mid(0, 12));
}

TEST_F(QuemoraLayout, WeightBilledItemShowsItsWeightAtColumn97)
{
    // Bill the first product of 1002 by weight and the second by unit.
    exec(QStringLiteral("UPDATE VORNA_VEN.ITEM_SAIDA_PRODUTO SET CODIGO_UNIDADE_MEDIDA_FATURAM = NULL,"
                        " PESO_LIQUIDO = 12.5, QUANTIDADE = 3 WHERE SEQUENCIAL_NOTA_SAIDA = 2 AND ORDEM = 1"));
    // With a NULL billing unit the item is billed by weight, so 12,50 goes to column 97 and the
    // quantity 003 to column 60; the unit-billed item shows its quantity 004 at 97 instead.
    exec(QStringLiteral("UPDATE VORNA_VEN.ITEM_SAIDA_PRODUTO SET CODIGO_UNIDADE_MEDIDA_FATURAM = 'CX',"
                        " PESO_LIQUIDO = 40, QUANTIDADE = 4 WHERE SEQUENCIAL_NOTA_SAIDA = 2 AND ORDEM = 2"));
    const TTextPage page = printQuemora({1002}).pages.value(0);
    EXPECT_EQ(textAt(page, 21, 97), QStringLiteral("  12,50"));
    EXPECT_EQ(textAt(page, 21, 60), QStringLiteral("    003"));
    EXPECT_EQ(textAt(page, 22, 97), QStringLiteral("    004"));
}

TEST_F(QuemoraLayout, ZeroVolumesLeaveTheirFieldEmpty)
{
    // With zero volumes the field at column 20 stays empty while the neighbouring field at 34
    // still prints.
    exec(QStringLiteral("UPDATE VORNA_VEN.NOTA_SAIDA SET QUANTIDADE_VOLUMES = 0 WHERE SEQUENCIAL_NOTA_SAIDA = 2"));
    const TTextPage page = printQuemora({1002}).pages.value(0);
    EXPECT_FALSE(textAt(page, 52, 20).has_value());
    EXPECT_TRUE(textAt(page, 52, 34).has_value());
}

TEST_F(QuemoraLayout, DiscountsFollowTheItemsWithTheirAmounts)
{
    const TTextPage page = printQuemora({1002}).pages.value(0);
    // QMap keeps keys ordered, so first() is the discount on the upper line and last() the one
    // directly below it.
    QMap<int, QString> discounts;
    for (const TPlacedText& t : page.texts)
        if (t.col == 9 && t.text.startsWith(QLatin1String("DESCONTO (")))
            discounts.insert(t.line, t.text);
    ASSERT_EQ(discounts.size(), 2);
    EXPECT_EQ(discounts.first(), QStringLiteral("DESCONTO (3,00%) :"));
    EXPECT_EQ(discounts.last(), QStringLiteral("DESCONTO (1,50%) :"));
    EXPECT_EQ(discounts.lastKey(), discounts.firstKey() + 1);
    // The amount for the first discount is printed on the same line at column 135.
    EXPECT_TRUE(textAt(page, discounts.firstKey(), 135).has_value());
}

} // namespace
