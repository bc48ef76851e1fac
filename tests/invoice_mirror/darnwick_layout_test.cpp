/*
 * Checks the darnwick layout in two ways: by comparing whole printed documents with golden text
 * dumps, and by probing single grid positions. The probes cover pagination, carried totals,
 * foreign customers, Suframa rates, load charges and the limit on tax classifications. Each test
 * prints invoices through the fixture's printDarnwick and reads the placed texts by line and
 * column. withoutTime checks the server time and blanks it so that dumps compare equal between
 * runs. bodyLines reports which body lines carry text, which is how row counts and page breaks are
 * measured.
 */
#include "tests/invoice_mirror/mirror_fixture.h"

#include "printing/invoice_mirror/mirror_layouts.h"

#include <QRegularExpression>

using namespace vorna;
using namespace vorna::test;

namespace {

// Company 2's invoices: 5004 has 20 body rows, 5005 21 (40 rows: see
// layout_mends_test.cpp).
class DarnwickLayout : public DarnwickTest {
protected:
    // The pages with the server's time (line 20, column 152) checked for its
    // form and replaced by a fixed text, so that the dump can be compared.
    static TTextDocument withoutTime(TTextDocument doc)
    {
        // Static so the pattern is built once. It requires exactly two digits in each part, as in
        // "09:05:00".
        static const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
        for (TTextPage& page : doc.pages)
            for (TPlacedText& t : page.texts)
                if (t.line == 20 && t.col == 152) {
                    EXPECT_TRUE(time.match(t.text).hasMatch()) << t.text.toStdString();
                    t.text = QStringLiteral("HH:MM:SS");
                }
        // The document came by value, so the caller's copy keeps the real time.
        return doc;
    }

    // Lines of the body (32 to 59) that hold any text.
    static QList<int> bodyLines(const TTextPage& page)
    {
        QList<int> lines;
        for (int line = 32; line < 60; ++line)
            if (!lineTexts(page, line).isEmpty())
                lines << line;
        return lines;
    }
};

TEST_F(DarnwickLayout, InvoicesMatchTheirGoldenPages)
{
    // Two pages with a carried total; a foreign customer.
    expectGolden(withoutTime(printDarnwick({5005})), QStringLiteral("darnwick_5005.txt"));
    expectGolden(withoutTime(printDarnwick({5007})), QStringLiteral("darnwick_5007.txt"));
    // Forty rows: two full pages; a carrier without state registration and
    // a remark past column 165.
    expectGolden(withoutTime(printDarnwick({5006})), QStringLiteral("darnwick_5006.txt"));
    expectGolden(withoutTime(printDarnwick({5012})), QStringLiteral("darnwick_5012.txt"));
}

TEST_F(DarnwickLayout, PageGridStaysOnThePrinter)
{
    const TTextDocument& doc = printDarnwick({5004});
    // The layout sets a 96 by 175 grid, eight lines per inch and 20 cpi as the default font. It
    // leaves these settings on the printer after the job, matching the document's own grid.
    EXPECT_EQ(doc.grid.lines, 96);
    EXPECT_EQ(doc.grid.columns, 175);
    EXPECT_EQ(printer().TamanhoQteLinhas(), 96);
    EXPECT_EQ(printer().TamanhoQteColunas(), 175);
    EXPECT_EQ(printer().TamanhoQteLPP(), TTamanhoQteLPP::Oito);
    EXPECT_EQ(printer().FonteTamanhoPadrao(), TFonteTamanho::S20cpp);
}

TEST_F(DarnwickLayout, TwentyRowsFitOnePageWithoutCarryOrPageNumber)
{
    const TTextDocument& doc = printDarnwick({5004});
    ASSERT_EQ(doc.pageCount(), 1);
    const TTextPage& page = doc.pages[0];
    EXPECT_EQ(bodyLines(page).size(), 20);
    EXPECT_EQ(bodyLines(page).first(), 32);
    EXPECT_EQ(bodyLines(page).last(), 51);
    // A single page prints no page number at the position that reads "01 / 02" on a two-page
    // invoice.
    EXPECT_FALSE(textAt(page, 89, 153).has_value());
    // Neither the carry texts nor the star masks of a continued page appear anywhere.
    for (const TPlacedText& t : page.texts)
        EXPECT_FALSE(t.text.contains(QLatin1String("TRANSP")) || t.text.contains(QLatin1Char('*')))
            << t.text.toStdString();
    EXPECT_EQ(textAt(page, 60, 145)->size(), 10);
}

TEST_F(DarnwickLayout, TwentyOneRowsCarryTheTotalToASecondPage)
{
    const TTextDocument& doc = printDarnwick({5005});
    ASSERT_EQ(doc.pageCount(), 2);
    const TTextPage& first = doc.pages[0];
    const TTextPage& second = doc.pages[1];

    // "A TRANSPORTAR" plus 43 dots is 56 characters. Starting at column 8 it ends at column 63,
    // just before the nine-character running total at column 66.
    const QString carried = QStringLiteral("A TRANSPORTAR") + QString(43, QLatin1Char('.'));
    EXPECT_EQ(textAt(first, 52, 8), carried);
    const auto carriedValue = textAt(first, 52, 66);
    ASSERT_TRUE(carriedValue.has_value());
    EXPECT_EQ(carriedValue->size(), 9);
    // The masked footer instead of totals, with the page and form numbers.
    EXPECT_EQ(textAt(first, 60, 3), QString(10, QLatin1Char('*')));
    EXPECT_EQ(textAt(first, 67, 3), QString(20, QLatin1Char('*')));
    EXPECT_EQ(textAt(first, 72, 3), QStringLiteral("**"));
    // The page number and the page count take two digits each: "01 / 02" on the first page and "02
    // / 02" on the second.
    EXPECT_EQ(textAt(first, 89, 153), QStringLiteral("01 / 02"));
    EXPECT_EQ(textAt(first, 90, 151), QStringLiteral("004321"));
    EXPECT_TRUE(textAt(first, 90, 117).has_value());

    // The second page repeats parts of the header, such as the fields at 15,2 and 11,62, but not
    // the issuer block.
    EXPECT_EQ(textAt(second, 4, 110), QStringLiteral("XX"));
    EXPECT_EQ(textAt(second, 4, 155), QStringLiteral("004321"));
    EXPECT_EQ(textAt(second, 15, 2), textAt(first, 15, 2));
    EXPECT_EQ(textAt(second, 11, 62), textAt(first, 11, 62));
    EXPECT_TRUE(textAt(second, 20, 152).has_value());
    EXPECT_FALSE(textAt(second, 4, 5).has_value()); // no issuer block
    EXPECT_EQ(textAt(second, 32, 8), QStringLiteral("DE TRANSPORTE") + QString(43, QLatin1Char('.')));
    // The brought-forward value starts one column further left than the carried one, so the two
    // are compared trimmed.
    EXPECT_EQ(textAt(second, 32, 65)->trimmed(), carriedValue->trimmed());
    EXPECT_TRUE(textAt(second, 33, 1).has_value());
    EXPECT_EQ(bodyLines(second), QList<int>({32, 33}));
    EXPECT_NE(textAt(second, 60, 145), QString(10, QLatin1Char('*')));
    EXPECT_EQ(textAt(second, 89, 153), QStringLiteral("02 / 02"));
}

TEST_F(DarnwickLayout, ForeignCustomerTextsAndGrossWeight)
{
    const TTextPage foreign = printDarnwick({5007}).pages.value(0);
    // A foreign customer prints a zero-filled company registration and ISENTO as the state
    // registration.
    EXPECT_EQ(textAt(foreign, 15, 110), QStringLiteral("00.000.000/0000-00"));
    EXPECT_EQ(textAt(foreign, 20, 115), QStringLiteral("ISENTO"));
    EXPECT_EQ(textAt(foreign, 11, 62), QStringLiteral("7.101"));
    EXPECT_EQ(textAt(foreign, 72, 90).value_or(QString()).size(), 10);

    const TTextPage local = printDarnwick({5004}).pages.value(0);
    // A local customer's registration is printed formatted, 18 characters long, like
    // "12.345.678/0001-95".
    EXPECT_EQ(textAt(local, 15, 110).value_or(QString()).size(), 18);
    EXPECT_NE(textAt(local, 20, 115), QStringLiteral("ISENTO"));
    EXPECT_FALSE(textAt(local, 72, 90).has_value());
    EXPECT_TRUE(textAt(local, 72, 150).has_value());
}

TEST_F(DarnwickLayout, ValidSuframaDropsTheIcmsRateForThatInvoiceOnly)
{
    // 5008: registration valid on the issue date; 5009: expired.
    const TTextDocument& doc = printDarnwick({5008, 5009});
    ASSERT_EQ(doc.pageCount(), 2);
    int products = 0;
    for (const TPlacedText& t : doc.pages[0].texts)
        if (t.line >= 32 && t.col == 1) {
            ++products;
            EXPECT_FALSE(textAt(doc.pages[0], t.line, 160).has_value()) << t.line;
        }
    EXPECT_EQ(products, 5);
    // The expired registration leaves the rate on every body product line of the second invoice.
    for (const TPlacedText& t : doc.pages[1].texts) {
        if (t.line >= 32 && t.line < 60 && t.col == 1) {
            EXPECT_TRUE(textAt(doc.pages[1], t.line, 160).has_value()) << t.line;
        }
    }
    // The Suframa note row of 5008: its text in 20 cpi and the discount.
    bool note = false;
    // Only the note row uses column 2 in the body, and it prints in the 20 cpi style.
    for (const TPlacedText& t : doc.pages[0].texts)
        if (t.col == 2 && t.line >= 32 && t.line < 60) {
            note = true;
            EXPECT_EQ(t.style, TextStyle::Cpi20);
        }
    EXPECT_TRUE(note);
}

TEST_F(DarnwickLayout, LoadChargePrintsOnTheFirstOrderOfTheLoadButTakesItsRowOnEveryOrder)
{
    // 5001 (order 1) and 5002 (order 2) of load 4 both carry the charge row.
    const QString charge = QStringLiteral("TAXA DE ENTREGA - ROMANEIO 4");
    const TTextDocument& doc = printDarnwick({5001, 5002});
    ASSERT_EQ(doc.pageCount(), 2);
    auto chargeLine = [&](const TTextPage& page) {
        for (const TPlacedText& t : page.texts)
            if (t.text == charge)
                return t.line;
        return 0;
    };
    // chargeLine returns 0 when the text is not found, and a body line is 32 or later.
    const int line = chargeLine(doc.pages[0]);
    ASSERT_GT(line, 31);
    EXPECT_TRUE(textAt(doc.pages[0], line, 11).has_value());
    // The value is right-aligned in ten characters: "     85,00".
    EXPECT_EQ(textAt(doc.pages[0], line, 65), QStringLiteral("     85,00"));
    EXPECT_EQ(chargeLine(doc.pages[1]), 0);
    // 5002: seven rows, the charge (the seventh) left blank.
    EXPECT_EQ(bodyLines(doc.pages[1]).size(), 6);
    EXPECT_EQ(bodyLines(doc.pages[1]).last(), 37);
}

TEST_F(DarnwickLayout, EightTaxClassificationsAtMost)
{
    // 5010 has products of twelve classifications.
    const TTextPage page = printDarnwick({5010}).pages.value(0);
    QStringList printed;
    for (int line = 77; line <= 90; ++line)
        if (auto t = textAt(page, line, 2))
            printed << *t;
    ASSERT_EQ(printed.size(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(textAt(page, 77 + i, 2).has_value()) << i;
    // Each printed entry starts with a letter from A to N, a dash and digits.
    static const QRegularExpression form(QStringLiteral("^[A-N]-\\d+"));
    for (const QString& t : printed)
        EXPECT_TRUE(form.match(t).hasMatch()) << t.toStdString();
}

} // namespace
