#include "data/text_helpers.h"

namespace vorna {

QString SubstituiTexto(const QString& texto, const QString& antigo, const QString& novo) {
    if (antigo.isEmpty())
        return texto;
    QString result;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = texto.indexOf(antigo, from, Qt::CaseSensitive);
        if (at < 0) {
            result += QStringView(texto).mid(from);
            return result;
        }
        result += QStringView(texto).mid(from, at - from);
        result += novo;
        from = at + antigo.size();
    }
}

namespace {
// Blanks and control characters, as the trimming of the original texts saw them.
bool isTrimmed(QChar c) { return c.unicode() <= 0x20; }

QString trimBlanksAndControls(const QString& s) {
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isTrimmed(s[b]))
        ++b;
    while (e > b && isTrimmed(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}
} // namespace

QString TextoEmUmaLinha(const QString& texto) {
    QString result;
    QString line;
    const qsizetype n = texto.size();
    auto flush = [&] {
        result += trimBlanksAndControls(line);
        result += QLatin1Char(' ');
        line.clear();
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = texto[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            flush();
            if (c == QLatin1Char('\r') && i + 1 < n && texto[i + 1] == QLatin1Char('\n'))
                ++i;
        } else {
            line += c;
        }
    }
    // The text after the last line break is a line of its own; a text that
    // ends with a break has no empty last line.
    if (!line.isEmpty())
        flush();
    qsizetype b = 0;
    qsizetype e = result.size();
    while (b < e && result[b] == QLatin1Char(' '))
        ++b;
    while (e > b && result[e - 1] == QLatin1Char(' '))
        --e;
    return result.mid(b, e - b);
}

QString AlinhaDireita(const QString& texto, int largura) {
    if (texto.size() >= largura)
        return texto;
    return QString(largura - texto.size(), QLatin1Char(' ')) + texto;
}

} // namespace vorna
