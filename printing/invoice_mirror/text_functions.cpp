/*
 * Shapes text for a fixed-column printer. It trims spaces, pads to a width, folds accented letters
 * to plain ones and splits multi-line text at carriage returns. RemoveAcentos keeps the length by
 * mapping one character to one, using a table built once for code points below 0x180 and a switch
 * for the rest. ImprimeLinhas folds the text first and then moves the caller's line counters as it
 * prints.
 */
#include "printing/invoice_mirror/text_functions.h"

#include "platform/textprint/rdprint.h"

#include <array>

namespace vorna {

QString SemBrancos(const QString& texto)
{
    qsizetype end = texto.size();
    // For example, "  ab c  " gives "ab c"; a text of spaces only brings end down to 0 and gives
    // an empty string.
    while (end > 0 && texto.at(end - 1) == QLatin1Char(' '))
        --end;
    qsizetype start = 0;
    while (start < end && texto.at(start) == QLatin1Char(' '))
        ++start;
    return texto.mid(start, end - start);
}

namespace {

// Folding table of the characters below U+0180 (Latin-1 and Latin
// Extended-A); the few above it are handled by foldWide.
const std::array<char16_t, 0x180>& foldTable()
{
    // The table is built once, on first use, as a function-local static; it starts as the
    // identity, so characters not listed map to themselves.
    static const std::array<char16_t, 0x180> table = [] {
        std::array<char16_t, 0x180> t{};
        for (char16_t c = 0; c < t.size(); ++c)
            t[c] = c;
        // Each list is a zero-terminated UTF-16 string, and every character in it is mapped to the
        // one target.
        auto map = [&t](const char16_t* from, char16_t to) {
            for (; *from; ++from)
                t[*from] = to;
        };
        map(u"\"'\u00A3\u00A4\u00A9\u00AC\u00B1\u00B6\u00BC\u00BD\u00BE\u00BF\u00DE\u00F7\u00FE", u' ');
        map(u"\u00C0\u00C1\u00C2\u00C3\u00C4\u00C5\u00C6", u'A');
        map(u"\u00E0\u00E1\u00E2\u00E3\u00E4\u00E5\u00E6\u00A6\u00AA", u'a');
        map(u"\u00C7", u'C');
        map(u"\u00E7\u00A2", u'c');
        map(u"\u00C8\u00C9\u00CA\u00CB", u'E');
        map(u"\u00E8\u00E9\u00EA\u00EB", u'e');
        map(u"\u00CC\u00CD\u00CE\u00CF\u00A1", u'I');
        map(u"\u00EC\u00ED\u00EE\u00EF", u'i');
        map(u"\u00D0", u'D');
        map(u"\u00D1", u'N');
        map(u"\u00F1", u'n');
        map(u"\u00D2\u00D3\u00D4\u00D5\u00D6\u00D8", u'O');
        map(u"\u00F2\u00F3\u00F4\u00F5\u00F6\u00F8\u00A7\u00B0\u00BA", u'o');
        map(u"\u00D9\u00DA\u00DB", u'U');
        map(u"\u00F9\u00FA\u00FB\u00B5", u'u');
        map(u"\u00DD\u0178", u'Y');
        map(u"\u00FD\u00FF\u00A5", u'y');
        map(u"\u00DF", u'b');
        map(u"\u00B2", u'2');
        map(u"\u00B3", u'3');
        map(u"\u0152", u'R');
        map(u"\u0153\u0160", u'S');
        map(u"\u017D", u'Z');
        map(u"\u017E", u'z');
        return t;
    }();
    return table;
}

char16_t foldWide(char16_t c)
{
    switch (c) {
    case u'\u201D': // right double quotation mark
    case u'\u2020': // dagger
    case u'\u2021': // double dagger
        return u' ';
    case u'\u0192': return u'f'; // f with hook
    default: return c;
    }
}

} // namespace

QString JustificaDireita(const QString& texto, int largura)
{
    const QString t = SemBrancos(texto);
    // For example, "  42" with width 7 is trimmed to "42" and padded with 5 spaces in front; a
    // text longer than the width comes back trimmed but not cut.
    return t.size() < largura ? QString(largura - t.size(), QLatin1Char(' ')) + t : t;
}

QString JustificaEsquerda(const QString& texto, int largura)
{
    const QString t = SemBrancos(texto);
    return t.size() < largura ? t + QString(largura - t.size(), QLatin1Char(' ')) : t;
}

QString RemoveAcentos(const QString& texto)
{
    const auto& table = foldTable();
    QString out = texto;
    for (QChar& ch : out) {
        const char16_t c = ch.unicode();
        // Characters below 0x180 go through the table, and others go through foldWide, so one
        // character maps to exactly one.
        ch = QChar(c < table.size() ? table[c] : foldWide(c));
    }
    return out;
}

void ImprimeLinhas(const QString& texto, int coluna, int& linha, int& contaLinhas, TRDprint& impressora)
{
    // Without a carriage return the text goes out in one PutText, and neither counter moves.
    if (!texto.contains(QLatin1Char('\r'))) {
        impressora.PutText(linha, coluna, RemoveAcentos(texto));
        return;
    }
    QString resto = RemoveAcentos(texto);
    while (!resto.isEmpty()) {
        resto.remove(QLatin1Char('\n'));
        // For example, "A\r\nB" prints "A" on linha, moves both counters down by one and prints
        // "B"; a text ending in "\r" leaves linha moved past its last printed segment.
        const qsizetype cr = resto.indexOf(QLatin1Char('\r'));
        if (cr < 0) {
            impressora.PutText(linha, coluna, resto);
            return;
        }
        impressora.PutText(linha, coluna, resto.left(cr));
        resto = resto.mid(cr + 1);
        ++linha;
        ++contaLinhas;
    }
}

} // namespace vorna
