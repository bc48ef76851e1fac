/*
 * Checks the plain-text dump of a TTextDocument. dumpPage gives one string per grid line of a
 * page, with each text written from its 1-based column. dumpText joins pages with numbered
 * separator lines. grid builds a one-page document of the given size, and place appends a plain
 * text to its last page.
 */
#include "platform/textprint/text_dump.h"

#include <gtest/gtest.h>

namespace vorna {
namespace {

TTextDocument grid(int lines, int columns)
{
    TTextDocument doc;
    doc.grid.lines = lines;
    doc.grid.columns = columns;
    doc.pages.append(TTextPage{});
    return doc;
}

void place(TTextDocument& doc, int line, int col, const QString& text, int style = 0)
{
    doc.pages.back().texts.append(TPlacedText{line, col, text, style, QColor()});
}

TEST(TextDump, PlacesTextsAtTheirCellsOnePerGridLine)
{
    TTextDocument doc = grid(4, 20);
    place(doc, 1, 1, QStringLiteral("Nota"));
    place(doc, 1, 10, QStringLiteral("000123"));
    place(doc, 3, 5, QStringLiteral("São Paulo"));
    // Column 10 means nine characters come before the text, so "Nota" is followed by five blanks.
    // Empty grid lines come back as empty strings.
    EXPECT_EQ(dumpPage(doc, 0), (QStringList{QStringLiteral("Nota     000123"), QString(),
                                             QStringLiteral("    São Paulo"), QString()}));
}

TEST(TextDump, LaterTextOverwritesOnlyTheCellsItCovers)
{
    TTextDocument doc = grid(1, 20);
    place(doc, 1, 1, QStringLiteral("ABCDEFGH"));
    // "xy" replaces only C and D. "1234" at column 7 replaces G and H and runs past the old end.
    place(doc, 1, 3, QStringLiteral("xy"));
    place(doc, 1, 7, QStringLiteral("1234"));
    EXPECT_EQ(dumpPage(doc, 0).front(), QStringLiteral("ABxyEF1234"));
}

TEST(TextDump, StyledTextShowsItsCharactersOnceFromItsColumn)
{
    TTextDocument doc = grid(1, 40);
    // Expanded and pitch flags do not widen cells in the dump: EXP fills columns 5 to 7 and "tiny"
    // starts at column 9.
    place(doc, 1, 5, QStringLiteral("EXP"), TextStyle::Expanded | TextStyle::Bold);
    place(doc, 1, 9, QStringLiteral("tiny"), TextStyle::Cpi20);
    EXPECT_EQ(dumpPage(doc, 0).front(), QStringLiteral("    EXP tiny"));
}

TEST(TextDump, TrimsTrailingBlanksAndShowsControlCharactersAsBlanks)
{
    TTextDocument doc = grid(1, 40);
    place(doc, 1, 1, QStringLiteral("a\tb   "));
    // A text of blanks only adds nothing once trailing blanks are trimmed.
    place(doc, 1, 20, QStringLiteral("   "));
    EXPECT_EQ(dumpPage(doc, 0).front(), QStringLiteral("a b"));
}

TEST(TextDump, TextBelowThePageExtendsItAndTextsAreNeverCut)
{
    TTextDocument doc = grid(2, 10);
    place(doc, 5, 8, QStringLiteral("beyond the last column"));
    const QStringList lines = dumpPage(doc, 0);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines.back(), QStringLiteral("       beyond the last column"));
}

TEST(TextDump, SeparatesPagesWithANumberedLine)
{
    TTextDocument doc = grid(2, 10);
    place(doc, 1, 1, QStringLiteral("um"));
    doc.pages.append(TTextPage{});
    doc.pages.append(TTextPage{});
    place(doc, 2, 2, QStringLiteral("três"));
    EXPECT_EQ(dumpText(doc), QStringLiteral("um\n\n"
                                            "==== página 2 ====\n\n\n"
                                            "==== página 3 ====\n\n três\n"));
}

} // namespace
} // namespace vorna
