#pragma once

#include "platform/core/platform_export.h"

#include <QColor>
#include <QList>
#include <QString>

namespace vorna {

// Lines per inch of the character grid.
enum class TTamanhoQteLPP { Seis, Oito };

// Default pitch of the grid in characters per inch; it also fixes the width
// of one grid column.
enum class TFonteTamanho { S10cpp, S12cpp, S15cpp, S17cpp, S20cpp };

// Style flags of a placed text, one bit each. A style without a pitch flag
// takes the grid's default pitch; with several pitch flags the lowest bit
// wins.
namespace TextStyle {
inline constexpr int Bold = 1;
inline constexpr int Italic = 2;
inline constexpr int Underline = 4;
inline constexpr int Expanded = 8;   // double width
inline constexpr int Cpi10 = 16;
inline constexpr int Cpi12 = 32;
inline constexpr int Cpi17 = 64;
inline constexpr int Cpi20 = 128;
inline constexpr int Cpi15 = 256;
} // namespace TextStyle

VORNA_PLATFORM_API int charsPerInch(TFonteTamanho size);
VORNA_PLATFORM_API int linesPerInch(TTamanhoQteLPP lpp);
// The pitch a text is printed in: its own pitch flag or the default.
VORNA_PLATFORM_API int textPitch(int style, TFonteTamanho defaultSize);

// Grid of a job, fixed when the job opens. Columns are measured in the
// default pitch, so a text in another pitch still starts exactly at its
// column and only its own characters are narrower or wider.
struct VORNA_PLATFORM_API TGridSettings {
    int lines = 66;
    int columns = 80;
    TTamanhoQteLPP lpp = TTamanhoQteLPP::Seis;
    TFonteTamanho defaultSize = TFonteTamanho::S10cpp;

    double columnWidthInches() const { return 1.0 / charsPerInch(defaultSize); }
    double lineHeightInches() const { return 1.0 / linesPerInch(lpp); }
    double pageWidthInches() const { return columns * columnWidthInches(); }
    double pageHeightInches() const { return lines * lineHeightInches(); }
};

// One text as it was placed: grid line and column counted from 1, the text
// uncut, its style flags and colour (invalid = the printer's own colour).
struct VORNA_PLATFORM_API TPlacedText {
    int line = 1;
    int col = 1;
    QString text;
    int style = 0;
    QColor color;

    bool operator==(const TPlacedText&) const = default;
};

struct VORNA_PLATFORM_API TTextPage {
    QList<TPlacedText> texts; // in the order they were placed

    // Highest line holding a text; 0 for a blank page.
    int lastLine() const;
};

// Something the user must be told about a job whose pages still print as
// they were laid out (a text placed over another part of a fixed form, say).
struct VORNA_PLATFORM_API TTextJobWarning {
    int page = 1; // page of the job it concerns, from 1
    QString message;

    bool operator==(const TTextJobWarning&) const = default;
};

// The pages of one job together with the grid they were laid out on. Every
// output (preview, printer, PDF, ESC/P, text dump) renders this model; the
// warnings travel with the pages for the preview to show and never print.
struct VORNA_PLATFORM_API TTextDocument {
    TGridSettings grid;
    QList<TTextPage> pages;
    QList<TTextJobWarning> warnings; // in the order they were reported

    int pageCount() const { return static_cast<int>(pages.size()); }
    // True when no text was placed on any page.
    bool isBlank() const;
};

// Control characters would break a line of the dump or move the paper of a
// raw printer; every output shows them as blanks.
VORNA_PLATFORM_API QString printableText(const QString& text);

} // namespace vorna
