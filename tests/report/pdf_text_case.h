#pragma once

// One report page of arbitrary text through the PDF writer, as the fuzz
// target and its corpus replay both drive it.

#include <QByteArray>
#include <QString>

namespace vorna::test {

// The text a fuzz input stands for. Its first byte chooses how the rest is
// read: as UTF-16 code units (lone surrogates included, as a database may
// hand them over), as UTF-8 (invalid bytes included) or as code points of
// every plane, three bytes each. Its second byte chooses the font.
QString FuzzText(const QByteArray& input);

// The PDF the writer makes of a page holding `text`: in short pieces, one
// to a line, and whole in a box too narrow for it. Empty when the writer
// declines the page or fails.
QByteArray WriteTextPdf(const QString& text, quint8 style);

// What is wrong with the file's structure (header, objects where the
// cross-reference table puts them, trailer), empty when nothing is.
QString PdfStructureError(const QByteArray& pdf);

// Whether `text` holds only characters a PDF text string can carry.
bool IsValidPdfText(const QString& text);

} // namespace vorna::test
