/*
 * Maps each Driver to a name for gtest's parameterised test names and opens a test folder through
 * that driver.
 */
#include "test_drivers.h"

#include "platform/db/session.h"

namespace vorna::test {

std::string driverName(const ::testing::TestParamInfo<Driver>& info) {
    return info.param == Driver::Embedded ? "Embedded" : "Odbc";
}

TDbHandle openTestDatabase(TSession& session, const TestDatabase& data, Driver driver, const QString& user) {
    return openTestFolder(session, data.folder(), driver, user);
}

TDbHandle openTestFolder(TSession& session, const QString& folder, Driver driver, const QString& user) {
    if (driver == Driver::Embedded)
        return session.openConnection(QStringLiteral("SQLITE"), TStrings{QStringLiteral("SERVER NAME=") + folder,
                                                                         QStringLiteral("USER NAME=") + user});
    // Through ODBC the folder becomes part of a connection string naming folder/VORNA.db and the
    // schema-folder extension to load; the user argument is not passed on this way.
    return session.openConnection(
        QStringLiteral("ODBC"),
        TStrings{QStringLiteral("SERVER NAME=DRIVER=%1;Database=%2/VORNA.db;LoadExt=%3;NoCreat=1")
                     .arg(QStringLiteral(VORNA_SQLITE_ODBC_DRIVER), folder,
                          QStringLiteral(VORNA_TEST_SCHEMA_FOLDER_EXTENSION))});
}

} // namespace vorna::test
