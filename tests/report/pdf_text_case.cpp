/*
 * Helpers for fuzzing the PDF writer. FuzzText turns raw bytes into a QString of arbitrary UTF-16.
 * WriteTextPdf lays that text on one A4 page and writes it with PdfReportWriter into memory.
 * PdfStructureError checks the result's header, cross-reference table and trailer, and
 * IsValidPdfText tells whether a text holds only characters allowed in it.
 */
#include "pdf_text_case.h"

#include "platform/report/pdf_report_writer.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>

namespace vorna::test {

QString FuzzText(const QByteArray& input)
{
    // The first byte picks the decoding, the second is skipped and the rest is the payload; input
    // shorter than two bytes gives an empty text.
    if (input.size() < 2)
        return {};
    const QByteArray data = input.mid(2);
    QString text;
    switch (quint8(input.at(0)) % 3) {
    case 0:
        // Little-endian byte pairs become UTF-16 units as they stand, so lone surrogates can
        // appear; an odd last byte is dropped.
        for (qsizetype i = 0; i + 1 < data.size(); i += 2)
            text += QChar(char16_t(quint8(data.at(i)) | quint8(data.at(i + 1)) << 8));
        break;
    case 1: text = QString::fromUtf8(data); break;
    default:
        // Three big-endian bytes make a value reduced into the Unicode range; e.g. 01 00 00 gives
        // U+10000, stored as the pair D800 DC00.
        for (qsizetype i = 0; i + 2 < data.size(); i += 3) {
            const char32_t c =
                (char32_t(quint8(data.at(i))) << 16 | char32_t(quint8(data.at(i + 1))) << 8 | quint8(data.at(i + 2)))
                % 0x110000;
            if (c < 0x10000) {
                text += QChar(char16_t(c));  // a surrogate stays a lone one
            } else {
                text += QChar(QChar::highSurrogate(c));
                text += QChar(QChar::lowSurrogate(c));
            }
        }
        break;
    }
    return text;
}

QByteArray WriteTextPdf(const QString& text, quint8 style)
{
    static const char* const families[] = {"Arial", "Times New Roman", "DejaVu Sans", "Courier New"};
    QFont font(QString::fromLatin1(families[style & 3]));
    // Bits 2 and 3 choose 6, 9.5, 13 or 16.5 points; bits 0 and 1 pick the family, bit 4 bold, bit
    // 5 italic, bit 6 right alignment, and bit 7 centring when bit 6 is clear.
    font.setPointSizeF(6.0 + (style >> 2 & 3) * 3.5);
    font.setBold(style & 16);
    font.setItalic(style & 32);
    const Qt::Alignment alignment = style & 64 ? Qt::AlignRight : (style & 128 ? Qt::AlignHCenter : Qt::AlignLeft);

    TppPage page;
    page.absolutePageNo = 1;
    page.paperSize = QSizeF(210, 297);
    double top = 10;
    // The text is cut every 40 UTF-16 units, which can split a surrogate pair, into 6 mm rows from
    // 10 mm; rows stop before 270 mm, at most 44 of them.
    for (qsizetype at = 0; at < text.size() && top < 270; at += 40, top += 6)
        page.commands.emplace_back(TppDrawText{QRectF(10, top, 190, 6), font, Qt::black, alignment, text.mid(at, 40)});
    // The whole text again in a 30 mm box, far narrower than most of it.
    page.commands.emplace_back(TppDrawText{QRectF(10, 280, 30, 6), font, QColor(0x20, 0x40, 0x80), alignment, text});
    page.commands.emplace_back(TppDrawLine{QPointF(10, 287), QPointF(200, 287)});
    const std::vector<TppPage> pages{page};

    PdfReportWriter writer(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()),
                           text.left(20), QStringLiteral("fuzz"));
    // Either step failing yields an empty array, which a caller can tell apart from a written PDF.
    if (!writer.Prepare(pages, 1, 1))
        return {};
    QByteArray pdf;
    QBuffer out(&pdf);
    out.open(QIODevice::WriteOnly);
    if (!writer.Write(out, {}))
        return {};
    return pdf;
}

QString PdfStructureError(const QByteArray& pdf)
{
    if (!pdf.startsWith("%PDF-1."))
        return QStringLiteral("no header");
    if (!pdf.endsWith("%%EOF\n"))
        return QStringLiteral("no end of file mark");
    const qsizetype start = pdf.lastIndexOf("startxref\n");
    if (start < 0)
        return QStringLiteral("no startxref");
    bool ok = false;
    // The offset is the text between the startxref line and the next newline.
    const qsizetype xref = pdf.mid(start + 10, pdf.indexOf('\n', start + 10) - start - 10).toLongLong(&ok);
    if (!ok || xref <= 0 || xref >= pdf.size() || !pdf.mid(xref).startsWith("xref\n0 "))
        return QStringLiteral("startxref does not point at the table");
    // Adding 7 skips "xref\n0 " to reach the entry count.
    const qsizetype countEnd = pdf.indexOf('\n', xref + 7);
    const int count = pdf.mid(xref + 7, countEnd - xref - 7).toInt(&ok);
    if (!ok || count < 2)
        return QStringLiteral("bad object count");
    qsizetype entry = countEnd + 1;
    // Each cross-reference entry is 20 bytes: a 10-digit offset, a space, a 5-digit generation, a
    // space, the type letter at index 17, and a space-newline end.
    for (int id = 0; id < count; ++id, entry += 20) {
        const QByteArray line = pdf.mid(entry, 20);
        if (line.size() != 20 || !line.endsWith(" \n"))
            return QStringLiteral("bad table entry %1").arg(id);
        // Only in-use entries, marked 'n', point at objects; free ones are skipped.
        if (line.at(17) != 'n')
            continue;
        const qsizetype at = line.left(10).toLongLong(&ok);
        if (!ok || !pdf.mid(at).startsWith(QByteArray::number(id) + " 0 obj\n"))
            return QStringLiteral("object %1 is not where the table puts it").arg(id);
    }
    if (!pdf.mid(entry).startsWith("trailer\n<</Size " + QByteArray::number(count) + ' '))
        return QStringLiteral("no trailer after the table");
    return {};
}

// Accepts text free of control characters, lone surrogates and Unicode noncharacters; an empty
// text is valid.
bool IsValidPdfText(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            // A supplementary code point ending in FFFE or FFFF is a noncharacter.
            if ((QChar::surrogateToUcs4(c, text.at(i + 1)) & 0xFFFE) == 0xFFFE)
                return false;
            ++i;
            continue;
        }
        const char16_t u = c.unicode();
        // Rejected here: lone surrogates, C0 controls including tab and newline, DEL and the C1
        // controls, U+FDD0 to U+FDEF, and U+FFFE and U+FFFF.
        if (c.isSurrogate() || u < 0x20 || (u >= 0x7F && u < 0xA0) || (u >= 0xFDD0 && u <= 0xFDEF) || u >= 0xFFFE)
            return false;
    }
    return true;
}

} // namespace vorna::test
