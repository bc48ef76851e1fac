// The handoff rows and the chosen keys belong to one session: two hosts on
// the same demo database, each with its own connection, never see each
// other's, whatever the statements the host, the library and the invoice
// mirror run on them.

#include "tests/host_database/demo_fixture.h"

#include "host/database/demo_database.h"

#include <QDir>
#include <sqlite3.h>

using demo_test::DemoDriversTest;

namespace {

class SessionPrivateTables : public DemoDriversTest {
protected:
    // The first column of every row, joined with blanks.
    QString column(const QString& sql, const QString& database) {
        auto q = query({sql}, database);
        QStringList values;
        for (q->Open(); !q->Eof(); q->Next())
            values << q->Fields(0).AsString();
        return values.join(QLatin1Char(' '));
    }
};
INSTANTIATE_DEMO_DRIVERS(SessionPrivateTables);

// What the file itself holds in a table, read without the driver.
int rowsInFile(const QString& file, const char* table) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, (QByteArray("select count(*) from ") + table).constData(), -1, &st, nullptr);
    const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

} // namespace

TEST_P(SessionPrivateTables, TwoConnectionsNeverSeeEachOthersRows) {
    open(QStringLiteral("HOST_A"));
    open(QStringLiteral("HOST_B"));
    const QString a = QStringLiteral("HOST_A");
    const QString b = QStringLiteral("HOST_B");
    const struct {
        const char* table;
        QStringList writeA;  // run on A
        QStringList writeB;  // run on B
        const char* read;    // as the library or the mirror reads it
        const char* seenByA;
        const char* seenByB;
        const char* clear;   // run on A: B's rows stay
    } cases[] = {
        {"VORNA_SESSION",
         {"insert into vorna.vorna_session (name, c_value, n_value) values ('*BDE*LANGUAGE', 'A3', 1)",
          "insert into vorna.vorna_session (name, c_value, n_value) values ('*BDE*DEFAULT COMPANY', 'A1', 2)"},
         {"insert into vorna.vorna_session (name, c_value, n_value) values ('*BDE*LANGUAGE', 'B3', 1)",
          "insert into vorna.vorna_session (name, c_value, n_value) values ('*BDE*DEFAULT COMPANY', 'B1', 2)"},
         "select c_value from vorna.vorna_session where name like '*BDE*%' order by n_value",
         "A3 A1", "B3 B1",
         "delete vorna.vorna_session where name like '*BDE*%'"},
        {"CLAUSULA_IN",
         {"DELETE FROM VORNA.CLAUSULA_IN WHERE CHAVE = 1",
          "INSERT INTO VORNA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 1)",
          "INSERT INTO VORNA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 2)"},
         {"DELETE FROM VORNA.CLAUSULA_IN WHERE CHAVE = 1",
          "INSERT INTO VORNA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 3)",
          "INSERT INTO VORNA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 4)"},
         "SELECT NOTA_SAIDA.NOTA_SAIDA FROM VORNA_VEN.NOTA_SAIDA NOTA_SAIDA WHERE 1 = 1"
         " AND NOTA_SAIDA.SEQUENCIAL_NOTA_SAIDA IN (SELECT NUMERO FROM VORNA.CLAUSULA_IN WHERE CHAVE = 1)"
         " ORDER BY 1",
         "1001 1002", "1003 1004",
         "DELETE FROM VORNA.CLAUSULA_IN WHERE CHAVE = 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        // Interleaved, as two hosts at work at once would be.
        for (int i = 0; i < c.writeA.size(); ++i) {
            exec(c.writeA[i], a);
            exec(c.writeB[i], b);
        }
        EXPECT_EQ(column(QString::fromUtf8(c.read), a), QString::fromUtf8(c.seenByA));
        EXPECT_EQ(column(QString::fromUtf8(c.read), b), QString::fromUtf8(c.seenByB));
        exec(QString::fromUtf8(c.clear), a);
        EXPECT_EQ(column(QString::fromUtf8(c.read), a), QString());
        EXPECT_EQ(column(QString::fromUtf8(c.read), b), QString::fromUtf8(c.seenByB));
        // Nothing of either session ever reached the schema file.
        EXPECT_EQ(rowsInFile(vorna::demo::demoSchemaFile(folder(), QStringLiteral("VORNA")), c.table), 0);
    }
}

TEST_P(SessionPrivateTables, AHandoffRowWithoutOrderComesLastAsOnTheServer) {
    open();
    // The library takes the first LANGUAGE row in the order it reads them;
    // a row without an order number must not overtake a numbered one.
    exec(QStringLiteral("insert into vorna.vorna_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '2', null)"));
    exec(QStringLiteral("insert into vorna.vorna_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '3', 1)"));
    exec(QStringLiteral("insert into vorna.vorna_session (name, c_value, n_value) values ('*BDE*DEFAULT COMPANY', '4', 2)"));
    EXPECT_EQ(column(QStringLiteral("select c_value from vorna.vorna_session where name like '*BDE*%' order by n_value"),
                     QStringLiteral("Data_Base")),
              QStringLiteral("3 4 2"));
}
