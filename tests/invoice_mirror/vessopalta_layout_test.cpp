#include "tests/invoice_mirror/mirror_fixture.h"

#include "printing/invoice_mirror/mirror_layouts.h"

using namespace vorna;
using namespace vorna::test;

namespace {

using VessopaltaLayout = MirrorTest;

TEST_F(VessopaltaLayout, InvoicesMatchTheirGoldenPages)
{
    // 1003: origin A with freight, fiscal price list, ICMS summary and order
    // data. 1008: a remark row and a body text of two lines.
    expectGolden(print(ImprimeEspelhoVessopalta, {1003}), QStringLiteral("vessopalta_1003.txt"));
    expectGolden(print(ImprimeEspelhoVessopalta, {1008}), QStringLiteral("vessopalta_1008.txt"));
}

TEST_F(VessopaltaLayout, RowWithoutProductPrintsAsAProductLineWithAnEmptyCode)
{
    // 1008 has eight body rows, one of them a remark without product.
    const TTextPage page = print(ImprimeEspelhoVessopalta, {1008}).pages.value(0);
    int withoutCode = 0;
    for (int line = 21; line < 21 + 8; ++line) {
        const auto code = textAt(page, line, 5);
        ASSERT_TRUE(code.has_value()) << line;
        EXPECT_TRUE(textAt(page, line, 113).has_value()) << line;
        EXPECT_TRUE(textAt(page, line, 97).has_value()) << line;
        if (code->trimmed().isEmpty())
            ++withoutCode;
    }
    EXPECT_EQ(withoutCode, 1);
    // Nothing of the note-row form (text at column 9) in the item lines.
    for (int line = 21; line < 21 + 8; ++line)
        EXPECT_FALSE(textAt(page, line, 9).has_value()) << line;
}

TEST_F(VessopaltaLayout, WeightAtColumn97WhateverTheBillingUnit)
{
    exec(QStringLiteral("UPDATE VORNA_VEN.ITEM_SAIDA_PRODUTO SET CODIGO_UNIDADE_MEDIDA_FATURAM = 'CX',"
                        " PESO_LIQUIDO = 40, QUANTIDADE = 4 WHERE SEQUENCIAL_NOTA_SAIDA = 2 AND ORDEM = 1"));
    const TTextPage page = print(ImprimeEspelhoVessopalta, {1002}).pages.value(0);
    EXPECT_EQ(textAt(page, 21, 97), QStringLiteral("  40,00"));
    EXPECT_EQ(textAt(page, 21, 60), QStringLiteral("    004"));
}

TEST_F(VessopaltaLayout, FreightShowsOnlyInTheTotals)
{
    // Company 2 prints freight; 5004 has a freight of 300.
    setCompany(2);
    const TTextPage quemora = printQuemora({5004}).pages.value(0);
    auto hasSentence = [](const TTextPage& page) {
        for (const TPlacedText& t : page.texts)
            if (t.text.startsWith(QLatin1String("VENDA SOB. CLAUSULA CIF")))
                return true;
        return false;
    };
    ASSERT_TRUE(hasSentence(quemora));
    const TTextPage page = print(ImprimeEspelhoVessopalta, {5004}).pages.value(0);
    EXPECT_FALSE(hasSentence(page));
    EXPECT_EQ(textAt(page, 45, 26), QStringLiteral("300,00"));
}

TEST_F(VessopaltaLayout, BodyTextSegmentsAtColumn22AndObservationsAtColumn9)
{
    TQuery body;
    body.setDatabaseName(QStringLiteral("Data_Base"));
    body.SQL().Add(QStringLiteral("UPDATE VORNA_VEN.NOTA_SAIDA SET OBSERVACOES_CORPO = :texto WHERE SEQUENCIAL_NOTA_SAIDA = 2"));
    body.ParamByName(QStringLiteral("texto")).setAsString(QStringLiteral("PRIMEIRA LINHA\r\nSEGUNDA LINHA"));
    body.ExecSQL();
    exec(QStringLiteral("INSERT INTO VORNA_FIS.OBSERVACAO_NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIA, OBSERVACAO)"
                        " VALUES (2, 99, 'OBSERVACAO FISCAL')"));
    const TTextPage page = print(ImprimeEspelhoVessopalta, {1002}).pages.value(0);
    int first = 0;
    for (const TPlacedText& t : page.texts)
        if (t.col == 22 && t.text == QLatin1String("PRIMEIRA LINHA"))
            first = t.line;
    ASSERT_GT(first, 21);
    EXPECT_EQ(textAt(page, first + 1, 22), QStringLiteral("SEGUNDA LINHA"));
    // The fiscal observations (the load's line, the invoice's, ours last)
    // follow on the next lines at column 9, one per line.
    EXPECT_TRUE(textAt(page, first + 2, 9).value_or(QString()).startsWith(QLatin1String("ROMANEIO ")));
    int ours = 0;
    for (int line = first + 2; line <= 42 && ours == 0; ++line) {
        const auto text = textAt(page, line, 9);
        ASSERT_TRUE(text.has_value()) << line;
        if (*text == QLatin1String("OBSERVACAO FISCAL"))
            ours = line;
    }
    EXPECT_GT(ours, first + 2);
}

} // namespace
