// Statements a connection keeps prepared for reuse: each run reads what its
// own parameters select, two cursors on one text never share a statement,
// a changed table is read in its new shape, the kept statements stay within
// the limit and none is left behind when the connection closes.

#include "platform/db/database.h"
#include "platform/db/database_error.h"
#include "platform/db/drivers/sqlite/sqlite_connection.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "test_database.h"

#include <gtest/gtest.h>
#include <functional>
#include <sqlite3.h>

using namespace vorna;

namespace {

// The engine texts of the statements prepared on a native connection.
QStringList preparedStatements(sqlite3* native) {
    // sqlite3_next_stmt walks every statement still prepared on the native connection, whether it
    // is running or only kept, so the tests can count what stays prepared between runs.
    QStringList out;
    for (sqlite3_stmt* st = sqlite3_next_stmt(native, nullptr); st; st = sqlite3_next_stmt(native, st))
        out << QString::fromUtf8(sqlite3_sql(st));
    return out;
}

// Reads column 0 of every row from the query's current position to its end; it leaves the query at
// Eof without closing it.
QList<qint64> column0(TQuery& q) {
    QList<qint64> out;
    for (; !q.Eof(); q.Next())
        out << q.Fields(0).AsInteger();
    return out;
}

// Each test builds a fresh test database. connect() or an explicit setHandle must come before any
// query, since queries reach the connection through the alias "Data_Base".
class StatementCache : public testing::Test {
public:  // the table's cases reach it through a reference
    // Opens a SQLITE connection on the test database's folder through SERVER NAME, adds one extra
    // parameter such as a STATEMENT CACHE limit when given, and binds the connection to the alias.
    void connect(const QString& extra = QString()) {
        TStrings params{QStringLiteral("SERVER NAME=") + data.folder()};
        if (!extra.isEmpty())
            params.Add(extra);
        db.setDatabaseName(QStringLiteral("Data_Base"));
        db.setHandle(session.openConnection(QStringLiteral("SQLITE"), params));
    }
    // Requires that the alias holds a TSqliteConnection; it gives the tests the cache limit, the
    // native handle and addFunction.
    TSqliteConnection& connection() { return *dynamic_cast<TSqliteConnection*>(db.Handle()); }
    sqlite3* native() { return connection().native(); }

    // Returns a new query on the alias, holding the text but not yet opened; the caller owns it
    // and sets parameters before Open.
    std::unique_ptr<TQuery> query(const QString& sql) {
        auto q = std::make_unique<TQuery>(nullptr, &session);
        q->setDatabaseName(QStringLiteral("Data_Base"));
        q->SQL().setText(sql);
        return q;
    }
    void exec(const QString& sql) { query(sql)->ExecSQL(); }

    test::TestDatabase data;
    TSession session{QStringLiteral("Test")};
    TDatabase db{nullptr, &session};
};

// The range query used by several tests. Its two named parameters appear as ?1 and ?2 in the
// engine's text, which is how the first case finds its prepared statement.
const QString kRange = QStringLiteral("select n from vorna_fis.numeros where n between :de and :ate order by n");

} // namespace

// Each case is a lambda on the fixture, so all of them share the one connection opened here, and
// statements kept by earlier cases are still prepared when later ones run.
TEST_F(StatementCache, ReusedStatementsReadWhatTheirOwnRunSelects) {
    connect();
    const struct {
        const char* what;
        std::function<void(StatementCache&)> run;
    } cases[] = {
        {"the same text with new values reads the new rows",
         [](StatementCache& t) {
             // One query object runs four times with new bounds: a null lower bound matches no
             // row, and 999 to 2000 is expected to return only 999 and 1000.
             auto q = t.query(kRange);
             const struct {
                 QVariant de, ate;
                 QList<qint64> rows;
             } runs[] = {{1, 3, {1, 2, 3}}, {10, 11, {10, 11}}, {QVariant(), 5, {}}, {999, 2000, {999, 1000}}};
             for (const auto& r : runs) {
                 // The query is closed before each run, so the new values are bound on the next
                 // Open; the first Close, on a query never opened, must not fail.
                 q->Close();
                 q->ParamByName(QStringLiteral("de")).setValue(r.de);
                 q->ParamByName(QStringLiteral("ate")).setValue(r.ate);
                 q->Open();
                 EXPECT_EQ(column0(*q), r.rows) << r.de.toString().toStdString();
             }
             q->Close();
             // Kept prepared for the next run, not compiled again.
             EXPECT_EQ(preparedStatements(t.native()).filter(QStringLiteral("between ?1 and ?2")).size(), 1)
                 << preparedStatements(t.native()).join(QLatin1Char('\n')).toStdString();
         }},
        {"two open queries on one text each read their own rows",
         [](StatementCache& t) {
             // Two queries with identical text are open at once. If they shared one prepared
             // statement, binding high's values would change low's rows.
             auto low = t.query(kRange);
             auto high = t.query(kRange);
             low->ParamByName(QStringLiteral("de")).setAsInteger(1);
             low->ParamByName(QStringLiteral("ate")).setAsInteger(3);
             high->ParamByName(QStringLiteral("de")).setAsInteger(500);
             high->ParamByName(QStringLiteral("ate")).setAsInteger(502);
             low->Open();
             high->Open();
             // Read in turns, each cursor only one row ahead.
             QList<qint64> a, b;
             // Alternating fetches keep both cursors in the middle of their results at the same
             // time.
             while (!low->Eof() || !high->Eof()) {
                 if (!low->Eof()) {
                     a << low->Fields(0).AsInteger();
                     low->Next();
                 }
                 if (!high->Eof()) {
                     b << high->Fields(0).AsInteger();
                     high->Next();
                 }
             }
             EXPECT_EQ(a, (QList<qint64>{1, 2, 3}));
             EXPECT_EQ(b, (QList<qint64>{500, 501, 502}));
             // A third one while both are done reuses a kept statement.
             auto again = t.query(kRange);
             again->ParamByName(QStringLiteral("de")).setAsInteger(7);
             again->ParamByName(QStringLiteral("ate")).setAsInteger(8);
             again->Open();
             EXPECT_EQ(column0(*again), (QList<qint64>{7, 8}));
         }},
        {"a table dropped and made again with other columns is read in its new shape",
         [](StatementCache& t) {
             // The statement prepared for "select *" meets a table whose columns change between
             // runs. After the last drop, reopening must raise EDatabaseError.
             t.exec(QStringLiteral("create table vorna.forma (a integer)"));
             t.exec(QStringLiteral("insert into vorna.forma values (1)"));
             auto q = t.query(QStringLiteral("select * from vorna.forma"));
             q->Open();
             ASSERT_EQ(q->FieldCount(), 1);
             EXPECT_EQ(q->Fields(0).AsInteger(), 1);
             q->Close();
             t.exec(QStringLiteral("drop table vorna.forma"));
             t.exec(QStringLiteral("create table vorna.forma (b varchar2(10), c number, d integer)"));
             t.exec(QStringLiteral("insert into vorna.forma values ('nova', 2.5, 9)"));
             q->Open();
             ASSERT_EQ(q->FieldCount(), 3);
             EXPECT_EQ(q->Fields(0).FieldName(), QStringLiteral("B"));
             EXPECT_EQ(q->Fields(0).AsString(), QStringLiteral("nova"));
             EXPECT_DOUBLE_EQ(q->Fields(1).AsFloat(), 2.5);
             EXPECT_EQ(q->Fields(2).AsInteger(), 9);
             q->Close();
             t.exec(QStringLiteral("drop table vorna.forma"));
             EXPECT_THROW(q->Open(), EDatabaseError);
         }},
        {"a routine added later is called by a text seen before it existed",
         [](StatementCache& t) {
             // The first Open fails while the routine is unknown. After addFunction registers it
             // for one argument, the same query object with the text seen before must succeed.
             auto q = t.query(QStringLiteral("select vorna.pkg_teste.dobro(21) resultado from dual"));
             EXPECT_THROW(q->Open(), EDatabaseError);
             // The callback receives the connection and the argument values; here args.at(0) is
             // 21, and the 64-bit product 42 is the column's value.
             t.connection().addFunction(QStringLiteral("VORNA.PKG_TESTE.DOBRO"), 1,
                                        [](TSqliteConnection&, const QVector<QVariant>& args) {
                                            return QVariant(args.at(0).toLongLong() * 2);
                                        });
             q->Open();
             EXPECT_EQ(q->FieldByName(QStringLiteral("RESULTADO")).AsInteger(), 42);
         }},
    };
    // SCOPED_TRACE adds the case's description to any failure raised inside its lambda.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.run(*this);
    }
}

// The fields of an open query as "NAME Type, NAME Type".
std::string fieldsOf(const TQuery& q) {
    // Each field is written as its name and FieldTypeName of its DataType, so a query's names and
    // types compare as one string.
    QStringList out;
    for (int i = 0; i < q.FieldCount(); ++i)
        out << q.Fields(i).FieldName() + QLatin1Char(' ') + QLatin1String(FieldTypeName(q.Fields(i).DataType()));
    return out.join(QStringLiteral(", ")).toStdString();
}

// Joins the expected descriptions with the separator fieldsOf uses, so the two compare as equal
// strings.
std::string fields(const QStringList& described) { return described.join(QStringLiteral(", ")).toStdString(); }

// A statement run again keeps the names and types its columns were given,
// kept with the prepared statement; a table changed in between (by this
// connection or by another one on the same file) gives it its new columns.
TEST_F(StatementCache, AReopenedStatementHasItsTablesPresentColumns) {
    // In each case the table is created, read twice, changed and read again, then dropped at the
    // end, so the next case starts from the same two-column table.
    connect();
    const struct {
        const char* what;
        // The native connection names the table plain "forma", without the vorna prefix the test
        // connection uses.
        bool otherConnection;  // the change made through a connection of its own
        QStringList change;
        QStringList after;
    } cases[] = {
        {"a column added", false,
         {QStringLiteral("alter table vorna.forma add column extra varchar2(10)")},
         {QStringLiteral("A Integer"), QStringLiteral("DESCRICAO String"), QStringLiteral("EXTRA String")}},
        {"made again with as many columns, other names and types", false,
         {QStringLiteral("drop table vorna.forma"), QStringLiteral("create table vorna.forma (quando date, valor number)"),
          QStringLiteral("insert into vorna.forma values ('2026-12-16 08:00:00', 2.5)")},
         {QStringLiteral("QUANDO Date"), QStringLiteral("VALOR Float")}},
        {"made again by another connection", true,
         {QStringLiteral("drop table forma"), QStringLiteral("create table forma (b integer, c varchar2(5))"),
          QStringLiteral("insert into forma values (7, 'sete')")},
         {QStringLiteral("B Integer"), QStringLiteral("C String")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("create table vorna.forma (a integer, descricao varchar2(20))"));
        exec(QStringLiteral("insert into vorna.forma values (1, 'um')"));
        auto q = query(QStringLiteral("select * from vorna.forma"));
        // The first Open prepares the statement, and the second must reuse it with the same names
        // and types.
        for (int run = 0; run < 2; ++run) {  // the second run on the kept statement
            q->Open();
            EXPECT_EQ(fieldsOf(*q), "A Integer, DESCRICAO String");
            EXPECT_EQ(q->Fields(1).AsString(), QStringLiteral("um"));
            q->Close();
        }
        // Only the file changes here; the test connection runs no statement of its own between the
        // two Opens.
        if (c.otherConnection) {
            sqlite3* other = nullptr;
            ASSERT_EQ(sqlite3_open((data.folder() + QStringLiteral("/VORNA.db")).toUtf8().constData(), &other), SQLITE_OK);
            for (const QString& sql : c.change)
                EXPECT_EQ(sqlite3_exec(other, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
                    << sqlite3_errmsg(other);
            sqlite3_close(other);
        } else {
            for (const QString& sql : c.change)
                exec(sql);
        }
        q->Open();
        EXPECT_EQ(fieldsOf(*q), fields(c.after));
        // Each case leaves a row whose first column holds a value: A stays 1 after the added
        // column, while QUANDO and B come from the insert.
        EXPECT_FALSE(q->Fields(0).IsNull());
        q->Close();
        exec(QStringLiteral("drop table vorna.forma"));
    }
}

// A column the engine cannot type is typed by the values of each run, not
// by those of the run that first prepared the statement; names keep their
// case only where the text quotes them, on every run.
TEST_F(StatementCache, EachRunTypesItsComputedColumnsByItsOwnValues) {
    connect();
    // The same :v fills a quoted column "Valor", which keeps its case, and an unquoted one, which
    // comes back as OUTRO.
    auto q = query(QStringLiteral("select :v \"Valor\", :v outro from dual"));
    const struct {
        QVariant value;
        const char* type;
    } runs[] = {
        {1.5, "Float"},
        {QStringLiteral("2026-12-16 08:00:00"), "DateTime"},
        {QStringLiteral("texto"), "String"},
        {2, "Float"},
    };
    // The runs bind a double, text shaped like a date-time, plain text and an integer in turn. The
    // integer 2 is still typed Float, and the date-time text is typed DateTime.
    for (const auto& r : runs) {
        SCOPED_TRACE(r.value.toString().toStdString());
        q->ParamByName(QStringLiteral("v")).setValue(r.value);
        q->Open();
        const QString type = QLatin1String(r.type);
        EXPECT_EQ(fieldsOf(*q), fields({QStringLiteral("Valor ") + type, QStringLiteral("OUTRO ") + type}));
        q->Close();
    }
    // One statement served every run.
    EXPECT_EQ(preparedStatements(native()).filter(QStringLiteral("DUAL"), Qt::CaseInsensitive).size(), 1)
        << preparedStatements(native()).join(QLatin1Char('\n')).toStdString();
}

// With a limit of 3, ten distinct texts run once each, and each query is destroyed at the end of
// its iteration. The cache must then hold only the three used last: 8, 9 and 10.
TEST_F(StatementCache, KeepsNoMoreStatementsThanItsLimit) {
    connect(QStringLiteral("STATEMENT CACHE=3"));
    EXPECT_EQ(connection().statementCacheLimit(), 3);
    for (int i = 1; i <= 10; ++i) {
        // %1 puts the number into the text itself, so each iteration is a new text and a new
        // prepared statement.
        auto q = query(QStringLiteral("select n from vorna_fis.numeros where n = %1").arg(i));
        q->Open();
        EXPECT_EQ(q->Fields(0).AsInteger(), i);
    }
    const QStringList kept = preparedStatements(native());
    EXPECT_EQ(kept.size(), 3) << kept.join(QLatin1Char('\n')).toStdString();
    // The most recently used ones stay.
    for (int i = 8; i <= 10; ++i)
        EXPECT_EQ(kept.filter(QStringLiteral("where n = %1").arg(i)).size(), 1) << i;

    // Lowering the limit drops kept statements at once, down to the new count; a limit of 0 keeps
    // none.
    connection().setStatementCacheLimit(1);
    EXPECT_EQ(preparedStatements(native()).size(), 1);
    connection().setStatementCacheLimit(0);
    EXPECT_EQ(preparedStatements(native()).size(), 0);
    // With the limit at 0 a query still runs, and nothing stays prepared once it is closed.
    auto q = query(kRange);
    q->ParamByName(QStringLiteral("de")).setAsInteger(4);
    q->ParamByName(QStringLiteral("ate")).setAsInteger(5);
    q->Open();
    EXPECT_EQ(column0(*q), (QList<qint64>{4, 5}));
    q->Close();
    EXPECT_EQ(preparedStatements(native()).size(), 0);
}

// A STATEMENT CACHE value that is negative or not a number makes openConnection throw, with a
// message naming the parameter.
TEST_F(StatementCache, ALimitThatIsNoCountRefusesTheConnection) {
    for (const char* bad : {"STATEMENT CACHE=-1", "STATEMENT CACHE=muitos"}) {
        SCOPED_TRACE(bad);
        try {
            session.openConnection(QStringLiteral("SQLITE"),
                                   TStrings{QStringLiteral("SERVER NAME=") + data.folder(), QLatin1String(bad)});
            ADD_FAILURE() << "connected";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("STATEMENT CACHE"))) << e.message().toStdString();
        }
    }
}

TEST_F(StatementCache, ClosingTheConnectionFinalizesEveryKeptStatement) {
    // A native connection the caller owns: it must close cleanly afterwards,
    // which the engine refuses (SQLITE_BUSY) while any statement remains.
    sqlite3* native = nullptr;
    // An in-memory native database gets VORNA_FIS.db attached, so the range query and the empresa
    // count can run once it is wrapped.
    ASSERT_EQ(sqlite3_open(":memory:", &native), SQLITE_OK);
    const QByteArray attach = QStringLiteral("ATTACH DATABASE '%1/VORNA_FIS.db' AS VORNA_FIS").arg(data.folder()).toUtf8();
    ASSERT_EQ(sqlite3_exec(native, attach.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    // wrap builds a TSqliteConnection around the caller's native handle and adopt hands it to the
    // session; this test still closes the native handle itself at the end.
    TDbHandle handle = session.adopt(TSqliteConnection::wrap(session, native, QStringLiteral("teste")));
    db.setDatabaseName(QStringLiteral("Data_Base"));
    db.setHandle(handle);
    {
        // Both queries are destroyed when the block ends, so a statement still prepared afterwards
        // is one the connection keeps.
        auto q = query(kRange);
        q->ParamByName(QStringLiteral("de")).setAsInteger(1);
        q->ParamByName(QStringLiteral("ate")).setAsInteger(2);
        q->Open();
        EXPECT_EQ(column0(*q), (QList<qint64>{1, 2}));
        exec(QStringLiteral("select count(*) from vorna_fis.empresa"));
    }
    EXPECT_FALSE(preparedStatements(native).isEmpty());  // kept while connected
    // The alias lets go of the handle first, then the session closes it. No statement may remain
    // after that, so sqlite3_close returns SQLITE_OK rather than SQLITE_BUSY.
    db.setHandle(nullptr);
    session.closeConnection(handle);
    EXPECT_EQ(sqlite3_next_stmt(native, nullptr), nullptr);
    EXPECT_EQ(sqlite3_close(native), SQLITE_OK);
}
