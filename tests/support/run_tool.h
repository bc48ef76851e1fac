#pragma once

// Runs a command-line tool the tests read our files with (pdftotext,
// pdffonts, pdftoppm, …) and returns what it printed; a tool that fails or
// hangs fails the test.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace vorna::test {

inline QString RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace vorna::test
