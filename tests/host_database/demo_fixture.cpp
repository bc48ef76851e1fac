/*
 * Supports the demo database tests. One temporary folder and one random role password are shared
 * by a whole suite: SetUpTestSuite creates them and TearDownTestSuite deletes the folder. Each
 * test's session gets the server routines hook in the constructor. open() connects through the
 * driver the test chooses and keeps every database it opens, so the destructor can close them.
 * query, scalar and exec run statements on that same session against a named database.
 */
#include "tests/host_database/demo_fixture.h"

#include "host/database/demo_database.h"
#include "platform/db/drivers/sqlite/sqlite_connection.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

namespace demo_test {

namespace {
// folder() dereferences g_dir, so it may be called only between SetUpTestSuite and
// TearDownTestSuite.
QTemporaryDir* g_dir = nullptr;
QString g_password;
} // namespace

std::string demoDriverName(const ::testing::TestParamInfo<DemoDriver>& info)
{
    return info.param == DemoDriver::Embedded ? "Embedded" : "Odbc";
}

QString demoOdbcConnectionString(const QString& folder)
{
    // The Database entry points at the file of the first schema in demoSchemas().
    return QStringLiteral("DRIVER=%1;Database=%2;LoadExt=%3;NoCreat=1;Timeout=5000")
        .arg(QStringLiteral(VORNA_SQLITE_ODBC_DRIVER),
             vorna::demo::demoSchemaFile(folder, vorna::demo::demoSchemas().first()),
             QStringLiteral(VORNA_DEMO_ROUTINES_EXTENSION));
}

QString makeRolePassword()
{
    // The first character is drawn from the 26 letters only, and the loop adds 28 characters from
    // all 36 symbols, for a length of 29.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // An unquoted Oracle password begins with a letter.
    QString s(QLatin1Char(alphabet[QRandomGenerator::global()->bounded(26)]));
    for (int i = 1; i < 29; ++i)
        s += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(36)]);
    return s;
}

void DemoDatabaseTest::SetUpTestSuite()
{
    g_dir = new QTemporaryDir();
    ASSERT_TRUE(g_dir->isValid());
    g_password = makeRolePassword();
    vorna::demo::createDemoDatabase(g_dir->path(), g_password, false);
}

void DemoDatabaseTest::TearDownTestSuite()
{
    delete g_dir;
    g_dir = nullptr;
}

const QString& DemoDatabaseTest::folder()
{
    // A static copy refreshed on each call, so the returned reference outlives the call.
    static QString path;
    path = g_dir->path();
    return path;
}

const QString& DemoDatabaseTest::rolePassword()
{
    return g_password;
}

DemoDatabaseTest::DemoDatabaseTest()
{
    vorna::demo::installServerRoutinesHook(session_);
}

DemoDatabaseTest::~DemoDatabaseTest()
{
    for (auto& db : databases_)
        db->Close();
}

vorna::TDatabase& DemoDatabaseTest::open(const QString& name, const QString& user)
{
    // No owner is given; the object lives in databases_ and uses the test's session.
    auto db = std::make_unique<vorna::TDatabase>(nullptr, &session_);
    db->setDatabaseName(name);
    db->setLoginPrompt(false);
    // Through ODBC only the connection string is passed, so `user` goes unused on that path. The
    // embedded driver gets the folder and the user.
    if (driver() == DemoDriver::Odbc) {
        db->setDriverName(QStringLiteral("ODBC"));
        db->setParams(vorna::TStrings{QStringLiteral("SERVER NAME=") + demoOdbcConnectionString(folder())});
    } else {
        db->setDriverName(QStringLiteral("ORACLE"));
        db->setParams(vorna::TStrings{QStringLiteral("SERVER NAME=") + folder(),
                                      QStringLiteral("USER NAME=") + user});
    }
    db->Open();
    // The unique_ptr keeps the object at the same address when the vector grows, so the returned
    // reference stays valid.
    databases_.push_back(std::move(db));
    return *databases_.back();
}

vorna::TSqliteConnection& DemoDatabaseTest::connectionOf(vorna::TDatabase& db)
{
    // dynamic_cast yields null for any other handle type, which is then reported by throwing.
    auto* c = dynamic_cast<vorna::TSqliteConnection*>(db.Handle());
    if (!c)
        throw std::runtime_error("not an SQLite connection");
    return *c;
}

std::unique_ptr<vorna::TQuery> DemoDatabaseTest::query(const QStringList& lines,
                                                       const QString& database)
{
    auto q = std::make_unique<vorna::TQuery>(nullptr, &session_);
    q->setDatabaseName(database);
    for (const QString& line : lines)
        q->SQL().Add(line);
    return q;
}

QVariant DemoDatabaseTest::scalar(const QString& sql, const QString& database)
{
    auto q = query({sql}, database);
    q->Open();
    // Eof right after Open means there are no rows, which gives the null QVariant.
    return q->Eof() ? QVariant() : q->Fields(0).Value();
}

void DemoDatabaseTest::exec(const QString& sql, const QString& database)
{
    auto q = query({sql}, database);
    q->ExecSQL();
}

} // namespace demo_test
