#pragma once

#include <QJsonObject>
#include <QString>

namespace vorna::test {

// Reads a workbook with an xlsx reader we did not write (openpyxl, through
// the system's Python): {"sheets": [names], "rows": [[{"t": type, "v":
// value, "format": number format}]], "widths": {column letter: width}} for
// the first sheet. Fails the test when the reader cannot read the file.
QJsonObject ReadWorkbook(const QString& path);

} // namespace vorna::test
