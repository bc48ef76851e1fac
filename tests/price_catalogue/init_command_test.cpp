// "vorna-host init --products N", run as a user runs it: the built program
// in a process of its own, with its own configuration file.

#include "tests/support/host_process.h"
#include "tests/price_catalogue/catalogue_fixture.h"

#include "host/database/demo_database.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace catalogue_test {
namespace {

struct Result {
    // Stays -1 unless a run fills it in.
    int code = -1;
    QString out;
    QString err;
};

class InitCommand : public ::testing::Test {
protected:
    // Each run gets an environment tied to this test's folder, plus a role password passed through
    // VORNA_ROLE_PASSWORD.
    Result host(const QStringList& args)
    {
        QProcessEnvironment env = vorna::test::hostEnvironment(dir);
        env.insert(QStringLiteral("VORNA_ROLE_PASSWORD"), QStringLiteral("INITTEST0123456789ABCDEFGHIJK"));
        const vorna::test::HostResult r = vorna::test::runHost(args, env);
        return {r.code, r.outText(), r.errText()};
    }
    // Lies inside the temporary folder, so it goes away with the fixture.
    QString db() const { return dir.filePath(QStringLiteral("db")); }

    QTemporaryDir dir;
};

TEST_F(InitCommand, AddsTheCatalogueAndSaysWhereToFindIt)
{
    const Result r = host({QStringLiteral("init"), QStringLiteral("--db"), db(), QStringLiteral("--products"),
                           QStringLiteral("400")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The output must say how many products were added and which tables and company to choose.
    EXPECT_TRUE(r.out.contains(QStringLiteral("400 catalogue products in the price tables 101 to 107 of company 1")))
        << r.out.toStdString();
    // Opened with the default Folder kind: the path given to --db is a folder of schema files.
    RawDatabase raw(db());
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM VORNA_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO >= 100001"), 400);
    // Counted over every company, so company 1 must hold all seven tables numbered 101 to 107.
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM VORNA_VEN.TABELA_PRECO WHERE NUMERO_TABELA BETWEEN 101 AND 107"), 7);
}

TEST_F(InitCommand, HelpTellsWhatTheCatalogueAddsAndWhichTablesToChoose)
{
    const Result r = host({QStringLiteral("init"), QStringLiteral("--help")});
    ASSERT_EQ(r.code, 0);
    for (const char* words : {"--products", "101 to 107", "company 1", "warehouse 0"})
        EXPECT_TRUE(r.out.contains(QLatin1String(words))) << words << "\n" << r.out.toStdString();
}

TEST_F(InitCommand, RefusesANumberOfProductsThatIsNotAWholeNumberOfZeroOrMore)
{
    // A negative number, text, a fraction and an empty argument are all rejected.
    for (const char* value : {"-5", "abc", "2.5", ""}) {
        SCOPED_TRACE(value);
        const Result r = host({QStringLiteral("init"), QStringLiteral("--db"), db(), QStringLiteral("--products"),
                               QString::fromLatin1(value)});
        // Exit code 2, a message naming the option, and no database created.
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.contains(QStringLiteral("--products"))) << r.err.toStdString();
        EXPECT_FALSE(vorna::demo::demoDatabaseExists(db()));
    }
}

} // namespace
} // namespace catalogue_test
