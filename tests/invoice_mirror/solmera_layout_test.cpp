#include "tests/invoice_mirror/mirror_fixture.h"

#include "platform/core/exception.h"
#include "printing/invoice_mirror/mirror_layouts.h"

#include <QTemporaryDir>

using namespace vorna;
using namespace vorna::test;

namespace {

// Also printed after "RESPONSAVEL PELO ICMS - " in the freight-service block, which the freight
// test checks.
const char* const kLegalName = "SOLMERA ALIMENTOS S.A. (NOME DE TESTE)";

// Company 3 (line of business SOAP, prints IPI, base 0) unless a test says
// otherwise; the legal name comes from the environment, and no configuration
// file is read.
class SolmeraLayout : public MirrorTest {
protected:
    // The base setup runs first, so the company and environment set here override its defaults.
    void SetUp() override
    {
        MirrorTest::SetUp();
        setCompany(3);
        // none.ini sits in the temporary directory and is never written, so no configuration file
        // is read.
        qputenv("VORNA_CONFIG", configDir.filePath(QStringLiteral("none.ini")).toUtf8());
        qputenv("VORNA_SOLMERA_LEGAL_NAME", kLegalName);
    }
    void TearDown() override
    {
        // Cleared before the base teardown so a later test does not inherit the variables.
        qunsetenv("VORNA_SOLMERA_LEGAL_NAME");
        qunsetenv("VORNA_CONFIG");
        MirrorTest::TearDown();
    }

    // Prints the given invoices with the Solmera entry point and returns the resulting text
    // document.
    const TTextDocument& printSolmera(const QList<int>& numbers) { return print(ImprimeEspelhoSolmera, numbers); }

    // The first line at or below `from` with a text at column 9.
    static int firstAtColumn9(const TTextPage& page, int from)
    {
        // 0 doubles as "not found", so a case expecting no observations would compare against 0.
        int first = 0;
        for (const TPlacedText& t : page.texts)
            if (t.col == 9 && t.line >= from && (first == 0 || t.line < first))
                first = t.line;
        return first;
    }

    // Removed with its contents when the fixture is destroyed.
    QTemporaryDir configDir;
};

TEST_F(SolmeraLayout, InvoicesMatchTheirGoldenPages)
{
    // 7001: SOAP company, IPI columns, five items with a discount, header
    // observations, order lines and the notice.
    expectGolden(printSolmera({7001}), QStringLiteral("solmera_7001.txt"));
    // 7006 and 7007: eleven and fourteen items with a discount, the subtotal
    // block and the observations below the items.
    expectGolden(printSolmera({7006}), QStringLiteral("solmera_7006.txt"));
    expectGolden(printSolmera({7007}), QStringLiteral("solmera_7007.txt"));
    // 9002: company 4, fiscal stamp, freight-service block between states.
    setCompany(4);
    expectGolden(printSolmera({9002}), QStringLiteral("solmera_9002.txt"));
}

TEST_F(SolmeraLayout, SubtotalAndObservationsArePlacedByTheItemCount)
{
    struct Case {
        int invoice;
        int items;
        bool discount;
        int subtotalLine; // 0: no subtotal block
        int observationLine;
    };
    const Case cases[] = {
        {7001, 5, true, 35, 39},  {7006, 11, true, 39, 43}, {7007, 14, true, 42, 46},
        {7008, 10, true, 38, 42}, {7008, 10, false, 0, 38}, {7001, 5, false, 0, 39},
        {7006, 11, false, 0, 40}, {7007, 14, false, 0, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.invoice << (c.discount ? " with" : " without") << " discount");
        // The update persists, so for each invoice the case with the discount must come before the
        // case without it.
        if (!c.discount)
            exec(QStringLiteral("UPDATE VORNA_VEN.NOTA_SAIDA SET DESCONTO_PROMOCIONAL = 0 WHERE NOTA_SAIDA = %1")
                     .arg(c.invoice));
        const TTextPage page = printSolmera({c.invoice}).pages.value(0);
        EXPECT_TRUE(textAt(page, 28 + c.items - 1, 5).has_value());
        EXPECT_FALSE(textAt(page, 28 + c.items, 5).has_value());
        // The block is four rows: SUBTOTAL, the DESCONTO line, a dotted rule at 147 and VALOR
        // TOTAL with a ten-wide amount at 147.
        if (c.subtotalLine) {
            EXPECT_EQ(textAt(page, c.subtotalLine, 121), QStringLiteral("SUBTOTAL.........: "));
            EXPECT_TRUE(textAt(page, c.subtotalLine + 1, 121).value_or(QString()).startsWith(QLatin1String("DESCONTO (")));
            EXPECT_EQ(textAt(page, c.subtotalLine + 2, 147), QStringLiteral("................. "));
            EXPECT_EQ(textAt(page, c.subtotalLine + 3, 121), QStringLiteral("VALOR TOTAL......: "));
            EXPECT_EQ(textAt(page, c.subtotalLine + 3, 147)->size(), 10);
        } else {
            // Without a discount, nothing at all is placed at column 121.
            for (const TPlacedText& t : page.texts)
                EXPECT_NE(t.col, 121) << t.line << " " << t.text.toStdString();
        }
        EXPECT_EQ(firstAtColumn9(page, 25), c.observationLine);
    }
}

TEST_F(SolmeraLayout, ItemQueryRebuiltOnlyForBillingMethodsCAndF)
{
    // The host's item query as it stands lists the first two rows only.
    QStringList twoRows = demo::invoiceQuery(QStringLiteral("ITEM_NOTA_METODOC"));
    // indexOf returns -1 when the clause is absent; requiring more than 0 also keeps the insertion
    // from landing at the top.
    const int orderBy = twoRows.indexOf(QStringLiteral(" ORDER BY I.ORDEM"));
    ASSERT_GT(orderBy, 0);
    // Restricting the host query to ORDEM <= 2 lets the test tell whether the layout kept this
    // query (2 items) or replaced it (all 5 items of 7001).
    twoRows.insert(orderBy, QStringLiteral("   AND I.ORDEM <= 2"));
    struct Case {
        const char* metodo;
        int items;
    };
    for (const Case& c : {Case{"METODO_X", 2}, Case{"", 2}, Case{"METODO_C", 5}, Case{"METODO_F", 5}}) {
        SCOPED_TRACE(c.metodo);
        exec(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET CALCULO_FATURAMENTO = '%1'").arg(QLatin1String(c.metodo)));
        // The query is closed before its SQL is replaced, so the next print reopens it with the
        // new text.
        form().Q_Item_Nota->Close();
        form().Q_Item_Nota->SQL().setLines(twoRows);
        const TTextPage page = printSolmera({7001}).pages.value(0);
        int items = 0;
        for (int line = 28; line < 35; ++line)
            items += textAt(page, line, 5).has_value() ? 1 : 0;
        EXPECT_EQ(items, c.items);
        // For METODO_C and METODO_F the item query ends up with the lines of Q_Item_Nota_MetodoC;
        // any other value, including an empty one, leaves the two-row query in place.
        const QStringList expected = c.items == 2 ? twoRows : form().Q_Item_Nota_MetodoC->SQL().lines();
        EXPECT_EQ(form().Q_Item_Nota->SQL().lines(), expected);
    }
}

TEST_F(SolmeraLayout, IpiColumnSetMovesPricesAndTotals)
{
    const TTextPage ipi = printSolmera({7001}).pages.value(0);
    EXPECT_TRUE(textAt(ipi, 28, 103).has_value());
    EXPECT_TRUE(textAt(ipi, 28, 148).has_value());
    EXPECT_EQ(textAt(ipi, 28, 154).value_or(QString()).size(), 8);
    EXPECT_FALSE(textAt(ipi, 28, 121).has_value());
    EXPECT_TRUE(textAt(ipi, 45, 116).has_value());
    EXPECT_TRUE(textAt(ipi, 47, 116).has_value());
    EXPECT_FALSE(textAt(ipi, 45, 120).has_value());
    EXPECT_EQ(textAt(ipi, 26, 65), QStringLiteral("NCM"));

    // Switching IPI off for company 3 brings back the plain column set, with prices at 121 and
    // 159.
    exec(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET IMPRIME_IPI_NOTA = 0 WHERE CODIGO_EMPRESA = 3"));
    const TTextPage plain = printSolmera({7001}).pages.value(0);
    EXPECT_TRUE(textAt(plain, 28, 121).has_value());
    EXPECT_TRUE(textAt(plain, 28, 159).has_value());
    EXPECT_FALSE(textAt(plain, 28, 148).has_value());
    EXPECT_FALSE(textAt(plain, 28, 154).has_value());
    EXPECT_TRUE(textAt(plain, 45, 120).has_value());
    EXPECT_TRUE(textAt(plain, 47, 120).has_value());
    EXPECT_FALSE(textAt(plain, 45, 116).has_value());
}

TEST_F(SolmeraLayout, ClosingLinesAndNoticeByOriginAndLineOfBusiness)
{
    const QString notice = QStringLiteral("O DESTINATARIO DEVERA, COM RELACAO AS OPERACOES C/ MERCADORIAS RECEBIDAS");
    const TTextPage fromOrders = printSolmera({7001}).pages.value(0);
    EXPECT_EQ(textAt(fromOrders, 62, 10),
              QStringLiteral("FAVOR DEVOLVER O CANHOTO CARIMBADO E ASSINADO POR EXTENSO E DATADO."));
    EXPECT_TRUE(textAt(fromOrders, 63, 10).value_or(QString()).startsWith(QLatin1String("Pedido ")));
    EXPECT_TRUE(textAt(fromOrders, 65, 30).value_or(QString()).startsWith(QLatin1String("Vencimento ")));
    EXPECT_EQ(textAt(fromOrders, 67, 10), notice);
    EXPECT_EQ(textAt(fromOrders, 69, 10), QStringLiteral("DO RICMS."));

    const TTextPage keyedIn = printSolmera({7005}).pages.value(0);
    EXPECT_EQ(textAt(keyedIn, 62, 10), notice);
    EXPECT_EQ(textAt(keyedIn, 64, 10), QStringLiteral("DO RICMS."));
    EXPECT_FALSE(textAt(keyedIn, 65, 10).has_value());

    // Another line of business: order lines, no notice; no fiscal stamp for
    // company 3, one for company 4.
    EXPECT_FALSE(textAt(fromOrders, 24, 9).has_value());
    setCompany(4);
    const TTextPage other = printSolmera({9001}).pages.value(0);
    EXPECT_TRUE(textAt(other, 66, 10).value_or(QString()).startsWith(QLatin1String("Representante ")));
    EXPECT_FALSE(textAt(other, 67, 10).has_value());
    EXPECT_TRUE(textAt(other, 24, 9).value_or(QString()).startsWith(QLatin1String("ESTA NF ACOMPANHA SELO FISCAL N. ")));
}

TEST_F(SolmeraLayout, FreightServiceBlockBySameOrOtherState)
{
    setCompany(4); // base 60 %, prints freight
    const QString responsible = QStringLiteral("RESPONSAVEL PELO ICMS - ") + QLatin1String(kLegalName);

    // 9001: SP to SP, freight 240, CIF.
    const TTextPage same = printSolmera({9001}).pages.value(0);
    EXPECT_EQ(textAt(same, 57, 10), QStringLiteral("SERVICO DE TRANSPORTE(CONV.ICMS No 25/90 CLAUSULA 2a)"));
    EXPECT_EQ(textAt(same, 58, 10), QStringLiteral("VALOR DA PRESTACAO R$              240,00"));
    EXPECT_EQ(textAt(same, 59, 10), responsible);
    EXPECT_FALSE(textAt(same, 60, 10).has_value());

    // 9002: SP to PR, freight 380 at 12 %: base 228,00, ICMS 27,36.
    const TTextPage other = printSolmera({9002}).pages.value(0);
    EXPECT_EQ(textAt(other, 58, 10), QStringLiteral("VALOR DA PRESTACAO R$              380,00"));
    EXPECT_EQ(textAt(other, 59, 10), QStringLiteral("BASE DE CALCULO    R$              228,00"));
    EXPECT_EQ(textAt(other, 60, 10), QStringLiteral("ICMS A SER RETIDO  R$               27,36"));
    EXPECT_EQ(textAt(other, 61, 10), responsible);

    // 9003: FOB in the invoice list: a blank instead of the responsibility.
    const TTextPage fob = printSolmera({9003}).pages.value(0);
    // A FOB invoice puts a single space where the responsibility line would be.
    EXPECT_EQ(textAt(fob, 59, 10), QStringLiteral(" "));
}

TEST_F(SolmeraLayout, MissingLegalNameStopsTheJobWithAClearError)
{
    qunsetenv("VORNA_SOLMERA_LEGAL_NAME");
    setCompany(4);
    // The layout is called directly instead of through print, so the thrown Exception can be
    // caught and its message checked.
    choose({9001});
    try {
        ImprimeEspelhoSolmera(hostForm->reference());
        FAIL() << "printed without the legal name";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("VORNA_SOLMERA_LEGAL_NAME"))) << e.message().toStdString();
    }
    // The failure leaves no print job open, and the presenter is still called exactly once.
    EXPECT_FALSE(printer().jobOpen());
    EXPECT_EQ(presenter.calls, 1);
}

TEST_F(SolmeraLayout, IcmsSummaryTakesTheFreightOutWhenItIsInTheBase)
{
    // 7002: customer of categoria_serosa 1, ICMS on freight, freight 180 at
    // 17 %; its summary row: base 90.037,40, tax 15.306,36.
    struct Case {
        const char* setup;
        const char* base;
        const char* tax;
        bool freightLine;
    };
    // The cases build on each other: the second turns off ICMS on freight, and the third also sets
    // the customer's category to 0. With freight in the base, 180 × 17 % = 30,60 is taken out,
    // giving 90.037,40 − 180,00 = 89.857,40 and 15.306,36 − 30,60 = 15.275,76.
    const Case cases[] = {
        {"", "   89.857,40", "   15.275,76", true},
        {"UPDATE VORNA_VEN.NOTA_SAIDA SET CALCULA_ICMS_SOBRE_FRETE = 0 WHERE NOTA_SAIDA = 7002", "   90.037,40",
         "   15.306,36", true},
        {"UPDATE VORNA_VEN.CLIENTE SET CATEGORIA_SEROSA = 0 WHERE CODIGO_CLIENTE ="
         " (SELECT CODIGO_CLIENTE FROM VORNA_VEN.NOTA_SAIDA WHERE NOTA_SAIDA = 7002)",
         "   90.037,40", "   15.306,36", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        // The first case has an empty setup and runs against the untouched data.
        if (*c.setup)
            exec(QLatin1String(c.setup));
        const TTextPage page = printSolmera({7002}).pages.value(0);
        EXPECT_EQ(textAt(page, 57, 10),
                  QStringLiteral("Nat. Op. Base Calculo dos PRODUTOS   Valor do ICMS PRODUTOS  Aliquota"));
        EXPECT_EQ(textAt(page, 58, 10), QStringLiteral("   5101"));
        EXPECT_EQ(textAt(page, 58, 19), QLatin1String(c.base));
        EXPECT_EQ(textAt(page, 58, 57), QLatin1String(c.tax));
        EXPECT_EQ(textAt(page, 58, 74), QStringLiteral("17,00"));
        // The freight line is printed for the first two cases and disappears once the customer's
        // category is 0.
        if (c.freightLine) {
            EXPECT_EQ(lineTexts(page, 59),
                      (QMap<int, QString>{{10, QStringLiteral("Base Cálculo FRETE:")},
                                          {30, QStringLiteral("   180,00")},
                                          {42, QStringLiteral("Valor ICMS Frete:")},
                                          {58, QStringLiteral("    30,60")},
                                          {67, QStringLiteral(" Aliq:")},
                                          {74, QStringLiteral("17,00")}}));
        } else {
            EXPECT_TRUE(lineTexts(page, 59).isEmpty());
        }
    }
}

TEST_F(SolmeraLayout, EmptyVolumeSpeciesPrintsDiversos)
{
    const TTextPage page = printSolmera({7003}).pages.value(0);
    EXPECT_EQ(textAt(page, 54, 34), QStringLiteral("DIVERSOS"));
    const TTextPage other = printSolmera({7001}).pages.value(0);
    EXPECT_EQ(textAt(other, 54, 34), QStringLiteral("CAIXAS"));
}

} // namespace
