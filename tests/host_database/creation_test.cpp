// Creating the demo database folder.

#include "tests/host_database/demo_fixture.h"

#include "host/database/demo_database.h"
#include "platform/core/exception.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace demo_test;
namespace demo = vorna::demo;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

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
    writeFile(dir.filePath(QStringLiteral("notas.txt")), "não apagar");
    writeFile(dir.filePath(QStringLiteral("OUTRO.db")), "outro banco");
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
    writeFile(demo::demoSchemaFile(partial.path(), QStringLiteral("VORNA_RH")), "");
    EXPECT_FALSE(demo::demoDatabaseExists(partial.path()));
    EXPECT_THROW(demo::createDemoDatabase(partial.path(), password, false), vorna::Exception);

    demo::createDemoDatabase(dir.path(), password, true);
    EXPECT_TRUE(demo::demoDatabaseExists(dir.path()));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("notas.txt"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("OUTRO.db"))));
}

TEST(DemoDatabaseCreation, RefusesAnEmptyRolePasswordAndCreatesNothing)
{
    QTemporaryDir dir;
    EXPECT_THROW(demo::createDemoDatabase(dir.path(), QString(), false), vorna::Exception);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(DemoDatabaseCreation, DefaultFolderIsUnderTheUsersDataFolder)
{
    const QString folder = demo::defaultDemoFolder();
    EXPECT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.startsWith(QDir::homePath())) << folder.toStdString();
}

} // namespace
