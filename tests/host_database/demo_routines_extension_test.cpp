// The demo routines as an SQLite extension, loaded the way another program
// loads them (sqlite3_load_extension on a connection it opened itself): a
// whole demo database gets the routines and the session-private tables; a
// database that is not one refuses the load with the reason and leaves a
// connection that does nothing.

#include "tests/host_database/demo_fixture.h"

#include "host/database/demo_database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>

using namespace demo_test;

namespace {

// A connection opened as a program other than ours opens it.
class NativeConnection {
public:
    explicit NativeConnection(const QString& file)
    {
        const int rc = sqlite3_open_v2(file.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        EXPECT_EQ(rc, SQLITE_OK) << file.toStdString();
        sqlite3_enable_load_extension(db_, 1);
    }
    // The owner closes it as the SQLite ODBC driver does (sqlite3_close):
    // nothing the routines keep may hold it open.
    ~NativeConnection() { EXPECT_EQ(sqlite3_close(db_), SQLITE_OK) << sqlite3_errmsg(db_); }
    NativeConnection(const NativeConnection&) = delete;
    NativeConnection& operator=(const NativeConnection&) = delete;

    // The load's error text, empty when it loaded.
    QString load()
    {
        char* error = nullptr;
        const int rc = sqlite3_load_extension(db_, VORNA_DEMO_ROUTINES_EXTENSION, nullptr, &error);
        const QString text = QString::fromUtf8(error ? error : "");
        sqlite3_free(error);
        if (rc != SQLITE_OK && text.isEmpty())
            return QStringLiteral("failed without a message");
        return rc == SQLITE_OK ? QString() : text;
    }

    // The first column of the first row, or "error: ..." when it fails.
    QString value(const QString& sql)
    {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr);
        QString out;
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(st);
            if (rc == SQLITE_ROW)
                out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        }
        if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
            out = QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_finalize(st);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

class DemoRoutinesExtension : public DemoDatabaseTest {
protected:
    QString mainFile() const { return vorna::demo::demoSchemaFile(folder(), QStringLiteral("VORNA")); }
};

TEST_F(DemoRoutinesExtension, AWholeDemoDatabaseGetsTheRoutinesAndItsSchemas)
{
    NativeConnection c(mainFile());
    ASSERT_EQ(c.load(), QString());
    const struct {
        const char* sql;
        const char* expected;
    } cases[] = {
        // Every schema under its name, the main file again as VORNA.
        {"select group_concat(name, ',') from pragma_database_list where name not in ('main', 'temp')",
         "VORNA,VORNA_FIS,VORNA_VEN,VORNA_MAT,VORNA_PCP,VORNA_RH"},
        {"select count(*) from VORNA_FIS.EMPRESA", "7"},
        // The routines, as the user the demo host connects as.
        {"select VORNA__PERMISSAO_EMPRESA(4) || VORNA__PERMISSAO_EMPRESA(5)", "10"},
        {"select VORNA__PKG_ERRO__MENSAGEM_ERRO('ORA-20999: Texto da rotina.')", "Texto da rotina."},
        {"select count(*) from VORNA_MAT__PKG_SALDO_ESTOQUE__PPL_SALDO_ESTOQUE_ATUAL(1, 0, 1, '2025-06-30')", "1"},
        // The builtins of the embedded driver.
        {"select DUMMY from DUAL", "X"},
        {"select NVL(null, 'x')", "x"},
        {"select VORNA__PKG_VORNA__SET_EMPRESA(2) is null and VORNA__PKG_VORNA__GET_EMPRESA() = 2", "1"},
        {"select length(VORNA_SYSDATE()) >= 10", "1"},
        {"select instr(vorna_dialect_catalogue(), 'T\tVORNA_MAT.PKG_SALDO_ESTOQUE.PPL_SALDO_ESTOQUE_ATUAL\t') > 0", "1"},
        {"select instr(vorna_dialect_catalogue(), 'S\tVORNA.CLAUSULA_IN\t') > 0", "1"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.sql);
        EXPECT_EQ(c.value(QString::fromUtf8(k.sql)), QString::fromUtf8(k.expected));
    }
    // Loading again leaves the connection working.
    EXPECT_TRUE(c.load().contains(QLatin1String("loaded twice")));
    EXPECT_EQ(c.value(QStringLiteral("select count(*) from VORNA_FIS.EMPRESA")), QStringLiteral("7"));
}

TEST_F(DemoRoutinesExtension, SessionPrivateRowsStayWithTheirConnection)
{
    NativeConnection a(mainFile());
    NativeConnection b(mainFile());
    ASSERT_EQ(a.load(), QString());
    ASSERT_EQ(b.load(), QString());
    const QString table = b.value(QStringLiteral(
        "select substr(vorna_dialect_catalogue(), instr(vorna_dialect_catalogue(), 'S\tVORNA.VORNA_SESSION\t') + 22)"));
    const QString temp = table.section(QLatin1Char('\n'), 0, 0);
    ASSERT_FALSE(temp.isEmpty());
    EXPECT_EQ(a.value(QStringLiteral("insert into temp.\"%1\" (name, c_value, n_value) values ('*BDE*X', 'A', 1)")
                          .arg(temp)),
              QString());
    EXPECT_EQ(a.value(QStringLiteral("select count(*) from temp.\"%1\"").arg(temp)), QStringLiteral("1"));
    EXPECT_EQ(b.value(QStringLiteral("select count(*) from temp.\"%1\"").arg(temp)), QStringLiteral("0"));
    EXPECT_EQ(b.value(QStringLiteral("select count(*) from VORNA.VORNA_SESSION")), QStringLiteral("0"));
}

TEST_F(DemoRoutinesExtension, ADatabaseThatIsNoWholeDemoDatabaseRefusesTheLoad)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto copyDemo = [&](const QString& to, const QStringList& except) {
        QDir().mkpath(to);
        for (const QString& schema : vorna::demo::demoSchemas())
            if (!except.contains(schema))
                QFile::copy(vorna::demo::demoSchemaFile(folder(), schema), vorna::demo::demoSchemaFile(to, schema));
    };
    const QString partial = dir.filePath(QStringLiteral("partial"));
    copyDemo(partial, {QStringLiteral("VORNA_MAT"), QStringLiteral("VORNA_RH")});
    const QString mixed = dir.filePath(QStringLiteral("mixed"));
    copyDemo(mixed, {});
    {
        NativeConnection other(vorna::demo::demoSchemaFile(mixed, QStringLiteral("VORNA_FIS")));
        other.value(QStringLiteral("PRAGMA user_version = 12345"));  // a file of another creation
    }
    const struct {
        const char* name;
        QString file;
        const char* reason;
    } cases[] = {
        {"in memory", QStringLiteral(":memory:"), "not on a database in memory"},
        {"files missing", vorna::demo::demoSchemaFile(partial, QStringLiteral("VORNA")),
         "VORNA_MAT.db, VORNA_RH.db missing"},
        {"files of two creations", vorna::demo::demoSchemaFile(mixed, QStringLiteral("VORNA")),
         "vorna-host init --force"},
        {"another schema's file", vorna::demo::demoSchemaFile(folder(), QStringLiteral("VORNA_VEN")),
         "VORNA_VEN.db"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        NativeConnection c(k.file);
        const QString error = c.load();
        EXPECT_TRUE(error.contains(QLatin1String(k.reason))) << error.toStdString();
        // Nothing half-made stays: no schema attached, every statement
        // refused, and the dialect catalogue answers with the reason.
        EXPECT_TRUE(c.value(QStringLiteral("select count(*) from sqlite_master")).startsWith(QLatin1String("error:")));
        const QString catalogue = c.value(QStringLiteral("select vorna_dialect_catalogue()"));
        EXPECT_TRUE(catalogue.startsWith(QLatin1String("error:")) && catalogue.contains(QLatin1String(k.reason)))
            << catalogue.toStdString();
    }
}

} // namespace
