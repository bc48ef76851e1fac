/*
 * Helpers that turn the grid's enums and a text's style flags into pitches and line rates, plus
 * page and document queries over placed texts and the blanking of control characters.
 */
#include "platform/textprint/text_document.h"

#include <algorithm>

namespace vorna {

int charsPerInch(TFonteTamanho size)
{
    switch (size) {
    case TFonteTamanho::S10cpp: return 10;
    case TFonteTamanho::S12cpp: return 12;
    case TFonteTamanho::S15cpp: return 15;
    case TFonteTamanho::S17cpp: return 17;
    case TFonteTamanho::S20cpp: return 20;
    }
    // Reached only for a value outside the enum's five members, which then prints at 10 cpi.
    return 10;
}

int linesPerInch(TTamanhoQteLPP lpp)
{
    return lpp == TTamanhoQteLPP::Oito ? 8 : 6;
}

int textPitch(int style, TFonteTamanho defaultSize)
{
    // Checked in this order, so Cpi10 beats every other flag and a style with both Cpi17 and Cpi15
    // prints at 17.
    if (style & TextStyle::Cpi10) return 10;
    if (style & TextStyle::Cpi12) return 12;
    if (style & TextStyle::Cpi17) return 17;
    if (style & TextStyle::Cpi20) return 20;
    if (style & TextStyle::Cpi15) return 15;
    return charsPerInch(defaultSize);
}

int TTextPage::lastLine() const
{
    int last = 0;
    for (const TPlacedText& t : texts)
        last = std::max(last, t.line);
    return last;
}

// An empty pages list counts as blank, since all_of holds over no elements.
bool TTextDocument::isBlank() const
{
    return std::all_of(pages.begin(), pages.end(),
                       [](const TTextPage& p) { return p.texts.isEmpty(); });
}

QString printableText(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return out;
}

} // namespace vorna
