/*
 * Checks what a TQuery does over the test database, each TEST_P once per driver and the TEST_F
 * cases only on the embedded connection. Every test gets a fresh database from openTestDatabase, a
 * session and a TDatabase, all set up in the fixture constructor before any query exists. The
 * query() helper builds queries in that session, and errorOf turns a thrown EDatabaseError into
 * its message so failures compare as plain strings. A test typically builds a query, binds
 * parameters, calls Open or ExecSQL, then moves the cursor and reads fields, expecting comma
 * decimals and day/month/year dates.
 */
#include "platform/core/format_settings.h"
#include "platform/db/database.h"
#include "platform/db/database_error.h"
#include "platform/db/drivers/sqlite/sqlite_connection.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "test_database.h"
#include "test_drivers.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <optional>

using namespace vorna;

namespace {

// Through both drivers: the layer behaves alike on either.
class QueryTest : public testing::TestWithParam<test::Driver> {
protected:
    // Delegates with the gtest parameter; the explicit constructor lets QueryTestEmbedded pick a
    // driver itself, as a TEST_F fixture has no parameter to read.
    QueryTest() : QueryTest(GetParam()) {}
    explicit QueryTest(test::Driver driver) {
        // Runs in the body, after data, session, handle and db are built in declaration order, so
        // openTestDatabase can fill the already constructed data and session.
        handle = test::openTestDatabase(session, data, driver);
        // Every query made by query() is given this same name, so the fixture's database and its
        // queries name one database.
        db.setDatabaseName(QStringLiteral("Data_Base"));
        db.setHandle(handle);
    }

    // Unchecked cast: only valid when the handle is the embedded connection, which is why only
    // QueryTestEmbedded tests call it.
    TSqliteConnection& conn() { return static_cast<TSqliteConnection&>(*handle); }

    // Each element of lines becomes one SQL line; the trace test shows two elements arriving as
    // one statement joined by a newline. The caller owns the returned query, which has no owner
    // component.
    std::unique_ptr<TQuery> query(const QStringList& lines) {
        auto q = std::make_unique<TQuery>(nullptr, &session);
        q->setDatabaseName(QStringLiteral("Data_Base"));
        for (const QString& l : lines)
            q->SQL().Add(l);
        return q;
    }

    // Declaration order matters: these are built top to bottom before the constructor body runs,
    // and destroyed in reverse, so db goes before the handle and session it uses.
    test::TestDatabase data;
    TSession session{QStringLiteral("Test")};
    TDbHandle handle = nullptr;
    TDatabase db{nullptr, &session};
};
INSTANTIATE_DRIVERS(QueryTest);

// Tests that register routines on the embedded connection itself.
class QueryTestEmbedded : public QueryTest {
protected:
    // Fixed to the embedded driver, so conn() is valid in every test of this fixture.
    QueryTestEmbedded() : QueryTest(test::Driver::Embedded) {}
};

// Exceptions of any other type pass through; a call that returns normally yields "<no error>",
// which makes an unexpected success show up as a plain string mismatch.
QString errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EDatabaseError& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

// The expected list uses upper-case names while the reads below use mixed case, so FieldByName
// ignores case. Row 1 holds a value in every column; row 2 holds nulls after ID.
TEST_P(QueryTest, FieldTypesFollowTheDeclaredColumnTypes) {
    auto q = query({"select * from vorna.tipos order by id"});
    q->Open();
    const std::vector<std::pair<const char*, TFieldType>> expected = {
        {"ID", TFieldType::ftInteger},   {"PEQUENO", TFieldType::ftSmallint},
        {"VALOR", TFieldType::ftFloat},  {"NOME", TFieldType::ftString},
        {"TEXTO", TFieldType::ftMemo},   {"DIA", TFieldType::ftDate},
        {"MOMENTO", TFieldType::ftDateTime}, {"FOTO", TFieldType::ftBlob},
        {"FIXO", TFieldType::ftBCD},     {"HORA", TFieldType::ftTime}};
    ASSERT_EQ(q->FieldCount(), static_cast<int>(expected.size()));
    for (const auto& [name, type] : expected)
        EXPECT_EQ(q->FieldByName(QLatin1String(name)).DataType(), type) << name;

    EXPECT_EQ(q->FieldByName("valor").AsFloat(), 12.5);
    // Text forms follow the format settings: 12.5 reads as "12,5", dates as day/month/year.
    EXPECT_EQ(q->FieldByName("valor").AsString(), QStringLiteral("12,5"));
    EXPECT_EQ(q->FieldByName("Id").Value(), QVariant(qlonglong(1)));
    EXPECT_EQ(q->FieldByName("NOME").Value(), QVariant(QStringLiteral("Picanha")));
    EXPECT_EQ(q->FieldByName("dia").AsString(), QStringLiteral("01/03/2026"));
    EXPECT_EQ(q->FieldByName("momento").AsDateTime(), QDateTime(QDate(2026, 3, 1), QTime(14, 30)));
    EXPECT_EQ(q->FieldByName("momento").AsString(), QStringLiteral("01/03/2026 14:30:00"));
    // A date read as a number gives the day count DateTimeToDays returns for that date at
    // midnight.
    EXPECT_DOUBLE_EQ(q->FieldByName("dia").AsFloat(), DateTimeToDays(QDateTime(QDate(2026, 3, 1), QTime(0, 0))));
    EXPECT_EQ(q->FieldByName("foto").AsBytes(), QByteArray("\x01\x02", 2));
    EXPECT_EQ(q->FieldByName("fixo").AsFloat(), 1234.56);
    EXPECT_EQ(q->FieldByName("fixo").AsString(), QStringLiteral("1234,56"));
    EXPECT_EQ(q->FieldByName("hora").AsDateTime().time(), QTime(8, 15, 30));
    EXPECT_EQ(q->FieldByName("hora").AsString(), QStringLiteral("08:15:30"));

    q->Next();
    // Starts at 1 because column 0, ID, is the one column of row 2 that is not null; every other
    // null reads as empty text, 0.0 and an invalid QVariant.
    for (int i = 1; i < q->FieldCount(); ++i) {
        EXPECT_TRUE(q->Fields(i).IsNull()) << i;
        EXPECT_EQ(q->Fields(i).AsString(), QString());
        EXPECT_EQ(q->Fields(i).AsFloat(), 0.0);
        EXPECT_FALSE(q->Fields(i).Value().isValid());
    }
}

TEST_P(QueryTest, ComputedColumnsAreTypedByTheirValue) {
    // Computed columns have no declared type, so their type comes from the value: the product 2 *
    // 3 is typed ftFloat, not an integer.
    auto q = query({"SELECT SYSDATE \"Data\", 2 * 3 seis, 'x' texto, trunc(sysdate) hoje FROM DUAL"});
    q->Open();
    EXPECT_EQ(q->Fields(0).FieldName(), QStringLiteral("Data"));  // quoted: case kept
    EXPECT_EQ(q->Fields(1).FieldName(), QStringLiteral("SEIS"));  // unquoted: upper case
    EXPECT_EQ(q->FieldByName("Data").DataType(), TFieldType::ftDateTime);
    EXPECT_EQ(q->FieldByName("seis").DataType(), TFieldType::ftFloat);
    EXPECT_EQ(q->FieldByName("texto").DataType(), TFieldType::ftString);
    EXPECT_EQ(q->FieldByName("hoje").AsDateTime().time(), QTime(0, 0));
    // SYSDATE must be the current local time, allowed 5 seconds of skew either way.
    const qint64 skew = q->FieldByName("Data").AsDateTime().secsTo(QDateTime::currentDateTime());
    EXPECT_LE(std::abs(skew), 5);
}

// RecNo counts from 1. Last sets Eof at once, yet the counting loop still sees 300 rows: reaching
// row 300 by Next leaves Eof false, and the following Next stays on row 300 and sets Eof.
TEST_P(QueryTest, CursorMovesLikeADataSet) {
    auto q = query({"select n from vorna_fis.numeros", "where n <= 300", "order by n"});
    q->Open();
    EXPECT_TRUE(q->Bof());
    EXPECT_FALSE(q->Eof());
    EXPECT_EQ(q->RecNo(), 1);
    EXPECT_EQ(q->FieldByName("N").AsInteger(), 1);
    q->Next();
    EXPECT_FALSE(q->Bof());
    EXPECT_EQ(q->FieldByName("N").AsInteger(), 2);
    q->Prior();
    // A Prior on the first row does not move; it only sets Bof, so RecNo stays 1.
    q->Prior();  // already first: stays, Bof set
    EXPECT_TRUE(q->Bof());
    EXPECT_EQ(q->RecNo(), 1);
    q->Last();
    EXPECT_TRUE(q->Eof());
    EXPECT_EQ(q->RecNo(), 300);
    EXPECT_EQ(q->FieldByName("N").AsInteger(), 300);
    // Next on the last row leaves the cursor there; a later Prior then clears Eof and reads 299.
    q->Next();  // past the end: stays on the last row
    EXPECT_EQ(q->RecNo(), 300);
    q->Prior();
    EXPECT_FALSE(q->Eof());
    EXPECT_EQ(q->FieldByName("N").AsInteger(), 299);
    EXPECT_EQ(q->RecordCount(), 300);
    q->First();
    EXPECT_TRUE(q->Bof());
    EXPECT_EQ(q->FieldByName("N").AsInteger(), 1);
    int seen = 0;
    for (q->First(); !q->Eof(); q->Next())
        ++seen;
    EXPECT_EQ(seen, 300);
}

TEST_P(QueryTest, EmptyResultIsAtBothEnds) {
    // With no rows the cursor is at both ends, RecNo is 0, and a field still exists and reads as
    // null and empty text.
    auto q = query({"select n from vorna_fis.numeros where n < 0"});
    q->Open();
    EXPECT_TRUE(q->Bof());
    EXPECT_TRUE(q->Eof());
    EXPECT_TRUE(q->IsEmpty());
    EXPECT_EQ(q->RecNo(), 0);
    EXPECT_EQ(q->RecordCount(), 0);
    EXPECT_TRUE(q->FieldByName("n").IsNull());
    EXPECT_EQ(q->FieldByName("n").AsString(), QString());
}

TEST_P(QueryTest, ParametersBindTypedValuesAndOneValueAName) {
    // :s appears twice but ParamCount is 6, so one parameter stands for each distinct name,
    // matched without regard to case (ParamByName("F") finds :f).
    auto q = query({"select :f + 0 f, :i i, :s s, :d d, :n n, :e e, :s || '!' s2 from dual"});
    q->ParamByName("F").setAsFloat(1.25);
    q->ParamByName("i").setAsInteger(42);
    q->ParamByName("s").setAsString(QStringLiteral("Açougue"));
    q->ParamByName("d").setAsDateTime(QDateTime(QDate(2026, 12, 16), QTime(8, 5, 3)));
    q->ParamByName("n").Clear();
    // The empty string is bound as a value, yet reads back null.
    q->ParamByName("e").setAsString(QString());
    q->Open();
    EXPECT_EQ(q->FieldByName("f").AsFloat(), 1.25);
    EXPECT_EQ(q->FieldByName("i").AsInteger(), 42);
    EXPECT_EQ(q->FieldByName("s").AsString(), QStringLiteral("Açougue"));
    EXPECT_EQ(q->FieldByName("s2").AsString(), QStringLiteral("Açougue!"));
    EXPECT_EQ(q->FieldByName("d").AsDateTime(), QDateTime(QDate(2026, 12, 16), QTime(8, 5, 3)));
    EXPECT_TRUE(q->FieldByName("n").IsNull());
    // The server knows no empty text: it arrives as null.
    EXPECT_TRUE(q->FieldByName("e").IsNull());
    EXPECT_EQ(q->ParamCount(), 6);
}

TEST_P(QueryTest, TextParameterComparesWithNumbers) {
    // The parameter is named "1"; its text value "2" compares with the numeric CODIGO_EMPRESA and
    // finds company 2.
    auto q = query({"SELECT RAZAO_SOCIAL FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :1"});
    q->ParamByName("1").setAsString(QStringLiteral("2"));
    q->Open();
    EXPECT_EQ(q->FieldByName("razao_social").AsString(), QStringLiteral("Distribuidora Beta S/A"));
}

TEST_P(QueryTest, ParameterErrorsNameTheParameter) {
    auto q = query({"select * from vorna_fis.empresa where codigo_empresa = :empresa"});
    // Open with an unset parameter fails naming it; ParamByName fails for an unknown name, while
    // FindParam returns nullptr instead of throwing.
    EXPECT_EQ(errorOf([&] { q->Open(); }), QStringLiteral("No value for parameter 'empresa'"));
    EXPECT_EQ(errorOf([&] { q->ParamByName("outro"); }), QStringLiteral("Parameter 'outro' not found"));
    auto fresh = query({"select :a from dual"});
    EXPECT_NE(fresh->FindParam("A"), nullptr);
    EXPECT_EQ(fresh->FindParam("b"), nullptr);
}

TEST_P(QueryTest, NewTextClosesTheQueryAndKeepsValuesByName) {
    // Clearing SQL closes the query. The value 1 set for :empresa carries over to :EMPRESA in the
    // new text, despite the case change, so "> 1" finds companies 2 and 3: two rows.
    auto q = query({"select razao_social from vorna_fis.empresa where codigo_empresa = :empresa"});
    q->ParamByName("empresa").setAsFloat(1);
    q->Open();
    q->SQL().Clear();
    EXPECT_FALSE(q->Active());
    q->SQL().Add("select codigo_empresa from vorna_fis.empresa where codigo_empresa > :EMPRESA order by 1");
    q->Open();
    EXPECT_EQ(q->RecordCount(), 2);
    // Field lookup errors are prefixed with "query: ".
    EXPECT_EQ(errorOf([&] { q->FieldByName("nada"); }), QStringLiteral("query: Field 'nada' not found"));
}

TEST_P(QueryTest, ExecSqlReportsRowsAffectedAndOpenNeedsRows) {
    // ExecSQL sets RowsAffected to 1 for the single inserted row.
    auto ins = query({"insert into vorna.vorna_session (name, c_value, n_value) values (:n, :v, 1)"});
    ins->ParamByName("n").setAsString("*BDE*LANGUAGE");
    ins->ParamByName("v").setAsString("3");
    ins->ExecSQL();
    EXPECT_EQ(ins->RowsAffected(), 1);
    auto del = query({"delete vorna.vorna_session where name like '*BDE*%'"});
    // Execute returns false for a statement that gives no rows, and still records how many rows it
    // touched.
    EXPECT_FALSE(del->Execute());
    EXPECT_EQ(del->RowsAffected(), 1);
    auto upd = query({"update vorna.vorna_session set n_value = 2"});
    // Open requires a statement that returns rows; an update fails with this message.
    EXPECT_EQ(errorOf([&] { upd->Open(); }), QStringLiteral("Error creating cursor handle"));
}

TEST_P(QueryTest, LikeIsCaseSensitive) {
    auto q = query({"select count(*) n from vorna_fis.empresa where razao_social like 'frig%'"});
    q->Open();
    EXPECT_EQ(q->FieldByName("n").AsInteger(), 0);
    // setText replaces the text of the open query; Open runs the new statement, as changing SQL
    // closes the query first.
    q->SQL().setText(QStringLiteral("select count(*) n from vorna_fis.empresa where razao_social like 'Frig%'"));
    q->Open();
    EXPECT_EQ(q->FieldByName("n").AsInteger(), 1);
}

TEST_P(QueryTest, InMemoryEditIsNotWrittenBack) {
    // Setting a field changes only the rows the query holds: the edit on row 2 survives moving
    // away and back, while Close and Open read the database value again.
    auto q = query({"select codigo_empresa, razao_social from vorna_fis.empresa order by 1"});
    q->Open();
    q->Next();
    q->FieldByName("razao_social").setAsString(QStringLiteral("marcado"));
    q->First();
    q->Next();
    EXPECT_EQ(q->FieldByName("razao_social").AsString(), QStringLiteral("marcado"));
    q->Close();
    q->Open();
    q->Next();
    EXPECT_EQ(q->FieldByName("razao_social").AsString(), QStringLiteral("Distribuidora Beta S/A"));
}

TEST_P(QueryTest, AccessorsReadAValueChangedInMemoryOverWhatWasRead) {
    // Row 1 holds an integer, a number, a text and a small integer; row 2
    // holds nulls. An accessor must read the changed value whatever kind
    // was stored under it, and the cells left alone as they were read.
    struct Case {
        // Each case edits one cell of one row. null is the expected IsNull after the edit, and
        // each optional accessor result is checked only when present, so "integer over a number"
        // leaves the text form unchecked.
        const char* what;
        int row;
        const char* column;
        QVariant edit;
        bool null;
        std::optional<qint64> integer;
        std::optional<double> number;
        std::optional<QString> text;
    };
    const Case cases[] = {
        {"integer over an integer", 1, "ID", qlonglong(42), false, 42, 42.0, QStringLiteral("42")},
        {"number over a number", 1, "VALOR", 3.5, false, {}, 3.5, QStringLiteral("3,5")},
        {"integer over a number", 1, "VALOR", qlonglong(8), false, 8, 8.0, {}},
        {"text over a text", 1, "NOME", QStringLiteral("Maminha"), false, {}, {}, QStringLiteral("Maminha")},
        {"null over an integer", 1, "PEQUENO", QVariant(), true, 0, 0.0, QString()},
        {"null over a text", 1, "NOME", QVariant(), true, 0, 0.0, QString()},
        {"text over a null", 2, "NOME", QStringLiteral("Fraldinha"), false, {}, {}, QStringLiteral("Fraldinha")},
        {"number over a null", 2, "VALOR", 2.25, false, {}, 2.25, QStringLiteral("2,25")},
        {"integer over a null", 2, "PEQUENO", qlonglong(5), false, 5, 5.0, QStringLiteral("5")},
    };
    struct Stored {
        const char* column;
        qint64 integer;
        double number;
        QString text;
    };
    const Stored row1[] = {{"ID", 1, 1.0, QStringLiteral("1")},
                           {"VALOR", 12, 12.5, QStringLiteral("12,5")},
                           {"PEQUENO", 7, 7.0, QStringLiteral("7")},
                           {"NOME", 0, 0.0, QStringLiteral("Picanha")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh query for each case, so no earlier edit is still held.
        auto q = query({"select id, valor, nome, pequeno from vorna.tipos order by id"});
        q->Open();
        q->setRecNo(c.row);
        TField& f = q->FieldByName(QLatin1String(c.column));
        f.setValue(c.edit);
        EXPECT_EQ(f.IsNull(), c.null);
        if (c.integer) {
            EXPECT_EQ(f.AsInteger(), *c.integer);
        }
        if (c.number) {
            EXPECT_DOUBLE_EQ(f.AsFloat(), *c.number);
        }
        if (c.text) {
            EXPECT_EQ(f.AsString(), *c.text);
        }
        // The rest of row 1 reads as it was read.
        q->setRecNo(1);
        for (const Stored& s : row1) {
            if (c.row == 1 && qstrcmp(s.column, c.column) == 0)
                continue;
            TField& other = q->FieldByName(QLatin1String(s.column));
            EXPECT_FALSE(other.IsNull()) << s.column;
            if (qstrcmp(s.column, "NOME") != 0) {
                if (qstrcmp(s.column, "VALOR") != 0) {
                    EXPECT_EQ(other.AsInteger(), s.integer) << s.column;
                }
                EXPECT_DOUBLE_EQ(other.AsFloat(), s.number) << s.column;
            }
            EXPECT_EQ(other.AsString(), s.text) << s.column;
        }
        // A changed cell of one row is no other row's.
        q->setRecNo(c.row == 1 ? 2 : 1);
        // On the other row the column is null only when that row is row 2 and the column is not
        // ID. When row 2 was edited, the other row is row 1, where nothing is null.
        EXPECT_EQ(q->FieldByName(QLatin1String(c.column)).IsNull(), c.row == 1 && qstrcmp(c.column, "ID") != 0);
    }
}

// The embedded engine's rows come as the query moves on (the ODBC side's
// driver works out the whole result when the statement runs, so its error
// comes at Open).
TEST_F(QueryTestEmbedded, ARowThatFailsToBeReadLeavesTheRowsReadBeforeIt) {
    // The engine stops with an error at row 700 (an integer overflow). The
    // table is read in the order it was filled, without a sort that would
    // work out every row before the first.
    auto q = query({"select n, 'linha ' || n texto, case when n = 700 then abs(-9223372036854775807 - 1) else n end v",
                    "from vorna_fis.numeros"});
    q->Open();
    // Holds the RecNo of the last row read before the exception.
    int reached = 1;
    bool failed = false;
    try {
        for (; !q->Eof(); q->Next())
            reached = q->RecNo();
    } catch (const EDatabaseError&) {
        failed = true;
    }
    ASSERT_TRUE(failed);
    // The failure must come while reading, before row 700 is ever reached as a record.
    ASSERT_LT(reached, 700);
    // It holds the rows it passed, none of the one that failed.
    ASSERT_EQ(q->fetchedCount(), reached);
    // The query stands on the last row it read, and every row before reads
    // back whole.
    EXPECT_EQ(q->RecNo(), reached);
    // Random access back over every kept row must give all three columns intact: n, "linha n", n.
    for (int n = 1; n <= q->fetchedCount(); ++n) {
        q->setRecNo(n);
        ASSERT_EQ(q->Fields(0).AsInteger(), n);
        ASSERT_EQ(q->Fields(1).AsString(), QStringLiteral("linha %1").arg(n));
        ASSERT_EQ(q->Fields(2).AsInteger(), n);
    }
}

TEST_P(QueryTest, EngineErrorsCarryTheEngineText) {
    auto q = query({"select * from vorna_fis.nao_existe"});
    // Through ODBC the driver manager's diagnostic heads the same text.
    const QString engine = QStringLiteral("no such table: vorna_fis.nao_existe");
    // The engine's message is kept verbatim; the ODBC path prefixes the SQLSTATE and native code.
    EXPECT_EQ(errorOf([&] { q->Open(); }),
              GetParam() == test::Driver::Odbc ? QStringLiteral("[SQLSTATE HY000, native 1] ") + engine : engine);
    EXPECT_FALSE(q->Active());
}

TEST_F(QueryTestEmbedded, RoutinesRunFromStatementsAndBlocks) {
    // The callback returns the value stored by SET_EMPRESA through packageState, so the two
    // routines share state on the connection.
    conn().addFunction("VORNA.PKG_VORNA.GET_EMPRESA", 0, [](TSqliteConnection& c, const QVector<QVariant>&) {
        return c.packageState("empresa");
    });
    conn().addProcedure("VORNA.PKG_VORNA.SET_EMPRESA", 1, [](TSqliteConnection& c, const QVector<QVariant>& a) {
        // An ERoutineError's text becomes the EDatabaseError message, as checked with the value 9.
        if (a[0].toDouble() > 3)
            throw ERoutineError(QStringLiteral("ORA-20001: Empresa inexistente"));
        c.setPackageState("empresa", a[0].toLongLong());
        return QVariant();
    });
    conn().addTableFunction("VORNA_MAT.PKG_SALDO_ESTOQUE.PPL_SALDO_ESTOQUE_ATUAL", {"PESO", "QUANTIDADE"}, 2,
                            [](TSqliteConnection&, const QVector<QVariant>& a) {
                                // One row per call: with arguments (code, 7), PESO is code * 10
                                // and QUANTIDADE is 7. The last company, 3, gives 30 and 7.
                                return TSqliteConnection::Rows{{a[0].toDouble() * 10, a[1]}};
                            });
    // A PL/SQL style block calls the procedure with :empresa = 2, and the function then reads 2
    // back.
    auto set = query({"BEGIN VORNA.PKG_VORNA.SET_EMPRESA(:empresa); END;"});
    set->ParamByName("empresa").setAsFloat(2);
    set->ExecSQL();
    auto get = query({"select VORNA.PKG_VORNA.Get_Empresa EMPRESA from dual"});
    get->Open();
    EXPECT_EQ(get->FieldByName("EMPRESA").AsInteger(), 2);

    set->ParamByName("empresa").setAsFloat(9);
    EXPECT_EQ(errorOf([&] { set->ExecSQL(); }), QStringLiteral("ORA-20001: Empresa inexistente"));

    auto stock = query({"select S.PESO, S.QUANTIDADE from vorna_fis.empresa E,",
                        " TABLE(VORNA_MAT.PKG_SALDO_ESTOQUE.PPL_SALDO_ESTOQUE_ATUAL(E.CODIGO_EMPRESA, 7)) S",
                        " order by E.CODIGO_EMPRESA"});
    stock->Open();
    EXPECT_EQ(stock->RecordCount(), 3);
    stock->Last();
    EXPECT_EQ(stock->FieldByName("peso").AsFloat(), 30.0);
    EXPECT_EQ(stock->FieldByName("quantidade").AsInteger(), 7);
}

TEST_F(QueryTestEmbedded, TableFunctionsOnTheEnginesValuesGiveTheirRowsAndFailTheirStatement) {
    // N rows for a count: the row number, a text, a real; the last row left
    // short (its real is null). A negative count fails as the server would,
    // and anything else thrown fails the statement too, never the process.
    conn().addNativeTableFunction(
        "VORNA.PKG_TESTE.LINHAS", {"N", "TEXTO", "VALOR"}, 2,
        [](TSqliteConnection&, int argc, sqlite3_value** argv, TSqliteRows& out) {
            // ASSERT_EQ in a lambda returning void only returns from the callback on failure.
            ASSERT_EQ(argc, 2);
            const qint64 count = sqlite3_value_int64(argv[0]);
            if (count < 0)
                throw ERoutineError(QStringLiteral("ORA-20002: Quantidade inválida"));
            if (count > 100)
                throw 42;
            // Built from the byte length sqlite3_value_bytes reports, so multi-byte UTF-8 labels
            // such as the one bound below are copied whole.
            const QByteArray label(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])), sqlite3_value_bytes(argv[1]));
            for (qint64 n = 1; n <= count; ++n) {
                out.add(n);
                out.addText(label + QByteArray::number(n));
                // The last row is given only two of its three cells, and its VALOR reads null; for
                // n = 2 it is 2 / 4.0 = 0.5.
                if (n < count)
                    out.add(n / 4.0);
            }
        });
    auto rows = query({"select L.N, L.TEXTO, L.VALOR",
                       "  from TABLE(VORNA.PKG_TESTE.LINHAS(:n, :rotulo)) L order by L.N"});
    rows->ParamByName("n").setAsFloat(3);
    rows->ParamByName("rotulo").setAsString(QStringLiteral("ação ✓ नमस्ते "));
    rows->Open();
    ASSERT_EQ(rows->RecordCount(), 3);
    rows->Last();
    EXPECT_EQ(rows->FieldByName("N").AsInteger(), 3);
    EXPECT_EQ(rows->FieldByName("TEXTO").AsString(), QStringLiteral("ação ✓ नमस्ते 3"));
    EXPECT_TRUE(rows->FieldByName("VALOR").IsNull());
    rows->Prior();
    EXPECT_EQ(rows->FieldByName("VALOR").AsFloat(), 0.5);
    rows->Close();

    // Called again for every row of another table, with nothing left over
    // from the call before: a count of 0 gives no row.
    auto each = query({"select E.CODIGO_EMPRESA, (select count(*) from TABLE(VORNA.PKG_TESTE.LINHAS(",
                       "    E.CODIGO_EMPRESA - 1, 'x')) L) LINHAS",
                       "  from vorna_fis.empresa E order by E.CODIGO_EMPRESA"});
    // Companies 1 to 3 give counts 0, 1 and 2: each call starts empty, and a count of 0 adds no
    // rows.
    each->Open();
    ASSERT_EQ(each->RecordCount(), 3);
    for (int n = 1; n <= 3; ++n, each->Next())
        EXPECT_EQ(each->FieldByName("LINHAS").AsInteger(), each->FieldByName("CODIGO_EMPRESA").AsInteger() - 1);

    rows->ParamByName("n").setAsFloat(-1);
    // The routine's error message passes through, and the failed Open leaves the query inactive.
    EXPECT_EQ(errorOf([&] { rows->Open(); }), QStringLiteral("ORA-20002: Quantidade inválida"));
    EXPECT_FALSE(rows->Active());
    rows->ParamByName("n").setAsFloat(101);
    // A non-ERoutineError exception (here the int 42 for 101 rows) becomes this generic message.
    // The query still opens afterwards with 2.
    EXPECT_EQ(errorOf([&] { rows->Open(); }), QStringLiteral("unexpected error in a table function"));
    rows->ParamByName("n").setAsFloat(2);
    rows->Open();
    EXPECT_EQ(rows->RecordCount(), 2);
}

TEST_F(QueryTestEmbedded, TraceSeesEveryStatementWithSecretsMasked) {
    std::vector<TTraceEvent> events;
    // The callback is called once per statement run, three in all: both SET ROLE statements, even
    // the failing one, and the select.
    session.setTraceCallback([&](const TTraceEvent& e) { events.push_back(e); });
    conn().addProcedure("SYS.SET_ROLE", 2, [](TSqliteConnection&, const QVector<QVariant>& a) {
        if (a[1].toString() != QLatin1String("S3CR3T"))
            throw ERoutineError(QStringLiteral("ORA-01979: missing or invalid password for role"));
        return QVariant();
    });
    // The password reaches SYS.SET_ROLE as its second argument: S3CR3T succeeds and WRONG fails
    // with the role error.
    auto role = query({"SET ROLE VORNA_USER IDENTIFIED BY S3CR3T"});
    role->ExecSQL();
    auto wrong = query({"SET ROLE VORNA_USER IDENTIFIED BY WRONG"});
    const QString err = errorOf([&] { wrong->ExecSQL(); });
    EXPECT_EQ(err, QStringLiteral("ORA-01979: missing or invalid password for role"));
    auto q = query({"select razao_social", "from vorna_fis.empresa where codigo_empresa = :empresa"});
    q->ParamByName("empresa").setAsFloat(1);
    q->Open();
    ASSERT_EQ(events.size(), 3u);
    // In the trace text the password after IDENTIFIED BY is replaced by asterisks, whether the
    // statement succeeded or failed.
    EXPECT_EQ(events[0].sql, QStringLiteral("SET ROLE VORNA_USER IDENTIFIED BY ********"));
    EXPECT_EQ(events[1].sql, QStringLiteral("SET ROLE VORNA_USER IDENTIFIED BY ********"));
    // The traced text is the query's lines joined by a newline, with parameters left as names;
    // their bound values come separately in params.
    EXPECT_EQ(events[2].sql, QStringLiteral("select razao_social\nfrom vorna_fis.empresa where codigo_empresa = :empresa"));
    ASSERT_EQ(events[2].params.size(), 1);
    EXPECT_EQ(events[2].params[0].name, QStringLiteral("empresa"));
    EXPECT_EQ(events[2].params[0].value.toDouble(), 1.0);
}
