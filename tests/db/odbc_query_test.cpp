// Queries through the ODBC driver on an SQLite back end, side by side with the
// embedded driver on the same files: the same fields with the same types and
// values, the same errors, parameters stored as the embedded driver stores
// them, large objects, a bidirectional cursor that reads rows as it moves,
// and blocks that are all or nothing.

#include "odbc_test_support.h"
#include "test_database.h"

#include "platform/db/database.h"
#include "platform/db/database_error.h"
#include "platform/db/drivers/odbc/odbc_connection.h"
#include "platform/db/drivers/sqlite/sqlite_connection.h"
#include "platform/db/query.h"
#include "platform/db/session.h"

#include <QDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace vorna;

namespace {

// Each test gets a new fixture and so new copies of the files. One session holds two databases:
// "Embedded" goes through the SQLITE driver on the data folder, and "Odbc" through the ODBC driver
// on VORNA.db. The members are built in declaration order, so data exists before the constructor
// body and session before the databases that point at it.
class OdbcQuery : public testing::Test {
protected:
    OdbcQuery() {
        embedded.setDatabaseName(QStringLiteral("Embedded"));
        embedded.setHandle(session.openConnection(QStringLiteral("SQLITE"),
                                                  TStrings{QStringLiteral("SERVER NAME=") + data.folder(),
                                                           QStringLiteral("USER NAME=vorna")}));
        // The SQLITE driver's handle is expected to be a TSqliteConnection. Dotted routine names
        // are registered on the embedded connection only.
        TSqliteConnection& e = static_cast<TSqliteConnection&>(*embedded.Handle());
        e.addFunction(QStringLiteral("TESTE.PKG_TESTE.DOBRO"), 1,
                      [](TSqliteConnection&, const QVector<QVariant>& a) -> QVariant { return a.value(0).toDouble() * 2; });
        // Called with 7, the procedure throws "ORA-20001: falhou com 7", which the error test
        // expects from both drivers.
        e.addProcedure(QStringLiteral("TESTE.PKG_TESTE.FALHA"), 1, [](TSqliteConnection&, const QVector<QVariant>& a) -> QVariant {
            throw ERoutineError(QStringLiteral("ORA-20001: falhou com %1").arg(a.value(0).toString()));
        });
        // In MUITOS, x runs from 1 to 10000 with T set to "linha x", so row n holds N = n. UNICOS
        // already holds key 1, so inserting 1 again breaks the primary key.
        e.execNative(QStringLiteral(
            "CREATE TABLE VORNA.UNICOS (K INTEGER PRIMARY KEY);"
            "INSERT INTO VORNA.UNICOS VALUES (1);"
            "CREATE TABLE VORNA.GRAVADOS (ID INTEGER, NOME VARCHAR2(40), VALOR NUMBER(12,2), QTD NUMBER, DIA DATE,"
            " MOMENTO TIMESTAMP, FOTO BLOB);"
            "CREATE TABLE VORNA.MUITOS (N INTEGER, T VARCHAR2(20));"
            "CREATE TABLE VORNA.DECLARADOS (A DOUBLE PRECISION, B NUMERIC (10, 2), C CHARACTER VARYING(10),"
            " D UNSIGNED BIG INT, E TIME);"
            "INSERT INTO VORNA.DECLARADOS VALUES (1.5, 2.25, 'c', 4, '10:11:12');"
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 10000)"
            " INSERT INTO VORNA.MUITOS SELECT x, 'linha ' || x FROM c;"));

        odbc.setDatabaseName(QStringLiteral("Odbc"));
        odbc.setHandle(session.openConnection(QStringLiteral("ODBC"), test::OdbcParams(mainFile())));
        // The schemas beside the main file, under their names, as the demo's
        // extension attaches them.
        run(QStringLiteral("Odbc"), QStringLiteral("ATTACH DATABASE '%1' AS VORNA").arg(mainFile()));
        run(QStringLiteral("Odbc"),
            QStringLiteral("ATTACH DATABASE '%1' AS VORNA_FIS").arg(QDir(data.folder()).filePath(QStringLiteral("VORNA_FIS.db"))));
    }

    QString mainFile() const { return QDir(data.folder()).filePath(QStringLiteral("VORNA.db")); }

    std::unique_ptr<TQuery> query(const QString& database, const QString& sql) {
        auto q = std::make_unique<TQuery>(nullptr, &session);
        q->setDatabaseName(database);
        q->SQL().setText(sql);
        return q;
    }

    // RowsAffected is returned for DDL and DML alike; the block test expects 2 from a delete.
    qint64 run(const QString& database, const QString& sql) {
        auto q = query(database, sql);
        q->ExecSQL();
        return q->RowsAffected();
    }

    // Values are bound in order, and only up to ParamCount, so extra values are ignored. "(no
    // error)" is returned when nothing is thrown, and callers compare against it.
    QString failure(const QString& database, const QString& sql, const QVariantList& values = {}) {
        auto q = query(database, sql);
        for (int i = 0; i < values.size() && i < q->ParamCount(); ++i)
            q->Params(i).setValue(values[i]);
        try {
            q->Execute();
        } catch (const EDatabaseError& e) {
            return e.message();
        }
        return QStringLiteral("(no error)");
    }

    // What an independent reader finds in the file: quote() of every column.
    QStringList stored(const QString& sql) {
        // This opens its own connection on the main file, so it sees only what either driver
        // actually wrote there. Only the first column of each row is read, as text, so callers
        // join columns with ||. A failed prepare gives an empty list. Tables are named
        // unqualified, since the VORNA schema is the main file.
        sqlite3* raw = nullptr;
        sqlite3_open(mainFile().toUtf8().constData(), &raw);
        sqlite3_stmt* st = nullptr;
        QStringList out;
        if (sqlite3_prepare_v2(raw, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        sqlite3_close(raw);
        return out;
    }

    test::TestDatabase data;
    TSession session{QStringLiteral("Test")};
    TDatabase embedded{nullptr, &session};
    TDatabase odbc{nullptr, &session};
};

} // namespace

// "Odbc" has the back end's catalogue and declared types; "Plain" is the
// bare SQLite ODBC driver, typed from the driver's own column metadata.
TEST_F(OdbcQuery, FieldsAreTypedAndValuedAsTheEmbeddedDriverDoes) {
    // This row is written by the embedded connection directly, so both drivers then read back the
    // same stored values, including a three-byte blob.
    static_cast<TSqliteConnection&>(*embedded.Handle())
        .execNative(QStringLiteral("INSERT INTO VORNA.GRAVADOS VALUES (1, 'Peñarol', 10.25, 3, '2026-03-01',"
                                   " '2026-03-01 14:30:05', x'000102')"));
    // "Plain" opens the same file with routines left out and attaches the same two schemas, so
    // only statements marked plainToo are run on it.
    TDatabase plain(nullptr, &session);
    plain.setDatabaseName(QStringLiteral("Plain"));
    plain.setHandle(session.openConnection(QStringLiteral("ODBC"), test::OdbcParams(mainFile(), false)));
    run(QStringLiteral("Plain"), QStringLiteral("ATTACH DATABASE '%1' AS VORNA").arg(mainFile()));
    run(QStringLiteral("Plain"),
        QStringLiteral("ATTACH DATABASE '%1' AS VORNA_FIS").arg(QDir(data.folder()).filePath(QStringLiteral("VORNA_FIS.db"))));
    const struct {
        const char* sql;
        bool plainToo;  // needs no routine of the back end
    } statements[] = {
        {"select * from TIPOS order by ID", true},
        {"select ID + 1 as E, VALOR * 2 as G, 'x' as H, NULL as K, '2026-01-01 10:00:00' as L,"
         " (select max(VALOR) from TIPOS) as M, x'00ff' as B, '2026-01-01' as D from TIPOS order by ID",
         true},
        // A null joins as an empty text through the back end's builtins.
        {"select ID, NOME || '!' as N from TIPOS order by ID", false},
        {"select e.CODIGO_EMPRESA, e.RAZAO_SOCIAL, nvl(e.RAZAO_SOCIAL, 'nada') as R from vorna_fis.empresa e order by 1",
         false},
        {"select ID as \"Id\", DIA, FIXO from TIPOS where ID = 3", true},
        {"select count(*) as N, sum(VALOR) as S, max(MOMENTO) as U from TIPOS", true},
        {"select teste.pkg_teste.dobro(ID) as D, to_char(MOMENTO, 'DD/MM/YYYY HH24:MI') as T, trunc(VALOR) as V"
         " from TIPOS order by ID",
         false},
        {"select N, T from vorna.muitos where N in (1, 9999) order by N desc", true},
        {"select * from vorna.declarados", true},
        {"select A as X, B as Y from vorna.declarados", false},
        {"select count(*) as N from TIPOS;", true},
        {"select * from vorna.gravados", true},
        // Computed columns whose first value is null are texts; their later
        // numbers are still numbers.
        {"select case when N = 1 then null else N * 1.5 end as C, case when N = 1 then null else N end as I,"
         " case when N = 1 then null else to_char(N, '09') end as Z from vorna.muitos where N <= 3 order by N",
         false},
    };
    for (const auto& c : statements) {
        // The embedded result is the reference. It stays open for the whole statement and is
        // rewound with First before each comparison, since the previous one left it at Eof.
        auto a = query(QStringLiteral("Embedded"), QString::fromUtf8(c.sql));
        a->Open();
        for (const char* database : {"Odbc", "Plain"}) {
            if (!c.plainToo && QLatin1String(database) == QLatin1String("Plain"))
                continue;
            SCOPED_TRACE(std::string(database) + ": " + c.sql);
            auto b = query(QString::fromLatin1(database), QString::fromUtf8(c.sql));
            b->Open();
            a->First();
            ASSERT_EQ(a->FieldCount(), b->FieldCount());
            for (int f = 0; f < a->FieldCount(); ++f) {
                EXPECT_EQ(b->Fields(f).FieldName(), a->Fields(f).FieldName());
                // Types are compared by their names, so a failure prints readable type names.
                EXPECT_STREQ(FieldTypeName(b->Fields(f).DataType()), FieldTypeName(a->Fields(f).DataType()))
                    << a->Fields(f).FieldName().toStdString();
            }
            int rows = 0;
            // a and b advance together, and b must not reach Eof first. The check after the loop
            // then requires the same number of rows both ways.
            for (; !a->Eof(); a->Next(), b->Next(), ++rows) {
                ASSERT_FALSE(b->Eof()) << "row " << rows;
                for (int f = 0; f < a->FieldCount(); ++f) {
                    const QString name = a->Fields(f).FieldName();
                    // RecNo counts from 1 while cell takes a row index from 0. The stored cell,
                    // the field value and its text are all compared.
                    EXPECT_EQ(b->cell(b->RecNo() - 1, f), a->cell(a->RecNo() - 1, f)) << name.toStdString();
                    EXPECT_EQ(b->Fields(f).Value(), a->Fields(f).Value()) << name.toStdString();
                    EXPECT_EQ(b->Fields(f).AsString(), a->Fields(f).AsString()) << name.toStdString();
                }
            }
            EXPECT_TRUE(b->Eof());
            EXPECT_EQ(b->RecordCount(), rows);
        }
    }
}

// A table made again with other columns is typed by its new declaration.
TEST_F(OdbcQuery, FieldsFollowATableMadeAgain) {
    // The same text value is inserted under each declaration, so the expected type can only come
    // from the column's current declaration: NUMERIC(10,2) gives ftBCD, VARCHAR2 gives ftString
    // and DATE gives ftDate. Each round runs the same select text.
    const struct {
        const char* create;
        TFieldType type;
    } cases[] = {
        {"create table vorna.mudavel (X NUMERIC(10,2))", TFieldType::ftBCD},
        {"create table vorna.mudavel (X VARCHAR2(10))", TFieldType::ftString},
        {"create table vorna.mudavel (X DATE)", TFieldType::ftDate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.create);
        run(QStringLiteral("Odbc"), QString::fromUtf8(c.create));
        run(QStringLiteral("Odbc"), QStringLiteral("insert into vorna.mudavel values ('2026-01-02')"));
        auto q = query(QStringLiteral("Odbc"), QStringLiteral("select X as Y from vorna.mudavel"));
        q->Open();
        EXPECT_EQ(q->Fields(0).DataType(), c.type);
        // The cursor is closed before the drop, so no open statement reads the table while it is
        // dropped.
        q->Close();
        run(QStringLiteral("Odbc"), QStringLiteral("drop table vorna.mudavel"));
    }
}

TEST_F(OdbcQuery, ErrorsCarryTheEnginesTextAsTheEmbeddedDriverTellsIt) {
    const struct {
        const char* sql;
        QVariantList values;
        // With an empty prefix, the two drivers must give identical text.
        const char* odbcPrefix;  // before the embedded driver's text; none for the server's own ORA- texts
    } cases[] = {
        {"begin teste.pkg_teste.falha(:x); end;", {7}, ""},
        {"insert into vorna.unicos values (1)", {}, "[SQLSTATE HY000, native 19] "},
        {"selec 1 from dual", {}, "[SQLSTATE HY000, native 1] "},
        {"select * from NAO_EXISTE", {}, "[SQLSTATE HY000, native 1] "},
        {"update TIPOS set NOME = NOME; delete from TIPOS", {}, ""},
        {"begin nao.existe(1); end;", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        // Without the ASSERT, a statement that neither driver refused would compare "(no error)"
        // with itself and pass.
        const QString embeddedText = failure(QStringLiteral("Embedded"), QString::fromUtf8(c.sql), c.values);
        const QString odbcText = failure(QStringLiteral("Odbc"), QString::fromUtf8(c.sql), c.values);
        ASSERT_NE(embeddedText, QStringLiteral("(no error)"));
        EXPECT_EQ(odbcText, QString::fromUtf8(c.odbcPrefix) + embeddedText);
    }
    EXPECT_EQ(failure(QStringLiteral("Odbc"), QStringLiteral("begin teste.pkg_teste.falha(:x); end;"), {7}),
              QStringLiteral("ORA-20001: falhou com 7"));
    // Nothing of the refused statements ran.
    EXPECT_EQ(stored(QStringLiteral("select count(*) from TIPOS")), QStringList{QStringLiteral("2")});
}

// The same rows written through either driver are stored alike: texts with
// accents as they are, numbers as numbers, dates as ISO text, empty texts
// and cleared parameters as nulls; a name used twice takes one value.
TEST_F(OdbcQuery, ParametersAreStoredAsTheEmbeddedDriverStoresThem) {
    // :valor appears three times and must bind one value each time, so 12.5 stores VALOR 12.5 and
    // QTD 25. The empty QString of row 3 and the empty QVariants are expected to be stored as
    // nulls.
    const QString insert = QStringLiteral(
        "insert into vorna.gravados (ID, NOME, VALOR, QTD, DIA, MOMENTO) values (:id, :nome, :valor, :valor + :valor, :dia, :momento)");
    const struct {
        qint64 id;
        QVariant nome;
        QVariant valor;
        QVariant dia;
        QVariant momento;
    } rows[] = {
        {1, QStringLiteral("Ação"), 12.5, QDate(2026, 3, 1), QDateTime(QDate(2026, 3, 1), QTime(14, 30, 5))},
        {2, QStringLiteral("Peñarol"), 3.0, QVariant(), QVariant()},
        {3, QString(), 0.1, QDate(2026, 12, 31), QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))},
        {4, QStringLiteral("x"), 0.1 + 0.2, QVariant(), QVariant()},
    };
    for (const char* database : {"Embedded", "Odbc"}) {
        for (const auto& r : rows) {
            auto q = query(QString::fromLatin1(database), insert);
            // Rows written through ODBC get ids 101 to 104, so both sets share one table and are
            // split by ID < 100 and ID > 100.
            q->ParamByName(QStringLiteral("id")).setAsInteger(r.id + (QLatin1String(database) == QLatin1String("Odbc") ? 100 : 0));
            q->ParamByName(QStringLiteral("nome")).setValue(r.nome);
            q->ParamByName(QStringLiteral("valor")).setValue(r.valor);
            q->ParamByName(QStringLiteral("dia")).setValue(r.dia);
            q->ParamByName(QStringLiteral("momento")).setValue(r.momento);
            q->ExecSQL();
            EXPECT_EQ(q->RowsAffected(), 1);
        }
    }
    // quote() writes text in quotes, numbers bare and nulls as NULL, so comparing the strings also
    // compares the storage classes.
    const QString columns = QStringLiteral("quote(NOME) || ' ' || quote(VALOR) || ' ' || quote(QTD) || ' ' || quote(DIA) || ' ' || quote(MOMENTO)");
    const QStringList viaEmbedded = stored(QStringLiteral("select %1 from gravados where ID < 100 order by ID").arg(columns));
    const QStringList viaOdbc = stored(QStringLiteral("select %1 from gravados where ID > 100 order by ID").arg(columns));
    ASSERT_EQ(viaEmbedded.size(), 4);
    EXPECT_EQ(viaOdbc, viaEmbedded);
    // The first seven characters are the quoted accented text plus a space, which shows that the
    // accents were stored as they are.
    EXPECT_EQ(viaOdbc.value(0).left(7), QStringLiteral("'Ação' "));

    // Reading back by the same parameters, a name repeated and a null.
    auto q = query(QStringLiteral("Odbc"),
                   QStringLiteral("select ID, NOME from vorna.gravados where (NOME = :nome or (:nome is null and NOME is null))"
                                  " and ID > :limite order by ID"));
    // Both occurrences of :nome take Peñarol, so the ODBC row 102 is found. After Clear, both are
    // null, and only the "is null" branch matches: row 103, whose name was stored as null.
    q->ParamByName(QStringLiteral("nome")).setAsString(QStringLiteral("Peñarol"));
    q->ParamByName(QStringLiteral("limite")).setAsInteger(100);
    q->Open();
    ASSERT_FALSE(q->Eof());
    EXPECT_EQ(q->FieldByName(QStringLiteral("ID")).AsInteger(), 102);
    EXPECT_EQ(q->FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("Peñarol"));
    q->Close();
    q->ParamByName(QStringLiteral("nome")).Clear();
    q->Open();
    ASSERT_FALSE(q->Eof());
    EXPECT_EQ(q->FieldByName(QStringLiteral("ID")).AsInteger(), 103);
    EXPECT_TRUE(q->FieldByName(QStringLiteral("NOME")).IsNull());
    q->Next();
    EXPECT_TRUE(q->Eof());
}

TEST_F(OdbcQuery, LargeObjectsRoundTripWhole) {
    // 100 × 1024 gives 102400 bytes; whenever i is a multiple of 256, the byte is zero.
    QByteArray logo(100 * 1024, '\0');
    for (int i = 0; i < logo.size(); ++i)
        logo[i] = static_cast<char>((i * 7919) % 256);  // zero bytes among the others
    ASSERT_TRUE(logo.contains('\0'));
    // Written through the handle's execute with explicit types, bypassing TQuery. ftBlob has the
    // bytes stored as a blob of the full length.
    odbc.Handle()->execute(QStringLiteral("insert into vorna.gravados (ID, FOTO) values (:id, :foto)"),
                           {TBoundParam{QStringLiteral("id"), TFieldType::ftInteger, 9},
                            TBoundParam{QStringLiteral("foto"), TFieldType::ftBlob, logo}});
    EXPECT_EQ(stored(QStringLiteral("select length(FOTO) || ' ' || typeof(FOTO) from gravados where ID = 9")),
              QStringList{QStringLiteral("102400 blob")});
    // A long text whose accented letters fall across the driver's parts.
    QString text;
    // The text grows past 30000 characters, and its accented letters take two bytes each in UTF-8,
    // so any split of the transfer can fall inside a letter. Both drivers must read it back equal.
    while (text.size() < 30000)
        text += QStringLiteral("Ação à Peñarol %1; ").arg(text.size());
    auto insert = query(QStringLiteral("Odbc"), QStringLiteral("update vorna.gravados set NOME = :nome where ID = 9"));
    insert->ParamByName(QStringLiteral("nome")).setAsString(text);
    insert->ExecSQL();
    EXPECT_EQ(insert->RowsAffected(), 1);
    for (const char* database : {"Embedded", "Odbc"}) {
        SCOPED_TRACE(database);
        auto q = query(QString::fromLatin1(database), QStringLiteral("select FOTO, NOME from vorna.gravados where ID = 9"));
        q->Open();
        ASSERT_FALSE(q->Eof());
        EXPECT_EQ(q->Fields(0).DataType(), TFieldType::ftBlob);
        EXPECT_TRUE(q->Fields(0).AsBytes() == logo);
        EXPECT_TRUE(q->Fields(1).AsString() == text);
    }
}

TEST_F(OdbcQuery, TheCursorMovesBothWaysAndReadsRowsAsItGoes) {
    // N runs from 1 to 10000 in order, so after every move RecNo must equal N.
    auto q = query(QStringLiteral("Odbc"), QStringLiteral("select N, T from vorna.muitos order by N"));
    q->Open();
    // The same TField reference is read after each move and must show the current row's value.
    TField& n = q->FieldByName(QStringLiteral("N"));
    EXPECT_EQ(q->fetchedCount(), 1);
    EXPECT_EQ(n.AsInteger(), 1);
    const struct {
        const char* move;
        int recNo;
        int fetched;  // rows read from the driver by then
        bool eof;
    } steps[] = {
        {"next", 2, 2, false},  {"recno 5000", 5000, 5000, false}, {"prior", 4999, 5000, false},
        {"first", 1, 5000, false}, {"last", 10000, 10000, true},     {"prior", 9999, 10000, false},
        {"next", 10000, 10000, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.move);
        const QString move = QString::fromLatin1(s.move);
        if (move == QLatin1String("next"))
            q->Next();
        else if (move == QLatin1String("prior"))
            q->Prior();
        else if (move == QLatin1String("first"))
            q->First();
        else if (move == QLatin1String("last"))
            q->Last();
        else
            q->setRecNo(move.section(QLatin1Char(' '), 1).toInt());
        EXPECT_EQ(q->RecNo(), s.recNo);
        EXPECT_EQ(n.AsInteger(), s.recNo);
        EXPECT_EQ(q->FieldByName(QStringLiteral("T")).AsString(), QStringLiteral("linha %1").arg(s.recNo));
        EXPECT_EQ(q->fetchedCount(), s.fetched);
        EXPECT_EQ(q->Eof(), s.eof);
    }
    q->Next();
    EXPECT_TRUE(q->Eof());
    EXPECT_EQ(q->RecordCount(), 10000);
}

TEST_F(OdbcQuery, ABlockIsAllOrNothing) {
    const struct {
        const char* sql;
        bool fails;
        QStringList after;  // the ids stored afterwards
    } cases[] = {
        {"begin insert into vorna.gravados (ID) values (:id); teste.pkg_teste.falha(:id); end;", true, {}},
        {"begin insert into vorna.gravados (ID) values (:id); insert into vorna.gravados (ID) values (:id + 1); end;",
         false, {QStringLiteral("50"), QStringLiteral("51")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        auto q = query(QStringLiteral("Odbc"), QString::fromUtf8(c.sql));
        q->ParamByName(QStringLiteral("id")).setAsInteger(50);
        if (c.fails) {
            EXPECT_THROW(q->ExecSQL(), EDatabaseError);
        } else {
            q->ExecSQL();
            // The block reports the sum of its two inserts: rows 50 and 51.
            EXPECT_EQ(q->RowsAffected(), 2);
        }
        // stored reads the file itself, so it shows what each block left on disk.
        EXPECT_EQ(stored(QStringLiteral("select ID from gravados order by ID")), c.after);
    }
    // The savepoint is gone either way: a later statement runs on its own.
    EXPECT_EQ(run(QStringLiteral("Odbc"), QStringLiteral("delete vorna.gravados")), 2);
    EXPECT_EQ(stored(QStringLiteral("select count(*) from gravados")), QStringList{QStringLiteral("0")});
}

// A text run again reuses its prepared statement with the new values; a
// second cursor on a text whose statement is in use prepares its own; with
// no cache every run prepares anew. The results are the same every way.
TEST_F(OdbcQuery, PreparedStatementsRunAgainWithNewValues) {
    // The values 128 and 0 are passed as STATEMENT CACHE and read back as statementCacheLimit.
    for (const char* limit : {"128", "0"}) {
        SCOPED_TRACE(std::string("STATEMENT CACHE=") + limit);
        TStrings params = test::OdbcParams(mainFile());
        params.Add(QStringLiteral("STATEMENT CACHE=") + QString::fromLatin1(limit));
        TDatabase db(nullptr, &session);
        db.setDatabaseName(QStringLiteral("Cached"));
        db.setHandle(session.openConnection(QStringLiteral("ODBC"), params));
        EXPECT_EQ(static_cast<TOdbcConnection*>(db.Handle())->statementCacheLimit(), QString::fromLatin1(limit).toInt());
        const QString sql = QStringLiteral("select N, T from muitos where N between :de and :ate order by N");
        auto outer = query(QStringLiteral("Cached"), sql);
        outer->ParamByName(QStringLiteral("de")).setAsInteger(10);
        outer->ParamByName(QStringLiteral("ate")).setAsInteger(12);
        // outer stays open while the rounds run the same text, so each inner query has to get a
        // statement of its own. Its rows, read only afterwards, must still be 10 to 12.
        outer->Open();
        for (int round = 1; round <= 3; ++round) {
            auto inner = query(QStringLiteral("Cached"), sql);
            inner->ParamByName(QStringLiteral("de")).setAsInteger(round * 100);
            // Round r covers r × 100 to r × 100 + r: round 2 reads 200, 201 and 202.
            inner->ParamByName(QStringLiteral("ate")).setAsInteger(round * 100 + round);
            inner->Open();
            QStringList got;
            for (; !inner->Eof(); inner->Next())
                got << inner->Fields(1).AsString();
            QStringList expected;
            for (int n = round * 100; n <= round * 100 + round; ++n)
                expected << QStringLiteral("linha %1").arg(n);
            EXPECT_EQ(got, expected) << "round " << round;
        }
        QStringList got;
        for (; !outer->Eof(); outer->Next())
            got << outer->Fields(0).AsString();
        EXPECT_EQ(got, QStringList({QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12")}));
        outer->Close();
        // A value left out of a later run is null, never the last run's.
        auto again = query(QStringLiteral("Cached"), QStringLiteral("select count(*) from muitos where N = :n or :n is null"));
        again->ParamByName(QStringLiteral("n")).setAsInteger(5);
        again->Open();
        EXPECT_EQ(again->Fields(0).AsInteger(), 1);
        again->Close();
        // After Clear, both occurrences of :n are null, so ":n is null" holds for every row and
        // the count becomes 10000, not the 1 of the run with 5.
        again->ParamByName(QStringLiteral("n")).Clear();
        again->Open();
        EXPECT_EQ(again->Fields(0).AsInteger(), 10000);
    }
}
