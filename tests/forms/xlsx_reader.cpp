#include "xlsx_reader.h"

#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

namespace vorna::test {

QJsonObject ReadWorkbook(const QString& path) {
    QProcess reader;
    // The system's interpreter, where the distribution's openpyxl lives.
    reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VORNA_READ_XLSX_SCRIPT), path});
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0) {
        ADD_FAILURE() << "openpyxl could not read " << path.toStdString() << ": "
                      << reader.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

} // namespace vorna::test
