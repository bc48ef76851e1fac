#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace vorna::test {

// Reads a workbook with an xlsx reader we did not write (openpyxl, through
// the system's Python): {"sheets": [names], "rows": [[{"t": type, "v":
// value, "format": number format, "shown": a text as a spreadsheet shows
// it}]], "widths": {column letter: width}} for the first sheet, and
// "others": the rows of every further sheet. Fails the test when the reader
// cannot read the file. With `outline` (for workbooks too big to print
// whole) the sheets are streamed instead: {"sheets": [names], "outline":
// [{"rows": count, "head": [first two rows], "last": last row}]}.
QJsonObject ReadWorkbook(const QString& path, bool outline = false);

// A cell of rows as ReadWorkbook gives them; the sheet names of a workbook.
QJsonObject CellAt(const QJsonArray& rows, int row, int column);
QStringList SheetNames(const QJsonObject& book);

} // namespace vorna::test
