#pragma once

#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/session.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace vorna {
class TSqliteConnection;
}

namespace demo_test {

// A role password made up for the test run: the real one is a setting and
// never appears in code.
QString makeRolePassword();

// The two ways a program reaches the demo database: the embedded driver,
// and ODBC (unixODBC's driver manager, the SQLite ODBC driver, the demo
// routines loaded into its connection as an SQLite extension).
enum class DemoDriver { Embedded, Odbc };
std::string demoDriverName(const ::testing::TestParamInfo<DemoDriver>& info);

// The ODBC connection string of the demo database in `folder`.
QString demoOdbcConnectionString(const QString& folder);

// One demo database per test suite, created in a temporary folder, and a
// session of its own per test with the server routines hooked in.
class DemoDatabaseTest : public ::testing::Test {
protected:
    // The driver open() connects through; the embedded one unless the test
    // is one of a suite run over both (DemoDriversTest).
    virtual DemoDriver driver() const { return DemoDriver::Embedded; }

    static void SetUpTestSuite();
    static void TearDownTestSuite();

    static const QString& folder();
    static const QString& rolePassword();

    DemoDatabaseTest();
    ~DemoDatabaseTest() override;

    // A database component named `name` connected as `user` (through ODBC
    // the demo routines always see the demo's user, DEMO).
    vorna::TDatabase& open(const QString& name = QStringLiteral("Data_Base"),
                           const QString& user = QStringLiteral("DEMO"));
    vorna::TSqliteConnection& connectionOf(vorna::TDatabase& db);

    // A query whose statement is added line by line, as the plug-in does.
    std::unique_ptr<vorna::TQuery> query(const QStringList& lines,
                                         const QString& database = QStringLiteral("Data_Base"));
    // Runs a statement and returns the first column of its first row (null
    // when there is no row).
    QVariant scalar(const QString& sql, const QString& database = QStringLiteral("Data_Base"));
    void exec(const QString& sql, const QString& database = QStringLiteral("Data_Base"));

    vorna::TSession session_{QStringLiteral("demo-db-test")};
    std::vector<std::unique_ptr<vorna::TDatabase>> databases_;
};

// A test that runs once through each driver:
//   TEST_P(Fixture, Name) with INSTANTIATE_DEMO_DRIVERS(Fixture).
class DemoDriversTest : public DemoDatabaseTest, public ::testing::WithParamInterface<DemoDriver> {
protected:
    DemoDriver driver() const override { return GetParam(); }
};

#define INSTANTIATE_DEMO_DRIVERS(fixture)                                                               \
    INSTANTIATE_TEST_SUITE_P(Drivers, fixture,                                                          \
                             ::testing::Values(::demo_test::DemoDriver::Embedded,                       \
                                               ::demo_test::DemoDriver::Odbc),                          \
                             ::demo_test::demoDriverName)

} // namespace demo_test
