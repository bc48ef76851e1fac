// Which files of a database folder a connection attaches.

#include "platform/db/database_error.h"
#include "platform/db/drivers/sqlite/sqlite_connection.h"
#include "platform/db/session.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace vorna;

namespace {

// A database file holding one table T with one row naming the file.
void makeSchemaFile(const QString& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    const QByteArray sql = QStringLiteral("CREATE TABLE T (NOME VARCHAR2(40)); INSERT INTO T VALUES ('%1');")
                               .arg(QFileInfo(path).fileName())
                               .toUtf8();
    ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

QString firstValue(TDbHandle h, const QString& sql) {
    auto cursor = h->execute(sql, {});
    TRowBuffer rows(cursor->columnCount());
    return cursor->fetch(rows) ? rows.value(0, 0).toString() : QString();
}

} // namespace

TEST(SchemaFiles, OnlyTheSchemasOfTheDatabaseAreAttached) {
    const struct {
        QStringList files;         // in the folder
        const char* schemas;       // the SCHEMAS parameter, if any
        const char* error;         // part of the connection's error, or null
        QStringList reachable;     // schemas whose T a statement reads
        QStringList unreachable;   // names a statement cannot reach
    } cases[] = {
        // A file named after no schema of the database is left alone, even
        // one whose name the engine keeps for itself.
        {{"VORNA.db", "VORNA_FIS.db", "main.db", "temp.db", "OUTRO.db", "copia de VORNA.db"},
         nullptr, nullptr, {"VORNA", "VORNA_FIS"}, {"OUTRO", "MAIN.T"}},
        {{"VORNA.db", "VORNA_VEN.db", "VORNA_FIS.db", "VORNA_MAT.db", "VORNA_PCP.db", "VORNA_RH.db", "main.db"},
         "VORNA,VORNA_VEN", nullptr, {"VORNA", "VORNA_VEN"}, {"VORNA_FIS"}},
        {{"VORNA.db", "OUTRO.db"}, "vorna, outro", nullptr, {"VORNA", "OUTRO"}, {}},
        // Every schema the database is made of must be there, and the error
        // says which is not.
        {{"VORNA.db", "VORNA_FIS.db"}, "VORNA,VORNA_FIS,VORNA_VEN", "VORNA_VEN.db missing in", {}, {}},
        {{"VORNA.db"}, "VORNA,VORNA_FIS,VORNA_RH", "VORNA_FIS.db, VORNA_RH.db missing in", {}, {}},
        {{"main.db", "OUTRO.db"}, nullptr, "no database in", {}, {}},
        {{"VORNA.db"}, "VORNA,main", "'main' in SCHEMAS is no schema name", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files.join(", ").toStdString() + " / " + (c.schemas ? c.schemas : "-"));
        QTemporaryDir dir;
        for (const QString& f : c.files)
            makeSchemaFile(dir.filePath(f));
        TStrings params{QStringLiteral("SERVER NAME=") + dir.path()};
        if (c.schemas)
            params.Add(QStringLiteral("SCHEMAS=") + QString::fromUtf8(c.schemas));
        TSession session(QStringLiteral("Test"));
        TDbHandle h = nullptr;
        try {
            h = session.openConnection(QStringLiteral("SQLITE"), params);
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(c.error && e.message().contains(QLatin1String(c.error))) << e.message().toStdString();
            continue;
        }
        EXPECT_FALSE(c.error) << "connected";
        for (const QString& schema : c.reachable)
            EXPECT_EQ(firstValue(h, QStringLiteral("select nome from %1.t").arg(schema)),
                      QFileInfo(dir.filePath(schema.toUpper() + ".db")).fileName());
        for (const QString& name : c.unreachable) {
            const QString table = name.contains('.') ? name : name + QStringLiteral(".t");
            EXPECT_THROW(firstValue(h, QStringLiteral("select nome from %1").arg(table)), EDatabaseError) << name.toStdString();
        }
    }
}
