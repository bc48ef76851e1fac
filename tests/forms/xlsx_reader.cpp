/*
 * Runs the outside xlsx reader script under the system Python and parses its JSON output; the
 * helpers pick out a cell or the sheet names.
 */
#include "xlsx_reader.h"

#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

namespace vorna::test {

QJsonObject ReadWorkbook(const QString& path, bool outline) {
    QProcess reader;
    QStringList args{QStringLiteral(VORNA_READ_XLSX_SCRIPT)};
    if (outline)
        args << QStringLiteral("--outline");
    // The system's interpreter, where the distribution's openpyxl lives.
    reader.start(QStringLiteral("/usr/bin/python3"), args << path);
    // Waits up to 300000 ms; a timeout or a non-zero exit fails the test and returns an empty
    // object.
    if (!reader.waitForFinished(300000) || reader.exitCode() != 0) {
        ADD_FAILURE() << "openpyxl could not read " << path.toStdString() << ": "
                      << reader.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

QJsonObject CellAt(const QJsonArray& rows, int row, int column) {
    // An index out of range gives an empty object, not a crash.
    return rows.at(row).toArray().at(column).toObject();
}

QStringList SheetNames(const QJsonObject& book) {
    QStringList names;
    for (const QJsonValue& v : book[QStringLiteral("sheets")].toArray())
        names << v.toString();
    return names;
}

} // namespace vorna::test
