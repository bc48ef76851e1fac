/*
 * Renders each page as rows of characters by writing every placed text into a string row at its
 * column, then joins pages with a separator line in dumpText.
 */
#include "platform/textprint/text_dump.h"

#include <algorithm>

namespace vorna {

QStringList dumpPage(const TTextDocument& doc, int pageIndex)
{
    const TTextPage& page = doc.pages.at(pageIndex);
    QStringList lines(std::max(doc.grid.lines, page.lastLine()));
    for (const TPlacedText& t : page.texts) {
        QString& row = lines[t.line - 1];
        const QString text = printableText(t.text);
        const qsizetype start = t.col - 1;
        // Pads with blanks first, so a text at column 10 of an empty row lands after nine spaces.
        if (row.size() < start + text.size())
            row.resize(start + text.size(), QLatin1Char(' '));
        row.replace(start, text.size(), text);
    }
    for (QString& row : lines) {
        qsizetype end = row.size();
        while (end > 0 && row.at(end - 1) == QLatin1Char(' '))
            --end;
        row.truncate(end);
    }
    return lines;
}

QString dumpPageSeparator(int nextPage)
{
    return QStringLiteral("==== página %1 ====").arg(nextPage);
}

QString dumpText(const TTextDocument& doc)
{
    QString out;
    for (int p = 0; p < doc.pageCount(); ++p) {
        if (p > 0)
            out += dumpPageSeparator(p + 1) + QLatin1Char('\n');
        for (const QString& line : dumpPage(doc, p))
            out += line + QLatin1Char('\n');
    }
    return out;
}

} // namespace vorna
