#pragma once

#include "platform/core/tstrings.h"

#include <QString>

namespace vorna::test {

// The SQLite ODBC driver the tests reach the engine through (found by the
// build, see cmake/VornaSqliteOdbc.cmake).
inline const char* kSqliteOdbcDriver = VORNA_SQLITE_ODBC_DRIVER;

// A connection string on an SQLite file; with routines, the test extension
// (the embedded driver's builtins, dialect catalogue and a few routines) is
// loaded into the connection.
inline QString OdbcConnectionString(const QString& file, bool withRoutines = true) {
    QString s = QStringLiteral("DRIVER=%1;Database=%2").arg(QString::fromLatin1(kSqliteOdbcDriver), file);
    if (withRoutines)
        s += QStringLiteral(";LoadExt=") + QStringLiteral(VORNA_ODBC_TEST_ROUTINES);
    return s;
}

inline TStrings OdbcParams(const QString& file, bool withRoutines = true) {
    return TStrings{QStringLiteral("SERVER NAME=") + OdbcConnectionString(file, withRoutines),
                    QStringLiteral("USER NAME=vorna")};
}

} // namespace vorna::test
