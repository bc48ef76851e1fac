/*
 * Turns a laid-out text document into an ESC/P byte stream for a character printer. encodeEscP
 * resets the printer and sets line spacing and page length, then walks each page line by line,
 * moving to each text's column and sending style commands only when PrinterState shows a change.
 * The state carries over from page to page within one call. escpText reduces non-ASCII characters
 * to an ASCII base letter or '?'.
 */
#include "platform/textprint/escp_encoder.h"

#include <QtMath>
#include <algorithm>

namespace vorna {

namespace {

constexpr char ESC = 0x1B;
constexpr char SI = 0x0F;  // condensed on
constexpr char DC2 = 0x12; // condensed off
constexpr char FF = 0x0C;

// What the printer currently does, so that commands go out only on change.
struct PrinterState {
    // Starts at 10 cpi with every attribute off, which is the state encodeEscP assumes after
    // sending ESC @.
    int basePitch = 10;
    bool condensed = false;
    bool expanded = false;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

void setPitch(QByteArray& out, PrinterState& state, int pitch)
{
    // 17 and 20 cpi are the condensed forms of 10 and 12 cpi.
    const int base = pitch == 17 ? 10 : pitch == 20 ? 12 : pitch;
    const bool condensed = pitch == 17 || pitch == 20;
    if (base != state.basePitch) {
        out += ESC;
        out += base == 10 ? 'P' : base == 12 ? 'M' : 'g';
        state.basePitch = base;
    }
    if (condensed != state.condensed) {
        out += condensed ? SI : DC2;
        state.condensed = condensed;
    }
}

// A command that switches an attribute on or off; the arguments carry their
// size because several of them end in a NUL byte.
void setSwitch(QByteArray& out, bool& current, bool wanted, QByteArrayView on, QByteArrayView off)
{
    if (current == wanted)
        return;
    out += ESC;
    out += wanted ? on : off;
    current = wanted;
}

void setStyle(QByteArray& out, PrinterState& state, int style, const TGridSettings& grid)
{
    setPitch(out, state, textPitch(style, grid.defaultSize));
    setSwitch(out, state.expanded, style & TextStyle::Expanded, QByteArrayView("W\x01", 2), QByteArrayView("W\x00", 2));
    setSwitch(out, state.bold, style & TextStyle::Bold, "E", "F");
    setSwitch(out, state.italic, style & TextStyle::Italic, "4", "5");
    setSwitch(out, state.underline, style & TextStyle::Underline, QByteArrayView("-\x01", 2), QByteArrayView("-\x00", 2));
}

void moveToColumn(QByteArray& out, int col, const TGridSettings& grid)
{
    // ESC $ takes an absolute position in 1/60 inch, low byte first: column 11 at 10 cpi is
    // 10*60/10 = 60 units, sent as 0x3C 0x00. The grid's default size sets the scale, not the
    // text's own pitch.
    const int units = qRound((col - 1) * 60.0 / charsPerInch(grid.defaultSize));
    out += ESC;
    out += '$';
    out += char(units & 0xFF);
    out += char((units >> 8) & 0xFF);
}

} // namespace

QByteArray escpText(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : printableText(text)) {
        if (c.unicode() < 0x80) {
            out += char(c.unicode());
            continue;
        }
        // NFKD splits a letter from its accents, so "é" gives "e"; a first part outside printable
        // ASCII becomes '?'.
        const QString folded = QString(c).normalized(QString::NormalizationForm_KD);
        const QChar first = folded.isEmpty() ? QChar() : folded.front();
        out += first.unicode() >= 0x20 && first.unicode() < 0x7F ? char(first.unicode()) : '?';
    }
    return out;
}

QByteArray encodeEscP(const TTextDocument& doc)
{
    const TGridSettings& grid = doc.grid;
    QByteArray out;
    out += ESC;
    out += '@';
    out += ESC;
    // ESC 0 sets 1/8-inch line spacing and ESC 2 sets 1/6-inch spacing.
    out += grid.lpp == TTamanhoQteLPP::Oito ? '0' : '2';
    // ESC C takes the page length as one byte, so longer pages leave the printer's own length in
    // place.
    if (grid.lines <= 127) {
        out += ESC;
        out += 'C';
        out += char(grid.lines);
    }
    // A blank document yields only the setup commands, without form feeds.
    if (doc.isBlank())
        return out;

    PrinterState state;
    for (const TTextPage& page : doc.pages) {
        QList<const TPlacedText*> texts;
        for (const TPlacedText& t : page.texts)
            texts.append(&t);
        // The stable sort keeps document order among texts placed at the same line and column.
        std::stable_sort(texts.begin(), texts.end(), [](const TPlacedText* a, const TPlacedText* b) {
            return a->line != b->line ? a->line < b->line : a->col < b->col;
        });
        auto next = texts.cbegin();
        const int last = page.lastLine();
        // Every line up to the last gets CR LF even when empty, since line feeds alone carry the
        // vertical position.
        for (int line = 1; line <= last; ++line) {
            for (; next != texts.cend() && (*next)->line == line; ++next) {
                moveToColumn(out, (*next)->col, grid);
                setStyle(out, state, (*next)->style, grid);
                out += escpText((*next)->text);
            }
            out += "\r\n";
        }
        // The form feed ends the page, so the next page starts at its top.
        out += FF;
    }
    return out;
}

} // namespace vorna
