// The demo invoices that reach the layouts' less common branches, each
// printed in a layout that shows the branch.

#include "tests/invoice_mirror/mirror_fixture.h"

#include "platform/textprint/text_dump.h"
#include "printing/invoice_mirror/mirror_layouts.h"

#include <QTemporaryDir>

using namespace vorna;
using namespace vorna::test;

namespace {

// No legal name for the solmera layout anywhere: none of these invoices
// needs it.
class DemoBranches : public MirrorTest {
protected:
    // Points VORNA_CONFIG at a file inside a fresh temporary directory that the fixture never
    // writes. It also clears the solmera legal name, so the layouts run without either setting.
    void SetUp() override
    {
        MirrorTest::SetUp();
        qputenv("VORNA_CONFIG", configDir.filePath(QStringLiteral("none.ini")).toUtf8());
        qunsetenv("VORNA_SOLMERA_LEGAL_NAME");
    }
    void TearDown() override
    {
        // Unset before the base teardown so that the setting does not leak into later tests.
        qunsetenv("VORNA_CONFIG");
        MirrorTest::TearDown();
    }

    // Returns the first column of the first row as text, or an empty string when the query yields
    // no rows.
    QString scalar(const QString& sql)
    {
        TQuery q;
        q.setDatabaseName(QStringLiteral("Data_Base"));
        q.SQL().Add(sql);
        q.Open();
        return q.Eof() ? QString() : q.Fields(0).AsString();
    }
    // Works like scalar but returns a number, with 0 when no rows come back.
    double number(const QString& sql)
    {
        TQuery q;
        q.setDatabaseName(QStringLiteral("Data_Base"));
        q.SQL().Add(sql);
        q.Open();
        return q.Eof() ? 0 : q.Fields(0).AsFloat();
    }

    // Lines from `first` to `last` that hold a text at `col`.
    static QList<int> linesAt(const TTextPage& page, int col, int first, int last)
    {
        // Both bounds are inclusive.
        QList<int> lines;
        for (int line = first; line <= last; ++line)
            if (textAt(page, line, col))
                lines << line;
        return lines;
    }

    static bool anyTextContains(const TTextPage& page, const QString& part)
    {
        for (const TPlacedText& t : page.texts)
            if (t.text.contains(part))
                return true;
        return false;
    }

    // Kept as a member so that the directory, and the path in VORNA_CONFIG, lasts for the whole
    // test. QTemporaryDir removes the directory on destruction.
    QTemporaryDir configDir;
};

TEST_F(DemoBranches, FreightOfAFobInvoiceShowsAsZeroInTheTotals)
{
    // Company 1 does not print freight: only a CIF freight row shows the
    // header's freight. 1013 is FOB with a freight of 310,00, 1007 CIF 120,00.
    struct Case {
        int invoice;
        const char* totalsFreight;
        const char* sentence;
    };
    const Case cases[] = {
        {1013, "0,00", "FRETE R$ 310,00"},
        {1007, "120,00", "FRETE R$ 120,00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.invoice);
        const TTextPage page = printQuemora({c.invoice}).pages.value(0);
        // Position 45,26 holds the freight in the totals. It reads 0,00 for the FOB invoice,
        // although its freight sentence still names 310,00.
        EXPECT_EQ(textAt(page, 45, 26), QLatin1String(c.totalsFreight));
        EXPECT_TRUE(anyTextContains(page, QLatin1String(c.sentence)));
    }
}

TEST_F(DemoBranches, ZeroVolumesLeaveTheirFieldEmpty)
{
    const TTextPage page = printQuemora({1013}).pages.value(0);
    // The header really stores zero volumes, so the empty field at 52,20 is the branch under test,
    // while the species at 52,34 still prints.
    EXPECT_EQ(number(QStringLiteral("SELECT QUANTIDADE_VOLUMES FROM VORNA_VEN.NOTA_SAIDA WHERE NOTA_SAIDA = 1013")),
              0);
    EXPECT_FALSE(textAt(page, 52, 20).has_value());
    EXPECT_EQ(textAt(page, 52, 34), QStringLiteral("CAIXAS"));
}

TEST_F(DemoBranches, CustomerWithoutStateGetsNoSummaryOrPriceListButOrderData)
{
    const TTextPage page = printQuemora({1014}).pages.value(0);
    // Passes whether the position is missing or holds an empty text.
    EXPECT_EQ(textAt(page, 17, 98).value_or(QString()), QString());
    for (const TPlacedText& t : page.texts)
        EXPECT_FALSE(t.line >= 53 && t.line <= 58) << t.line << "," << t.col << " " << t.text.toStdString();
    EXPECT_TRUE(textAt(page, 59, 10).value_or(QString()).startsWith(QLatin1String("Pedido ")));
}

TEST_F(DemoBranches, NoteRowWithACarriageReturnPrintsOnTwoLines)
{
    // 1014: three items (lines 21 to 23), then the note row.
    const TTextPage page = printQuemora({1014}).pages.value(0);
    // The note's carriage return splits it into two texts on consecutive lines at the same column.
    EXPECT_EQ(textAt(page, 24, 9), QStringLiteral("SEGUEM 4 PALETES PBR RETORNAVEIS."));
    EXPECT_EQ(textAt(page, 25, 9), QStringLiteral("DEVOLVER OS PALETES NA PROXIMA ENTREGA."));
}

TEST_F(DemoBranches, SeveralIcmsRatesGiveOneSummaryRowEach)
{
    const TTextPage page = printQuemora({1015}).pages.value(0);
    EXPECT_TRUE(textAt(page, 54, 85).has_value());
    EXPECT_EQ(linesAt(page, 150, 55, 58), QList<int>({55, 56, 57}));
    // Rates print with two decimals, and the zero rate also carries its label at column 108.
    EXPECT_EQ(textAt(page, 55, 150), QStringLiteral("0,00"));
    EXPECT_EQ(textAt(page, 55, 108), QStringLiteral("ISENTA / NÃO TRIBUTADA"));
    EXPECT_EQ(textAt(page, 56, 150), QStringLiteral("7,00"));
    EXPECT_EQ(textAt(page, 57, 150), QStringLiteral("17,00"));
}

TEST_F(DemoBranches, KeyedInInvoiceLeavesItsNoteRowsOut)
{
    // 1016 (origin M) has three products, a returned-crates row and a
    // remark row. Billed from orders the same rows would show the remark.
    struct Case {
        const char* origin;
        QList<int> productLines;
        bool remark;
    };
    const Case cases[] = {
        {"M", {21, 22, 23}, false},
        {"A", {21, 22, 23}, true},
    };
    // The invoice has five item rows: three products and the two note rows.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM VORNA_VEN.ITEM_SAIDA_PRODUTO I JOIN VORNA_VEN.NOTA_SAIDA N "
                                    "ON N.SEQUENCIAL_NOTA_SAIDA = I.SEQUENCIAL_NOTA_SAIDA WHERE N.NOTA_SAIDA = 1016")),
              5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.origin);
        // Changes the origin in the database before each print, so each case reads the invoice as
        // keyed in (M) or billed from orders (A). The cases run in this order.
        exec(QStringLiteral("UPDATE VORNA_VEN.NOTA_SAIDA SET ORIGEM = '%1' WHERE NOTA_SAIDA = 1016")
                 .arg(QLatin1String(c.origin)));
        const TTextPage page = printQuemora({1016}).pages.value(0);
        EXPECT_EQ(linesAt(page, 5, 21, 42), c.productLines);
        EXPECT_EQ(anyTextContains(page, QStringLiteral("MERCADORIA ACONDICIONADA")), c.remark);
    }
}

TEST_F(DemoBranches, LongFiscalObservationPrintsItsThirdPiece)
{
    const QString observation = scalar(QStringLiteral(
        "SELECT O.OBSERVACAO FROM VORNA_FIS.OBSERVACAO_NOTA_SAIDA O JOIN VORNA_VEN.NOTA_SAIDA N "
        "ON N.SEQUENCIAL_NOTA_SAIDA = O.SEQUENCIAL_NOTA_SAIDA WHERE N.NOTA_SAIDA = 7009 AND LENGTH(O.OBSERVACAO) > 300"));
    // Over 300 characters, so both layouts need a third piece.
    ASSERT_GT(observation.size(), 300);
    setCompany(3);
    // Solmera cuts observations at 139, 159 and 152 characters; ten items
    // and no discount put them from line 38 on: the load's line, the tax
    // estimate, then this one.
    const TTextPage solmera = print(ImprimeEspelhoSolmera, {7009}).pages.value(0);
    // The pieces follow each other: 0 to 139, then 159 characters from 139, then 152 characters
    // from 298 (139 + 159). Each goes on its own line at column 9.
    EXPECT_EQ(textAt(solmera, 40, 9), observation.mid(0, 139));
    EXPECT_EQ(textAt(solmera, 41, 9), observation.mid(139, 159));
    EXPECT_EQ(textAt(solmera, 42, 9), observation.mid(298, 152));
    // Quemora cuts them at 140 characters.
    const TTextPage quemora = printQuemora({7009}).pages.value(0);
    bool third = false;
    // Quemora's third piece starts at 280 (2 × 140). Its line is not fixed, so every text at
    // column 9 is searched.
    for (const TPlacedText& t : quemora.texts)
        third = third || (t.col == 9 && t.text == observation.mid(280, 140));
    EXPECT_TRUE(third);
}

TEST_F(DemoBranches, TenItemsWithoutDiscountPutTheObservationsRightBelowThem)
{
    setCompany(3);
    const TTextPage page = print(ImprimeEspelhoSolmera, {7009}).pages.value(0);
    EXPECT_EQ(linesAt(page, 5, 28, 44), QList<int>({28, 29, 30, 31, 32, 33, 34, 35, 36, 37}));
    for (const TPlacedText& t : page.texts)
        EXPECT_NE(t.col, 121) << t.line << " " << t.text.toStdString();
    EXPECT_TRUE(textAt(page, 38, 9).value_or(QString()).startsWith(QLatin1String("ROMANEIO 6 ")));
}

TEST_F(DemoBranches, ItemsWithoutWeightLeaveTheHeadersNetWeight)
{
    setCompany(3);
    const double header =
        number(QStringLiteral("SELECT PESO_LIQUIDO FROM VORNA_VEN.NOTA_SAIDA WHERE NOTA_SAIDA = 7010"));
    ASSERT_GT(header, 0);
    const TTextPage page = print(ImprimeEspelhoSolmera, {7010}).pages.value(0);
    // The item row prints a zero net weight.
    EXPECT_EQ(textAt(page, 28, 70).value_or(QString()).trimmed(), QStringLiteral("0,000"));
    // The header's value is printed with three decimals and a comma; for example, 12.5 becomes
    // "12,500".
    EXPECT_EQ(textAt(page, 54, 148), QString::number(header, 'f', 3).replace(u'.', u','));
}

TEST_F(DemoBranches, NoTaxBlockForABaseBelowZeroOrAboveZeroWithoutFreightPrinting)
{
    // 6001: company 6, base below zero; 8001: company 7, base 40 % without
    // freight printing, CIF freight 260,00. Both billed from orders.
    struct Case {
        int company;
        int invoice;
        double base;
        double printsFreight;
    };
    // Company 6 has a base of -1 and prints freight; company 7 has a base of 40 and does not print
    // freight.
    const Case cases[] = {{6, 6001, -1, 1}, {7, 8001, 40, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.invoice);
        const QString parameters = QStringLiteral(" FROM VORNA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = %1").arg(c.company);
        // Both parameters are read from the database first, so each case is known to reach the
        // intended branch.
        EXPECT_EQ(number(QStringLiteral("SELECT PERCENTUAL_BASE") + parameters), c.base);
        EXPECT_EQ(number(QStringLiteral("SELECT IMPRIME_FRETE_NOTA") + parameters), c.printsFreight);
        setCompany(c.company);
        const TTextPage solmera = print(ImprimeEspelhoSolmera, {c.invoice}).pages.value(0);
        EXPECT_TRUE(textAt(solmera, 54, 20).has_value()); // the page is there
        for (int line = 56; line <= 61; ++line)
            EXPECT_TRUE(lineTexts(solmera, line).isEmpty()) << line;
        EXPECT_TRUE(textAt(solmera, 62, 10).has_value());
        // The quemora family prints the ICMS summary for a base of 0 only.
        const TTextPage quemora = printQuemora({c.invoice}).pages.value(0);
        EXPECT_FALSE(textAt(quemora, 54, 85).has_value());
        EXPECT_TRUE(textAt(quemora, 59, 10).has_value());
    }
}

TEST_F(DemoBranches, CarrierWithoutStateRegistrationAndAWideRemarkInDarnwick)
{
    setCompany(2);
    form().NumeroFormulario = 1;
    const TTextDocument& doc = print(ImprimeEspelhoDarnwick, {5012});
    ASSERT_EQ(doc.pageCount(), 1);
    const TTextPage& page = doc.pages[0];
    EXPECT_EQ(textAt(page, 67, 2), QStringLiteral("Ivo Becker Transportes"));
    EXPECT_EQ(textAt(page, 67, 135), QStringLiteral("047.318.529-06"));
    EXPECT_TRUE(textAt(page, 69, 2).has_value());
    EXPECT_FALSE(textAt(page, 69, 135).has_value());

    // Six products (lines 32 to 37), then the remark of 166 characters at
    // column 2: it runs to column 167, inside the 175 columns of the form.
    const QString remark = scalar(QStringLiteral(
        "SELECT I.OBSERVACAO_CORPO FROM VORNA_VEN.ITEM_SAIDA_PRODUTO I JOIN VORNA_VEN.NOTA_SAIDA N "
        "ON N.SEQUENCIAL_NOTA_SAIDA = I.SEQUENCIAL_NOTA_SAIDA WHERE N.NOTA_SAIDA = 5012 AND I.TIPO = 2"));
    ASSERT_EQ(remark.size(), 166);
    EXPECT_EQ(textAt(page, 38, 2), remark);
    const QString printed = dumpPage(doc, 0).value(37);
    EXPECT_EQ(printed.size(), 167);
    EXPECT_EQ(printed.mid(1), remark);
}

} // namespace
