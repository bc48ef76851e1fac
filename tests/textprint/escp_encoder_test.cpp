/*
 * Checks the ESC/P byte stream that encodeEscP builds from a TTextDocument, and the
 * one-byte-per-character text that escpText makes. The fixture holds a 66-line, 80-column document
 * with one page. place adds a text to the last page, and setUp gives the bytes that open every
 * job. Expected streams are put together from esc, crlf and bytes, so each printer command reads
 * as its own bytes.
 */
#include "platform/textprint/escp_encoder.h"

#include <gtest/gtest.h>

namespace vorna {
namespace {

using namespace TextStyle;

// Turns each int into one byte, so command arguments such as the two position bytes, zeros
// included, can be written inline, where a string literal would end at a zero.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out += char(v);
    return out;
}

const QByteArray esc("\x1b", 1);
const QByteArray crlf("\r\n");

class EscPEncoder : public ::testing::Test {
protected:
    EscPEncoder()
    {
        doc.grid.lines = 66;
        doc.grid.columns = 80;
        doc.pages.append(TTextPage{});
    }
    void place(int line, int col, const QString& text, int style = 0)
    {
        doc.pages.back().texts.append(TPlacedText{line, col, text, style, QColor()});
    }
    // Reset, 1/6" spacing and a 66-line form.
    QByteArray setUp() const { return esc + "@" + esc + "2" + esc + "C" + char(66); }

    TTextDocument doc;
};

TEST_F(EscPEncoder, WritesLinesDownToTheLowestTextAndEndsEachPageWithFormFeed)
{
    place(1, 1, QStringLiteral("AB"));
    place(3, 11, QStringLiteral("Ç"), Bold | Cpi17);
    doc.pages.append(TTextPage{});
    place(2, 3, QStringLiteral("x"));

    // ESC $ gives the column in sixtieths of an inch at the default 10 cpi, low byte first: column
    // 11 is (11-1)*6 = 60 and column 3 is 12. Condensed (SI) and bold (ESC E), set for the Ç
    // (folded to C), carry over the form feed, so page 2's plain text first sends DC2 and ESC F to
    // cancel them.
    const QByteArray expected = setUp()
        + esc + "$" + bytes({0, 0}) + "AB" + crlf
        + crlf
        + esc + "$" + bytes({60, 0}) + "\x0f" + esc + "E" + "C" + crlf
        + "\x0c"
        + crlf
        + esc + "$" + bytes({12, 0}) + "\x12" + esc + "F" + "x" + crlf
        + "\x0c";
    EXPECT_EQ(encodeEscP(doc), expected);
}

// One style, the grid's default size, and the commands expected between the position and the text.
struct StyleCase {
    int style;
    TFonteTamanho defaultSize;
    QByteArray commands; // sent before the text, from the printer's reset state
};

TEST_F(EscPEncoder, SelectsPitchAndAttributesFromTheStyle)
{
    const QByteArray si("\x0f", 1);
    // Reset leaves 10 cpi, so Cpi10 sends nothing even over a 20 cpi default. 20 cpi is elite plus
    // condensed (ESC M then SI), whether it comes from the flag or from the default.
    const StyleCase cases[] = {
        {0, TFonteTamanho::S10cpp, ""},
        {Cpi10, TFonteTamanho::S20cpp, ""},
        {0, TFonteTamanho::S12cpp, esc + "M"},
        {Cpi12, TFonteTamanho::S10cpp, esc + "M"},
        {Cpi15, TFonteTamanho::S10cpp, esc + "g"},
        {Cpi17, TFonteTamanho::S10cpp, si},
        {Cpi20, TFonteTamanho::S10cpp, esc + "M" + si},
        {0, TFonteTamanho::S20cpp, esc + "M" + si},
        {Expanded, TFonteTamanho::S10cpp, esc + "W" + bytes({1})},
        {Italic | Underline, TFonteTamanho::S10cpp, esc + "4" + esc + "-" + bytes({1})},
    };
    // The one page is reused: its texts are cleared and the default size changed before each
    // encode, so each case starts from the state the set-up bytes leave.
    for (const StyleCase& c : cases) {
        doc.grid.defaultSize = c.defaultSize;
        doc.pages.back().texts.clear();
        place(1, 1, QStringLiteral("X"), c.style);
        const QByteArray out = encodeEscP(doc);
        const QByteArray text = esc + "$" + bytes({0, 0}) + c.commands + "X" + crlf;
        EXPECT_TRUE(out.contains(text)) << "style " << c.style << ": " << out.toHex(' ').constData();
    }
}

TEST_F(EscPEncoder, LeavesCondensedAndDoubleWidthWhenTheNextTextNeedsIt)
{
    place(1, 1, QStringLiteral("a"), Cpi20 | Expanded);
    place(1, 10, QStringLiteral("b"), Cpi10);
    const QByteArray out = encodeEscP(doc);
    // "a" leaves elite, condensed and double width on. "b" at column 10 is positioned at (10-1)*6
    // = 54 and then sends ESC P, DC2 and ESC W 0 to go back to plain 10 cpi.
    EXPECT_TRUE(out.contains(bytes({0x1b, '$', 54, 0, 0x1b, 'P', 0x12, 0x1b, 'W', 0}) + "b"))
        << out.toHex(' ').constData();
}

TEST_F(EscPEncoder, OrdersTextsOfALineByColumnAndPositionsInDefaultPitch)
{
    doc.grid.defaultSize = TFonteTamanho::S20cpp;
    place(1, 41, QStringLiteral("right"), Cpi20);
    place(1, 11, QStringLiteral("left"), Cpi20);
    const QByteArray out = encodeEscP(doc);
    // With a 20 cpi default, column 11 is (11-1)*3 = 30 and column 41 is 120 sixtieths. "left",
    // though placed second, must still come first.
    const qsizetype left = out.indexOf(esc + "$" + bytes({30, 0}));
    const qsizetype right = out.indexOf(esc + "$" + bytes({120, 0}));
    ASSERT_GE(left, 0);
    ASSERT_GE(right, 0);
    EXPECT_LT(left, right);
}

TEST_F(EscPEncoder, EightLinesPerInchAndFormsTooLongForTheLineCount)
{
    doc.grid.lpp = TTamanhoQteLPP::Oito;
    doc.grid.lines = 200;
    // At 8 lpi the spacing command is ESC 0, and with 200 lines no form-length command follows.
    // The single page has no text, so nothing else is written.
    EXPECT_EQ(encodeEscP(doc), esc + "@" + esc + "0");
}

TEST_F(EscPEncoder, BlankJobFeedsNoForm)
{
    doc.pages.append(TTextPage{});
    // Two pages without text produce only the set-up bytes: no CRLF and no form feed.
    EXPECT_EQ(encodeEscP(doc), setUp());
}

// Letters with accents and the ordinal signs fold to plain letters, other characters that cannot
// be sent become '?', and tab and ESC become spaces, so the byte count equals the character count.
TEST(EscPText, FoldsAccentsAndKeepsOneBytePerCharacter)
{
    const std::pair<QString, QByteArray> cases[] = {
        {QStringLiteral("Ação ÉÍÓÚ àêõü"), "Acao EIOU aeou"},
        {QStringLiteral("nº 5, 1ª via"), "no 5, 1a via"},
        {QStringLiteral("R$ 10 € ©"), "R$ 10 ? ?"},
        {QStringLiteral("a\tb\x1b" "c"), "a b c"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(escpText(text), expected) << text.toStdString();
}

} // namespace
} // namespace vorna
