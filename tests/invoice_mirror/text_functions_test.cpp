/*
 * Unit tests for the text helpers used by the invoice mirrors: right and left justification,
 * accent folding and ImprimeLinhas. ImprimeLinhas splits a text at carriage returns onto
 * successive lines of a TRDprint job and advances the caller's line and count variables.
 */
#include "platform/textprint/rdprint.h"
#include "printing/invoice_mirror/text_functions.h"

#include <gtest/gtest.h>

using namespace vorna;

namespace {

// Only spaces are trimmed, and tabs count as text. The text is then padded to the width and never
// cut, so a longer text or width 0 returns it as trimmed. Example: " 12 " at width 5 becomes "12",
// padded with three spaces.
TEST(Justifica, TrimsBlanksOnlyThenPadsUpToTheWidthNeverCuts)
{
    struct Case {
        QString text;
        int width;
        QString right;
        QString left;
    };
    // The second, third and last cases show that input longer than the width is kept whole.
    const Case cases[] = {
        {" 12 ", 5, "   12", "12   "},
        {"ABCDEFGHIJKLMN", 12, "ABCDEFGHIJKLMN", "ABCDEFGHIJKLMN"},
        {"  ABCDEFGHIJKL  ", 12, "ABCDEFGHIJKL", "ABCDEFGHIJKL"},
        {"", 3, "   ", "   "},
        {"\t7\t", 4, " \t7\t", "\t7\t "}, // tabs are not blanks
        {"abc", 0, "abc", "abc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JustificaDireita(c.text, c.width), c.right) << c.text.toStdString();
        EXPECT_EQ(JustificaEsquerda(c.text, c.width), c.left) << c.text.toStdString();
    }
}

// Each listed character folds to exactly one character, so a folded string keeps its length and
// equals the target character repeated.
TEST(RemoveAcentos, FoldsEveryListedCharacterAndKeepsTheRest)
{
    struct Case {
        QString from;
        QChar to;
    };
    const Case cases[] = {
        {QString::fromUtf8("\"'£¤©¬±¶¼½¾¿Þ÷þ”†‡"), u' '},
        {QString::fromUtf8("ÀÁÂÃÄÅÆ"), u'A'},
        {QString::fromUtf8("àáâãäåæ¦ª"), u'a'},
        {QString::fromUtf8("Ç"), u'C'},
        {QString::fromUtf8("ç¢"), u'c'},
        {QString::fromUtf8("ÈÉÊË"), u'E'},
        {QString::fromUtf8("èéêë"), u'e'},
        {QString::fromUtf8("ÌÍÎÏ¡"), u'I'},
        {QString::fromUtf8("ìíîï"), u'i'},
        {QString::fromUtf8("Ð"), u'D'},
        {QString::fromUtf8("Ñ"), u'N'},
        {QString::fromUtf8("ñ"), u'n'},
        {QString::fromUtf8("ÒÓÔÕÖØ"), u'O'},
        {QString::fromUtf8("òóôõöø§°º"), u'o'},
        {QString::fromUtf8("ÙÚÛ"), u'U'},
        {QString::fromUtf8("ùúûµ"), u'u'},
        {QString::fromUtf8("ÝŸ"), u'Y'},
        {QString::fromUtf8("ýÿ¥"), u'y'},
        {QString::fromUtf8("ß"), u'b'},
        {QString::fromUtf8("²"), u'2'},
        {QString::fromUtf8("³"), u'3'},
        {QString::fromUtf8("Œ"), u'R'},
        {QString::fromUtf8("œŠ"), u'S'},
        {QString::fromUtf8("Ž"), u'Z'},
        {QString::fromUtf8("ž"), u'z'},
        {QString::fromUtf8("ƒ"), u'f'},
    };
    for (const Case& c : cases) {
        const QString folded = RemoveAcentos(c.from);
        EXPECT_EQ(folded, QString(c.from.size(), c.to)) << c.from.toStdString();
    }
    // Characters not in the table, such as Ü, ü, ð, ×, control characters, ASCII and punctuation,
    // pass through unchanged, while ä in the same string is still folded.
    const QString kept = QString::fromUtf8("Üüð×\r\n\tAz09-/ä");
    EXPECT_EQ(RemoveAcentos(kept), QString::fromUtf8("Üüð×\r\n\tAz09-/a"));
    EXPECT_EQ(RemoveAcentos(QString::fromUtf8("AÇÃO São Ü")), QString::fromUtf8("ACAO Sao Ü"));
}

// The job is started before each test so placements land on the first page; linha and conta start
// at 10 and 3 so their changes can be seen.
class ImprimeLinhasTest : public ::testing::Test {
protected:
    void SetUp() override { printer.StartJob(); }
    QList<TPlacedText> placed() const { return printer.document().pages.first().texts; }

    TRDprint printer;
    int linha = 10;
    int conta = 3;
};

// With no carriage return the text is placed once at the current line with accents removed, and
// neither counter moves.
TEST_F(ImprimeLinhasTest, WithoutCarriageReturnPlacesOnceAndKeepsTheCounters)
{
    ImprimeLinhas(QString::fromUtf8("Observação única"), 9, linha, conta, printer);
    ASSERT_EQ(placed().size(), 1);
    EXPECT_EQ(placed()[0], (TPlacedText{10, 9, "Observacao unica", 0, QColor()}));
    EXPECT_EQ(linha, 10);
    EXPECT_EQ(conta, 3);
}

// Each CR LF pair places the following segment one line lower and raises both linha and conta by
// one.
TEST_F(ImprimeLinhasTest, EachCarriageReturnStartsTheNextLine)
{
    ImprimeLinhas(QStringLiteral("PRIMEIRA\r\nSEGUNDA"), 9, linha, conta, printer);
    ASSERT_EQ(placed().size(), 2);
    EXPECT_EQ(placed()[0], (TPlacedText{10, 9, "PRIMEIRA", 0, QColor()}));
    EXPECT_EQ(placed()[1], (TPlacedText{11, 9, "SEGUNDA", 0, QColor()}));
    EXPECT_EQ(linha, 11);
    EXPECT_EQ(conta, 4);
}

// A trailing line break advances the counters, but the empty segment after it is not placed.
TEST_F(ImprimeLinhasTest, TrailingLineBreakLeavesTheNextLineEmpty)
{
    ImprimeLinhas(QString::fromUtf8("FIM\r\n"), 22, linha, conta, printer);
    ASSERT_EQ(placed().size(), 1);
    EXPECT_EQ(placed()[0], (TPlacedText{10, 22, "FIM", 0, QColor()}));
    EXPECT_EQ(linha, 11);
    EXPECT_EQ(conta, 4);
}

TEST_F(ImprimeLinhasTest, LineFeedsAloneAreDroppedAndEmptySegmentsStillCount)
{
    ImprimeLinhas(QStringLiteral("A\r\r\nB\nC"), 5, linha, conta, printer);
    ASSERT_EQ(placed().size(), 3);
    EXPECT_EQ(placed()[0], (TPlacedText{10, 5, "A", 0, QColor()}));
    EXPECT_EQ(placed()[1], (TPlacedText{11, 5, "", 0, QColor()}));
    EXPECT_EQ(placed()[2], (TPlacedText{12, 5, "BC", 0, QColor()}));
    EXPECT_EQ(linha, 12);
    EXPECT_EQ(conta, 5);
}

} // namespace
