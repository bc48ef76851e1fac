/*
 * Builds the demo database with its catalogue once per test suite in a temporary folder, and gives
 * tests a raw SQLite connection for reading back what was written. SetUpTestSuite must run before
 * folder() is called, because g_dir is null until then. TearDownTestSuite destroys the
 * QTemporaryDir, which removes the folder and its files. RawDatabase opens either one schema file
 * as main, or an in-memory main with every demo schema file attached under its schema name. Its
 * helpers report each SQLite error as a non-fatal test failure and then return an empty or -1
 * value.
 */
#include "tests/price_catalogue/catalogue_fixture.h"

#include "host/database/demo_database.h"

#include <QTemporaryDir>
#include <memory>
#include <sqlite3.h>

namespace catalogue_test {

namespace {
// Shared by every test of the suite. folder() dereferences it unchecked, so it is only usable
// between SetUpTestSuite and TearDownTestSuite.
std::unique_ptr<QTemporaryDir> g_dir;
} // namespace

void CatalogueTest::SetUpTestSuite()
{
    g_dir = std::make_unique<QTemporaryDir>();
    // ASSERT_TRUE returns from this void function on failure, so no database is built in a folder
    // that does not exist.
    ASSERT_TRUE(g_dir->isValid());
    // Built with the same password that rolePassword() returns, so tests that build another demo
    // database can compare its rows with these.
    vorna::demo::createDemoDatabase(g_dir->path(), rolePassword(), false, kProducts);
}

void CatalogueTest::TearDownTestSuite()
{
    g_dir.reset();
}

QString CatalogueTest::folder()
{
    return g_dir->path();
}

QString CatalogueTest::rolePassword()
{
    return QStringLiteral("CATALOGO0123456789ABCDEFGHIJK");
}

RawDatabase::RawDatabase(const QString& path, Kind kind)
{
    // For a folder, main is an empty in-memory database, so every table is reached through its
    // schema name, as in VORNA_VEN.PRODUTO. Without SQLITE_OPEN_CREATE, a missing single file
    // fails to open instead of being created empty.
    const QString file = kind == SingleFile ? path : QStringLiteral(":memory:");
    // sqlite3_open_v2 usually hands back a handle even on failure, so sqlite3_errmsg can give the
    // reason. The constructor carries on, and later statements fail as well.
    if (sqlite3_open_v2(file.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        ADD_FAILURE() << "cannot open " << file.toStdString() << ": " << sqlite3_errmsg(db_);
    if (kind == Folder) {
        for (const QString& schema : vorna::demo::demoSchemas())
            exec(QStringLiteral("ATTACH DATABASE '%1' AS %2")
                     .arg(vorna::demo::demoSchemaFile(path, schema), schema));
    }
}

RawDatabase::~RawDatabase()
{
    // Closing a null handle does nothing, so this also covers a failed open. column() finalizes
    // each statement it prepares, so nothing keeps the connection busy here.
    sqlite3_close(db_);
}

void RawDatabase::exec(const QString& sql)
{
    char* error = nullptr;
    // sqlite3_exec runs every statement in the text, separated by semicolons. On failure it
    // allocates the message in error.
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK)
        ADD_FAILURE() << sql.toStdString() << ": " << (error ? error : "?");
    // sqlite3_free of a null pointer does nothing, so the success path needs no separate branch.
    sqlite3_free(error);
}

QStringList RawDatabase::column(const QString& sql)
{
    QStringList values;
    sqlite3_stmt* st = nullptr;
    // A length of -1 reads up to the terminating NUL. Only the first statement in the text is
    // compiled.
    if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql.toStdString() << ": " << sqlite3_errmsg(db_);
        return values;
    }
    int rc = 0;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    // The loop also stops on an error, so anything other than SQLITE_DONE means the rows were cut
    // short.
    if (rc != SQLITE_DONE)
        ADD_FAILURE() << sql.toStdString() << ": " << sqlite3_errmsg(db_);
    sqlite3_finalize(st);
    return values;
}

QString RawDatabase::text(const QString& sql)
{
    const QStringList values = column(sql);
    // An empty result is itself a failure, because callers expect a single value such as a count.
    if (values.isEmpty()) {
        ADD_FAILURE() << "no row: " << sql.toStdString();
        return {};
    }
    return values.first();
}

qint64 RawDatabase::integer(const QString& sql)
{
    const QStringList values = column(sql);
    if (values.isEmpty()) {
        ADD_FAILURE() << "no row: " << sql.toStdString();
        return -1;
    }
    // Text that is not a whole number, such as "2.5", parses as 0.
    return values.first().toLongLong();
}

} // namespace catalogue_test
