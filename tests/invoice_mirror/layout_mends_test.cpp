// Places where a layout would print over itself or lose part of a text, on
// the demo invoices that reach them.

#include "tests/invoice_mirror/mirror_fixture.h"

#include "platform/textprint/text_dump.h"
#include "printing/invoice_mirror/mirror_layouts.h"

#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

using namespace vorna;
using namespace vorna::test;

namespace {

// The grid columns a placed text covers: its characters in its own pitch,
// twice as wide when expanded.
int columnsCovered(const TPlacedText& t, const TGridSettings& grid)
{
    const double perChar = double(charsPerInch(grid.defaultSize)) / textPitch(t.style, grid.defaultSize);
    const double width = t.text.size() * perChar * ((t.style & TextStyle::Expanded) ? 2 : 1);
    return static_cast<int>(std::ceil(width - 1e-9));
}

// Pairs of texts on lines `first` to `last` whose columns overlap, as
// "line: col 'text' / col 'text'".
QStringList overlaps(const TTextDocument& doc, int pageIndex, int first, int last)
{
    QStringList found;
    const TTextPage& page = doc.pages.at(pageIndex);
    for (qsizetype i = 0; i < page.texts.size(); ++i) {
        const TPlacedText& a = page.texts[i];
        if (a.line < first || a.line > last)
            continue;
        for (qsizetype j = i + 1; j < page.texts.size(); ++j) {
            const TPlacedText& b = page.texts[j];
            if (b.line != a.line)
                continue;
            const int aEnd = a.col + columnsCovered(a, doc.grid);
            const int bEnd = b.col + columnsCovered(b, doc.grid);
            if (a.col < bEnd && b.col < aEnd)
                found << QStringLiteral("%1: %2 '%3' / %4 '%5'").arg(a.line).arg(a.col).arg(a.text).arg(b.col).arg(b.text);
        }
    }
    return found;
}

class SolmeraMends : public MirrorTest {
protected:
    void SetUp() override
    {
        MirrorTest::SetUp();
        setCompany(3);
        qputenv("VORNA_CONFIG", configDir.filePath(QStringLiteral("none.ini")).toUtf8());
        qputenv("VORNA_SOLMERA_LEGAL_NAME", "SOLMERA TESTE S.A.");
    }
    void TearDown() override
    {
        qunsetenv("VORNA_SOLMERA_LEGAL_NAME");
        qunsetenv("VORNA_CONFIG");
        MirrorTest::TearDown();
    }
    QTemporaryDir configDir;
};

// 7006: eleven items with IPI and a 2,5 % discount; 7007: fourteen items and
// a 4 % discount. The subtotal block and the observations follow the items
// instead of being printed over the last ones.
TEST_F(SolmeraMends, SubtotalAndObservationsFollowTheItemsWhenTheItemsReachTheirPlace)
{
    struct Case {
        int invoice;
        int items;
        bool discount;
        int subtotalLine; // 0: none
        int observationLine;
        int overTotals; // lines printed on the totals (45 on), which the job warns of
    };
    const Case cases[] = {
        {7006, 11, true, 39, 43, 0},
        // Fourteen items and the discount leave no room above the totals.
        {7007, 14, true, 42, 46, 3},
        {7006, 11, false, 0, 40, 0}, // the places of the form hold when nothing collides
        {7007, 14, false, 0, 42, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.invoice << (c.discount ? " with" : " without") << " discount");
        if (!c.discount)
            exec(QStringLiteral("UPDATE VORNA_VEN.NOTA_SAIDA SET DESCONTO_PROMOCIONAL = 0 WHERE NOTA_SAIDA = %1")
                     .arg(c.invoice));
        const TTextDocument& doc = print(ImprimeEspelhoSolmera, {c.invoice});
        ASSERT_EQ(doc.pageCount(), 1);
        const TTextPage& page = doc.pages[0];
        const int lastItem = 28 + c.items - 1;
        // Every item line holds its own columns only: code, description,
        // NCM, weight, situation, unit, quantity, price, total, rates, IPI.
        for (int line = 28; line <= lastItem; ++line)
            EXPECT_EQ(lineTexts(page, line).keys(),
                      QList<int>({5, 15, 60, 70, 86, 92, 95, 103, 127, 142, 148, 154}))
                << "item line " << line;
        if (c.subtotalLine) {
            EXPECT_EQ(textAt(page, c.subtotalLine, 121), QStringLiteral("SUBTOTAL.........: "));
            EXPECT_EQ(textAt(page, c.subtotalLine + 3, 121), QStringLiteral("VALOR TOTAL......: "));
        }
        for (const TPlacedText& t : page.texts) {
            if (t.col == 121) {
                EXPECT_GE(t.line, lastItem + 1) << t.text.toStdString();
            }
        }
        // The observations (the load's line first) from their line on, none
        // between the items and it.
        EXPECT_TRUE(textAt(page, c.observationLine, 9).value_or(QString()).startsWith(QLatin1String("ROMANEIO 7 ")));
        for (int line = lastItem + 1; line < c.observationLine; ++line)
            EXPECT_FALSE(textAt(page, line, 9).has_value()) << line;
        // Nothing printed over anything from the items to the line before
        // the observations, above the totals (line 45 on).
        EXPECT_EQ(overlaps(doc, 0, 26, std::min(c.observationLine - 1, 44)), QStringList());
        QStringList warned;
        for (const TTextJobWarning& w : doc.warnings)
            warned << QStringLiteral("page %1: %2").arg(w.page).arg(w.message);
        QStringList expected;
        if (c.overTotals)
            expected << QStringLiteral("page 1: Nota %1: o corpo não cabe no formulário (linhas 28 a 44); "
                                       "%2 linha(s) foram impressas sobre os totais.")
                            .arg(c.invoice)
                            .arg(c.overTotals);
        EXPECT_EQ(warned.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    }
}

TEST_F(SolmeraMends, VolumeSpeciesLosesOnlySpacesBeforeItIsCalledEmpty)
{
    struct Case {
        const char* species;
        const char* printed;
    };
    const Case cases[] = {
        {"   ", "DIVERSOS"},
        {"", "DIVERSOS"},
        {"\t", "\t"},              // a tab is no blank
        {"CAIXAS\n", "CAIXAS\n"},  // nor a line break
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.species << "'");
        exec(QStringLiteral("UPDATE VORNA_VEN.NOTA_SAIDA SET ESPECIE_VOLUMES = '%1' WHERE NOTA_SAIDA = 7001")
                 .arg(QLatin1String(c.species)));
        const TTextPage page = print(ImprimeEspelhoSolmera, {7001}).pages.value(0);
        EXPECT_EQ(textAt(page, 54, 34), QLatin1String(c.printed));
    }
}

using DarnwickMends = DarnwickTest;

// 5006 has exactly 40 body rows: two full pages.
TEST_F(DarnwickMends, FortyRowsMakeTwoPagesWithTheTotalsOnTheSecond)
{
    const TTextDocument& doc = printDarnwick({5006});
    ASSERT_EQ(doc.pageCount(), 2);
    const TTextPage& first = doc.pages[0];
    const TTextPage& second = doc.pages[1];
    EXPECT_TRUE(textAt(first, 52, 8).value_or(QString()).startsWith(QLatin1String("A TRANSPORTAR")));
    EXPECT_EQ(textAt(first, 60, 3), QString(10, QLatin1Char('*')));
    EXPECT_EQ(textAt(first, 89, 153), QStringLiteral("01 / 02"));

    // Brought forward, rows 21 to 40, and no carry after the last row.
    EXPECT_TRUE(textAt(second, 32, 8).value_or(QString()).startsWith(QLatin1String("DE TRANSPORTE")));
    for (int line = 33; line <= 52; ++line)
        EXPECT_TRUE(textAt(second, line, 1).has_value() || textAt(second, line, 2).has_value()) << line;
    EXPECT_FALSE(textAt(second, 53, 8).has_value());
    for (const TPlacedText& t : second.texts)
        EXPECT_FALSE(t.text.contains(QLatin1String("A TRANSPORTAR")) || t.text.contains(QLatin1Char('*')))
            << t.line << "," << t.col << " " << t.text.toStdString();
    // The totals, the page number and the classifications of a multi-page
    // invoice.
    const auto total = textAt(second, 63, 145);
    ASSERT_TRUE(total.has_value());
    EXPECT_NE(*total, QString(10, QLatin1Char('*')));
    EXPECT_EQ(textAt(second, 89, 153), QStringLiteral("02 / 02"));
    EXPECT_FALSE(textAt(second, 77, 2).has_value());
    EXPECT_TRUE(textAt(second, 78, 2).has_value());
}

TEST_F(DarnwickMends, TradeNameInTheFooterStopsBeforeThePlate)
{
    // 5006's customer is "FOGO DE CHÃO GAÚCHO": 19 characters.
    const TTextDocument& doc = printDarnwick({5006});
    ASSERT_GE(doc.pageCount(), 1);
    const TTextPage& first = doc.pages[0];
    EXPECT_EQ(textAt(first, 90, 117), QStringLiteral("FOGO DE CHÃ"));
    EXPECT_EQ(textAt(first, 90, 128), QStringLiteral("IZQ9H04"));
    EXPECT_EQ(overlaps(doc, 0, 90, 90), QStringList());
    // As printed: the name's eleven columns, then the plate and a blank.
    EXPECT_EQ(dumpPage(doc, 0).value(89).mid(116, 19), QStringLiteral("FOGO DE CHÃIZQ9H04 "));
}

TEST_F(DarnwickMends, OperationCodeLosesOnlySpaces)
{
    struct Case {
        const char* code;
        const char* printed;
    };
    const Case cases[] = {
        {"  5101  ", "5.101"},
        {"5101\t", "5.101\t"},
        {"\t5101", "\t.5101"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.code << "'");
        const QString code = QLatin1String(c.code);
        exec(QStringLiteral("INSERT INTO VORNA_FIS.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, DESCRICAO, "
                            "DESTACA_ICMS) VALUES ('%1', 'VENDA DE TESTE %2', 1)").arg(code).arg(++n));
        exec(QStringLiteral("UPDATE VORNA_VEN.NOTA_SAIDA SET CODIGO_NATUREZA_OPERACAO = '%1' WHERE NOTA_SAIDA = 5004")
                 .arg(code));
        const TTextPage page = printDarnwick({5004}).pages.value(0);
        EXPECT_EQ(textAt(page, 11, 62), QLatin1String(c.printed));
    }
}

} // namespace
