/*
 * Checks three helpers of the text document: textPitch, which picks the characters per inch for a
 * style, the paper size a TGridSettings gives in inches, and printableText.
 */
#include "platform/textprint/text_document.h"

#include <gtest/gtest.h>

namespace vorna {
namespace {

struct PitchCase {
    int style;
    TFonteTamanho defaultSize;
    int pitch;
};

TEST(TextPitch, SizeFlagWinsOverDefaultAndNoFlagTakesDefault)
{
    using namespace TextStyle;
    // Bold, Expanded, Underline and Italic leave the pitch alone. With both Cpi12 and Cpi20 set,
    // 12 wins.
    const PitchCase cases[] = {
        {0, TFonteTamanho::S10cpp, 10},
        {0, TFonteTamanho::S12cpp, 12},
        {0, TFonteTamanho::S15cpp, 15},
        {0, TFonteTamanho::S17cpp, 17},
        {0, TFonteTamanho::S20cpp, 20},
        {Bold | Expanded | Underline | Italic, TFonteTamanho::S20cpp, 20},
        {Cpi10, TFonteTamanho::S20cpp, 10},
        {Cpi12, TFonteTamanho::S20cpp, 12},
        {Cpi15, TFonteTamanho::S10cpp, 15},
        {Cpi17, TFonteTamanho::S10cpp, 17},
        {Cpi20 | Expanded, TFonteTamanho::S10cpp, 20},
        {Cpi12 | Cpi20, TFonteTamanho::S10cpp, 12},
    };
    for (const PitchCase& c : cases)
        EXPECT_EQ(textPitch(c.style, c.defaultSize), c.pitch) << "style " << c.style;
}

TEST(GridSettings, PaperFollowsColumnsPitchLinesAndSpacing)
{
    // Width is columns over the default pitch and height is lines over lines per inch: 165 / 20 =
    // 8.25 and 100 / 8 = 12.5.
    TGridSettings tall{100, 165, TTamanhoQteLPP::Oito, TFonteTamanho::S20cpp};
    EXPECT_DOUBLE_EQ(tall.pageWidthInches(), 8.25);
    EXPECT_DOUBLE_EQ(tall.pageHeightInches(), 12.5);

    // The default grid is 80 columns at 10 cpi and 66 lines at 6 lpi, 8 by 11 inches.
    TGridSettings standard;
    EXPECT_DOUBLE_EQ(standard.pageWidthInches(), 8.0);
    EXPECT_DOUBLE_EQ(standard.pageHeightInches(), 11.0);
}

TEST(PrintableText, ControlCharactersBecomeBlanksAndOthersStay)
{
    // Each control character, DEL included, becomes one space, so CR LF gives two spaces and the
    // character count is kept.
    EXPECT_EQ(printableText(QStringLiteral("a\tb\r\nc\x1b" "d\x7f")), QStringLiteral("a b  c d "));
    EXPECT_EQ(printableText(QStringLiteral("Ação nº 5")), QStringLiteral("Ação nº 5"));
}

} // namespace
} // namespace vorna
