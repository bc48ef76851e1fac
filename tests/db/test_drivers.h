#pragma once

#include "platform/db/connection.h"
#include "test_database.h"

#include <QString>
#include <gtest/gtest.h>
#include <string>

namespace vorna {
class TSession;
}

namespace vorna::test {

// The two roads to a test database: the embedded driver, and ODBC (unixODBC,
// the SQLite ODBC driver, the schema files attached and the connection
// wrapped as the embedded driver wraps one by a test extension,
// vorna_test_schema_folder.so). Routines a test registers on the embedded
// connection itself cannot go the second way.
enum class Driver { Embedded, Odbc };
std::string driverName(const ::testing::TestParamInfo<Driver>& info);

// Opens the test database in `session` through `driver`; `user` is the
// session's user (through ODBC the extension's, VORNA).
TDbHandle openTestDatabase(TSession& session, const TestDatabase& data, Driver driver,
                           const QString& user = QStringLiteral("vorna"));
// The same for a folder of schema files a test made itself.
TDbHandle openTestFolder(TSession& session, const QString& folder, Driver driver,
                         const QString& user = QStringLiteral("vorna"));

} // namespace vorna::test

// Runs a value-parameterised suite once through each driver:
//   TEST_P(Fixture, Name) with INSTANTIATE_DRIVERS(Fixture).
#define INSTANTIATE_DRIVERS(fixture)                                                                          \
    INSTANTIATE_TEST_SUITE_P(Drivers, fixture,                                                                \
                             ::testing::Values(::vorna::test::Driver::Embedded, ::vorna::test::Driver::Odbc), \
                             ::vorna::test::driverName)
