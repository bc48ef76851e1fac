// Creating the demo database folder.

#include "tests/host_database/demo_fixture.h"

#include "host/database/demo_database.h"
#include "platform/core/exception.h"
#include "tests/support/schema_lock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <sqlite3.h>

using namespace demo_test;
namespace demo = vorna::demo;

namespace {

// ASSERT_TRUE inside a void helper returns from the helper only, so the calling test carries on
// after a failed open.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Returns an empty value when the file cannot be opened, so two missing files compare equal.
// Otherwise it returns the SHA-256 of the whole content.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The folder lies two levels below a folder that does not exist yet, so creation has to make both
// levels.
TEST(DemoDatabaseCreation, CreatesTheSixSchemaFilesInANewFolder)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("nested/demo"));
    EXPECT_FALSE(demo::demoDatabaseExists(folder));
    demo::createDemoDatabase(folder, makeRolePassword(), false);
    EXPECT_TRUE(demo::demoDatabaseExists(folder));
    for (const QString& schema : demo::demoSchemas())
        EXPECT_TRUE(QFile::exists(QDir(folder).filePath(schema + QStringLiteral(".db"))));
}

TEST(DemoDatabaseCreation, RefusesAnExistingDatabaseUnlessToldToOverwrite)
{
    QTemporaryDir dir;
    const QString password = makeRolePassword();
    demo::createDemoDatabase(dir.path(), password, false);
    // These files are not schema files. They are checked again after the overwrite, which must
    // leave them in place.
    writeFile(dir.filePath(QStringLiteral("notas.txt")), "não apagar");
    writeFile(dir.filePath(QStringLiteral("OUTRO.db")), "outro banco");
    // The hash of VORNA_VEN shows that the refused creation did not touch the existing file.
    const QByteArray before = fileHash(demo::demoSchemaFile(dir.path(), QStringLiteral("VORNA_VEN")));

    try {
        demo::createDemoDatabase(dir.path(), password, false);
        FAIL() << "an existing database must be refused";
    } catch (const vorna::Exception& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Já existe um banco de demonstração")))
            << e.message().toStdString();
    }
    EXPECT_EQ(fileHash(demo::demoSchemaFile(dir.path(), QStringLiteral("VORNA_VEN"))), before);

    // A single leftover schema file is enough to refuse.
    QTemporaryDir partial;
    // A single empty VORNA_RH file does not count as an existing database, yet creation must still
    // refuse the folder.
    writeFile(demo::demoSchemaFile(partial.path(), QStringLiteral("VORNA_RH")), "");
    EXPECT_FALSE(demo::demoDatabaseExists(partial.path()));
    EXPECT_THROW(demo::createDemoDatabase(partial.path(), password, false), vorna::Exception);

    // With overwrite set, the same folder is accepted again.
    demo::createDemoDatabase(dir.path(), password, true);
    EXPECT_TRUE(demo::demoDatabaseExists(dir.path()));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("notas.txt"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("OUTRO.db"))));
}

// A whole database that another program keeps locked is in use, not
// unfinished: every check says so, naming the file, and none calls for a
// re-creation or reports a database that is not there.
TEST(DemoDatabaseCreation, AFileAnotherProgramKeepsLockedIsInUseNotUnfinished)
{
    QTemporaryDir dir;
    const QString password = makeRolePassword();
    demo::createDemoDatabase(dir.path(), password, false);
    const QByteArray before = fileHash(demo::demoSchemaFile(dir.path(), QStringLiteral("VORNA_VEN")));

    // A connection with the schemas attached, as a program opens them.
    sqlite3* raw = nullptr;
    // The schemas are attached to a :memory: main database, each under its own name.
    ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    // Closes the connection on every way out of the test, including the return made by a failed
    // ASSERT.
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> attached(raw, sqlite3_close);
    for (const QString& schema : demo::demoSchemas()) {
        const QByteArray attach = QStringLiteral("ATTACH DATABASE '%1' AS %2")
                                      .arg(demo::demoSchemaFile(dir.path(), schema), schema)
                                      .toUtf8();
        ASSERT_EQ(sqlite3_exec(raw, attach.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    }

    // All three entry points are run while VORNA_VEN is locked, and each must throw a message that
    // names that file.
    const struct {
        const char* name;
        std::function<void()> check;
    } checks[] = {
        {"exists", [&] { demo::demoDatabaseExists(dir.path()); }},
        {"create", [&] { demo::createDemoDatabase(dir.path(), password, false); }},
        {"attached", [&] { demo::requireCompleteDemoDatabase(raw); }},
    };
    {
        // The lock is held only inside this block.
        vorna::test::SchemaFileLock lock(demo::demoSchemaFile(dir.path(), QStringLiteral("VORNA_VEN")));
        ASSERT_TRUE(lock.held());
        for (const auto& c : checks) {
            SCOPED_TRACE(c.name);
            try {
                c.check();
                ADD_FAILURE() << "a locked file must be reported";
            } catch (const vorna::Exception& e) {
                const QString said = e.message();
                EXPECT_TRUE(said.contains(QStringLiteral("em uso por outro programa"))) << said.toStdString();
                EXPECT_TRUE(said.contains(QStringLiteral("VORNA_VEN.db"))) << said.toStdString();
                EXPECT_FALSE(said.contains(QStringLiteral("não está inteiro"))) << said.toStdString();
                EXPECT_FALSE(said.contains(QStringLiteral("init --force"))) << said.toStdString();
            }
        }
        // After release, the file is unchanged and all checks pass while `attached` stays open. An
        // attached connection on its own therefore does not count as a file in use.
        lock.release();
    }
    EXPECT_EQ(fileHash(demo::demoSchemaFile(dir.path(), QStringLiteral("VORNA_VEN"))), before);
    EXPECT_TRUE(demo::demoDatabaseExists(dir.path()));
    EXPECT_NO_THROW(demo::requireCompleteDemoDatabase(raw));
}

TEST(DemoDatabaseCreation, RefusesAnEmptyRolePasswordAndCreatesNothing)
{
    QTemporaryDir dir;
    EXPECT_THROW(demo::createDemoDatabase(dir.path(), QString(), false), vorna::Exception);
    // After the refusal the folder holds no files at all.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(DemoDatabaseCreation, DefaultFolderIsUnderTheUsersDataFolder)
{
    const QString folder = demo::defaultDemoFolder();
    EXPECT_FALSE(folder.isEmpty());
    // The folder must lie under the home folder.
    EXPECT_TRUE(folder.startsWith(QDir::homePath())) << folder.toStdString();
}

} // namespace
