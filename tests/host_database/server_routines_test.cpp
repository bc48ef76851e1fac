// The server routines of the demo database, through the Oracle dialect.

#include "tests/host_database/demo_fixture.h"

#include "platform/db/database_error.h"
#include "platform/db/drivers/sqlite/sqlite_connection.h"

#include <QDate>
#include <functional>
#include <map>
#include <sqlite3.h>

using namespace demo_test;

namespace {

// Base fixture for the server-routine tests. Each TEST_P built on it runs once per demo driver.
// The helpers take a connection name that defaults to "Data_Base", so one test can address several
// open connections.
class ServerRoutines : public DemoDriversTest {
protected:
    // Calls the package's SET_EMPRESA in an anonymous block, binding the code by name. A database
    // error is not caught here, so a refused company reaches the caller as vorna::EDatabaseError,
    // which SetEmpresaRefusesAnUnknownCompanyAndKeepsTheCurrentOne relies on.
    void setEmpresa(double code, const QString& db = QStringLiteral("Data_Base"))
    {
        auto q = query({QStringLiteral("BEGIN VORNA.PKG_VORNA.SET_EMPRESA(:empresa); END;")}, db);
        q->ParamByName(QStringLiteral("empresa")).setAsFloat(code);
        q->ExecSQL();
    }
    // Reads the current company back through Get_Empresa on dual. The result is a null QVariant
    // while nothing has been set on that connection.
    QVariant getEmpresa(const QString& db = QStringLiteral("Data_Base"))
    {
        return scalar(QStringLiteral("select VORNA.PKG_VORNA.Get_Empresa EMPRESA from dual"), db);
    }
    // Runs the statement and returns the database error text ("" when none).
    QString errorOf(const QString& sql)
    {
        // Only vorna::EDatabaseError is turned into text; any other exception still leaves the
        // test.
        try {
            exec(sql);
        } catch (const vorna::EDatabaseError& e) {
            return e.message();
        }
        return {};
    }
    // Passes raw text through pkg_erro.mensagem_erro on the default connection and returns the
    // sentence for the user. The positional placeholder ":1" is bound under the name "1".
    QString mensagem(const QString& raw)
    {
        auto q = query({QStringLiteral("select vorna.pkg_erro.mensagem_erro(:1) mensagem from dual")});
        q->ParamByName(QStringLiteral("1")).setAsString(raw);
        q->Open();
        return q->FieldByName(QStringLiteral("MENSAGEM")).AsString();
    }
};
// Registers one instantiation per demo driver; GetParam() then tells a test which driver it runs
// on, as the embedded-only checks below use.
INSTANTIATE_DEMO_DRIVERS(ServerRoutines);

// The company is session state: after setting 2 on DB_A and 3 on DB_B, each connection must read
// back its own value, and a fresh connection reads null.
TEST_P(ServerRoutines, CompanyIsKeptPerConnection)
{
    open(QStringLiteral("DB_A"));
    open(QStringLiteral("DB_B"));
    EXPECT_TRUE(getEmpresa(QStringLiteral("DB_A")).isNull());  // nothing set yet

    setEmpresa(2, QStringLiteral("DB_A"));
    setEmpresa(3, QStringLiteral("DB_B"));
    EXPECT_EQ(getEmpresa(QStringLiteral("DB_A")).toInt(), 2);
    EXPECT_EQ(getEmpresa(QStringLiteral("DB_B")).toInt(), 3);
}

// A refused SET_EMPRESA must raise ORA-20010 naming the company, and the company set before it (1)
// must survive the failed call.
TEST_P(ServerRoutines, SetEmpresaRefusesAnUnknownCompanyAndKeepsTheCurrentOne)
{
    open();
    setEmpresa(1);
    try {
        setEmpresa(99);
        // Reached only when SET_EMPRESA(99) did not throw.
        FAIL() << "company 99 does not exist";
    } catch (const vorna::EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("ORA-20010"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QLatin1String("99")));
    }
    EXPECT_EQ(getEmpresa().toInt(), 1);
}

// Connects as several users, which only the embedded driver passes on to
// the routines (through ODBC they always see DEMO).
class ServerRoutinesEmbedded : public DemoDatabaseTest {};

// Each case checks PERMISSAO_EMPRESA for one user and company, where 1 grants and 0 refuses.
// "demo" in lower case is granted company 2 like DEMO, so the user name is matched without regard
// to case; INTRUSO gets 0 even for company 1.
TEST_F(ServerRoutinesEmbedded, CompanyPermissionByUser)
{
    struct Case {
        const char* user;
        int company;
        int expected;
    };
    const Case cases[] = {
        {"DEMO", 1, 1},     {"DEMO", 4, 1},     {"DEMO", 5, 0},   {"demo", 2, 1},
        {"VENDEDOR", 2, 1}, {"VENDEDOR", 3, 0}, {"GERENTE", 5, 1}, {"INTRUSO", 1, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + std::to_string(c.company));
        // Each case gets a fresh connection name (DB_1, DB_2, ...), so its user has a connection
        // of its own rather than one opened for an earlier case.
        const QString name = QStringLiteral("DB_%1").arg(++n);
        open(name, QLatin1String(c.user));
        auto q = query({QStringLiteral("select VORNA.PERMISSAO_EMPRESA(:e) P from dual")}, name);
        q->ParamByName(QStringLiteral("e")).setAsFloat(c.company);
        q->Open();
        EXPECT_EQ(q->FieldByName(QStringLiteral("P")).AsInteger(), c.expected);
    }
}

// Each case feeds one raw error text to mensagem_erro and compares the whole sentence returned, so
// any change to the wording of a message shows up here.
TEST_P(ServerRoutines, ErrorMessagesByCodeByPatternAndFallback)
{
    open();
    struct Case {
        QString raw;
        QString expected;
    };
    const Case cases[] = {
        // Code anywhere in the text; messages may hold several lines.
        {QStringLiteral("Erro ao excluir: ORA-02292: integrity constraint (VORNA_VEN.FK_ITEM) "
                        "violated - child record found"),
         QStringLiteral("Este registro não pode ser excluído.\nEle está sendo utilizado em outros "
                        "cadastros.")},
        // Pattern of the embedded engine's own texts, without regard to case.
        {QStringLiteral("NO SUCH TABLE: VORNA_VEN.PRODUTO_X"),
         QStringLiteral("Tabela do banco de dados não encontrada. Verifique com o suporte a "
                        "atualização do sistema.")},
        // An application error is already worded for the user.
        {QStringLiteral("ORA-20010: Empresa 99 não cadastrada.\nORA-06512: at line 1"),
         QStringLiteral("Empresa 99 não cadastrada.")},
        // No text at all (an empty parameter arrives as null).
        {QString(), QStringLiteral("Não foi possível concluir a operação.")},
        // Unknown texts: a generic sentence, then the raw text.
        {QStringLiteral("Falha inesperada no módulo X"),
         QStringLiteral("Não foi possível concluir a operação. Informe o suporte técnico com a "
                        "mensagem abaixo:\nFalha inesperada no módulo X")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw.toStdString());
        EXPECT_EQ(mensagem(c.raw), c.expected);
    }
}

// The posting of invoice 13 fails with ORA-20100 and mentions document 5001. grava_inconsistencia
// writes pending inconsistencies only after such a failure: three rows, the highest DOCUMENTO
// being "5001/1", and none before it.
TEST_P(ServerRoutines, InconsistenciesAreWrittenOnlyFromTheLastFailedPosting)
{
    open();
    const QString grava = QStringLiteral(
        "BEGIN  VORNA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;");
    const QString zera = QStringLiteral(
        "BEGIN  VORNA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;END;");
    const QString count = QStringLiteral(
        "SELECT COUNT(*) FROM VORNA_FIS.INCONSISTENCIA_CONTABILIZACAO");

    exec(grava);  // nothing pending: nothing written
    EXPECT_EQ(scalar(count).toInt(), 0);

    const QString error = errorOf(QStringLiteral(
        "BEGIN VORNA_FIS.PKG_CTB_ONLINE.CONTABILIZA_NOTA_SAIDA(13); END;"));
    EXPECT_TRUE(error.contains(QLatin1String("ORA-20100: CTB_ONLINE"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String("5001")));
    exec(grava);
    EXPECT_EQ(scalar(count).toInt(), 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT MAX(DOCUMENTO) FROM VORNA_FIS.INCONSISTENCIA_CONTABILIZACAO"))
                  .toString(),
              QStringLiteral("5001/1"));

    // zera clears the package's record of the last failure, and the DELETE removes the three rows
    // already written. The final grava writing nothing shows zera took effect; without it grava
    // would write the three rows again.
    exec(zera);
    exec(QStringLiteral("DELETE FROM VORNA_FIS.INCONSISTENCIA_CONTABILIZACAO"));
    exec(grava);  // the package's record was cleared
    EXPECT_EQ(scalar(count).toInt(), 0);

    // An invoice the posting cannot find raises ORA-20020 instead of ORA-20100.
    EXPECT_TRUE(errorOf(QStringLiteral(
                    "BEGIN VORNA_FIS.PKG_CTB_ONLINE.CONTABILIZA_NOTA_SAIDA(9999); END;"))
                    .contains(QLatin1String("ORA-20020")));
}

// Fixture that opens the default connection and gives material 99999 a known set of movements
// before each test, removing them after it.
class StockFunction : public ServerRoutines {
protected:
    void SetUp() override
    {
        // Tests reach this connection as databases_.front(). The DELETE that follows first drops
        // any rows of material 99999 left by an earlier run, so no movement is counted twice.
        open();
        // A material of its own with known movements: warehouse 1 gets 100 kg
        // in and 30 kg out, warehouse 2 gets 50 kg, and a far future entry
        // must not count today.
        exec(QStringLiteral("DELETE FROM VORNA_MAT.MOVIMENTO_ESTOQUE WHERE CODIGO_MATERIAL = 99999"));
        // Values follow the INSERT's column order: company, warehouse, material, date, type (E in,
        // S out), weight, quantity, history. The company 2 row checks that balances keep companies
        // apart.
        const char* const rows[] = {
            "(1, 1, 99999, '2025-05-01', 'E', 100.5, 10, 'TESTE')",
            "(1, 1, 99999, '2025-05-10', 'S', 30.25, 3, 'TESTE')",
            "(1, 2, 99999, '2025-05-03', 'E', 50, 5, 'TESTE')",
            "(1, 1, 99999, '2999-01-01', 'E', 999, 99, 'TESTE')",
            "(2, 10, 99999, '2025-05-01', 'E', 7, 1, 'TESTE')",
        };
        for (const char* r : rows) {
            exec(QStringLiteral("INSERT INTO VORNA_MAT.MOVIMENTO_ESTOQUE (CODIGO_EMPRESA, "
                                "CODIGO_ALMOXARIFADO, CODIGO_MATERIAL, DATA_MOVIMENTO, "
                                "TIPO_MOVIMENTO, PESO, QUANTIDADE, HISTORICO) VALUES ")
                 + QLatin1String(r));
        }
    }
    // Removes only material 99999's rows; tests that add other codes delete those themselves.
    void TearDown() override
    {
        exec(QStringLiteral("DELETE FROM VORNA_MAT.MOVIMENTO_ESTOQUE WHERE CODIGO_MATERIAL = 99999"));
    }
};
INSTANTIATE_DEMO_DRIVERS(StockFunction);

// Warehouse 0 stands for all warehouses. Warehouse 1 holds 100.5 − 30.25 = 70.25 kg and 10 − 3 = 7
// units, and warehouse 2 adds 50 kg and 5, so all gives 120.25 and 12. Warehouse 3 has nothing and
// still yields one row of zeros, company 2 sees only its 7 and 1, and TRUNC(SYSDATE) leaves the
// 2999 entry out.
TEST_P(StockFunction, OneRowOfWeightAndQuantityByWarehouseOrAll)
{
    auto q = query({QStringLiteral("SELECT S.PESO, S.QUANTIDADE"),
                    QStringLiteral("  FROM TABLE(VORNA_MAT.PKG_SALDO_ESTOQUE.PPL_SALDO_ESTOQUE_ATUAL("
                                   ":empresa, :almoxarifado, :material, TRUNC(SYSDATE))) S")});
    struct Case {
        int company;
        int warehouse;
        double weight;
        double quantity;
    };
    const Case cases[] = {
        {1, 0, 120.25, 12}, {1, 1, 70.25, 7}, {1, 2, 50, 5}, {1, 3, 0, 0}, {2, 0, 7, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.company) + "/" + std::to_string(c.warehouse));
        // The query is prepared once; it is closed before its parameters are rebound and then
        // reopened.
        q->Close();
        q->ParamByName(QStringLiteral("empresa")).setAsFloat(c.company);
        q->ParamByName(QStringLiteral("almoxarifado")).setAsFloat(c.warehouse);
        q->ParamByName(QStringLiteral("material")).setAsFloat(99999);
        q->Open();
        // Exactly one row per call, even when nothing moved.
        ASSERT_FALSE(q->Eof());
        EXPECT_DOUBLE_EQ(q->FieldByName(QStringLiteral("PESO")).AsFloat(), c.weight);
        EXPECT_DOUBLE_EQ(q->FieldByName(QStringLiteral("QUANTIDADE")).AsFloat(), c.quantity);
        q->Next();
        EXPECT_TRUE(q->Eof());
    }
}

// On 2025-05-05 only the 100.5 kg entry of 05-01 counts in warehouse 1. The 30.25 kg exit of 05-10
// and the 2999 entry lie after that day, giving 100.5 kg and 10 units.
TEST_P(StockFunction, BalanceOnAnEarlierDateLeavesLaterMovementsOut)
{
    auto q = query({QStringLiteral(
        "SELECT S.PESO, S.QUANTIDADE FROM TABLE(VORNA_MAT.PKG_SALDO_ESTOQUE.PPL_SALDO_ESTOQUE_ATUAL("
        "1, 1, 99999, :dia)) S")});
    q->ParamByName(QStringLiteral("dia")).setAsDateTime(QDateTime(QDate(2025, 5, 5), QTime(0, 0)));
    q->Open();
    ASSERT_FALSE(q->Eof());
    EXPECT_DOUBLE_EQ(q->FieldByName(QStringLiteral("PESO")).AsFloat(), 100.5);
    EXPECT_DOUBLE_EQ(q->FieldByName(QStringLiteral("QUANTIDADE")).AsFloat(), 10);
}

// The balance is a scalar subquery correlated on each product's material, the way a report calls
// it. Product 1 is pointed at material 99999 first, so its row must show the 120.25 kg of all
// warehouses.
TEST_P(StockFunction, CalledPerProductInsideAReportQuery)
{
    exec(QStringLiteral("UPDATE VORNA_VEN.PRODUTO SET CODIGO_MATERIAL = 99999 WHERE SEQUENCIAL_PRODUTO = 1"));
    auto q = query({QStringLiteral("SELECT PR.SEQUENCIAL_PRODUTO,"),
                    QStringLiteral("       (SELECT S.PESO FROM TABLE(VORNA_MAT.PKG_SALDO_ESTOQUE."
                                   "PPL_SALDO_ESTOQUE_ATUAL(:CODIGO_EMPRESA, :CODIGO_ALMOXARIFADO, "
                                   "PR.CODIGO_MATERIAL, TRUNC(SYSDATE))) S) ESTOQUE_PESO"),
                    QStringLiteral("  FROM VORNA_VEN.PRODUTO PR"),
                    QStringLiteral(" WHERE PR.SEQUENCIAL_PRODUTO IN (1, 2)"),
                    QStringLiteral(" ORDER BY PR.SEQUENCIAL_PRODUTO")});
    q->ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(1);
    q->ParamByName(QStringLiteral("CODIGO_ALMOXARIFADO")).setAsFloat(0);
    q->Open();
    // Product 1's material is changed after Open, and the first row is still expected to carry
    // 99999's 120.25 kg.
    exec(QStringLiteral("UPDATE VORNA_VEN.PRODUTO SET CODIGO_MATERIAL = 50001 WHERE SEQUENCIAL_PRODUTO = 1"));
    ASSERT_FALSE(q->Eof());
    EXPECT_DOUBLE_EQ(q->FieldByName(QStringLiteral("ESTOQUE_PESO")).AsFloat(), 120.25);
    q->Next();
    ASSERT_FALSE(q->Eof());
    EXPECT_EQ(q->FieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).AsInteger(), 2);
}

// A balance is remembered between the two calls a report makes for each
// product; every row written before a call must still count in it: on the
// same connection, on another one, and not after a rollback took it back.
TEST_P(StockFunction, ABalanceCountsEveryMovementWrittenBeforeTheCall)
{
    vorna::TDatabase& own = *databases_.front();  // opened by SetUp
    open(QStringLiteral("Other"));
    const QString balance = QStringLiteral(
        "SELECT S.PESO FROM TABLE(VORNA_MAT.PKG_SALDO_ESTOQUE.PPL_SALDO_ESTOQUE_ATUAL(1, 0, 99999, TRUNC(SYSDATE))) S");
    // Builds an entry of kg kilograms into warehouse 1 of company 1, so each one adds to the
    // all-warehouse balance the steps read.
    auto entry = [](double kg) {
        return QStringLiteral("INSERT INTO VORNA_MAT.MOVIMENTO_ESTOQUE (CODIGO_EMPRESA, CODIGO_ALMOXARIFADO, "
                              "CODIGO_MATERIAL, DATA_MOVIMENTO, TIPO_MOVIMENTO, PESO, QUANTIDADE, HISTORICO) "
                              "VALUES (1, 1, 99999, '2025-06-01', 'E', %1, 1, 'TESTE')")
            .arg(kg);
    };
    // Runs SQL straight on the connection's sqlite handle. ASSERT_EQ inside the lambda returns
    // only from the lambda, so the step's balance is still checked after a failed call.
    auto native = [&](const char* sql) {
        ASSERT_EQ(sqlite3_exec(connectionOf(own).native(), sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    };
    // The native handle is sqlite's, so steps marked embeddedOnly are skipped for other drivers.
    const bool embedded = GetParam() == DemoDriver::Embedded;
    struct Step {
        const char* fault;  // what a stale balance would show
        std::function<void()> write;
        double expected;
        bool embeddedOnly;
    };
    // The steps run in order, and each expected figure builds on the writes before it: 120.25 + 10
    // = 130.25, plus 5 from Other = 135.25, plus 1 inside the open transaction = 136.25, and back
    // to 135.25 after the rollback.
    const Step steps[] = {
        {"the first balance", [] {}, 120.25, false},
        {"a movement written on this connection left out", [&] { exec(entry(10)); }, 130.25, false},
        {"a movement committed by another connection left out",
         [&] { exec(entry(5), QStringLiteral("Other")); }, 135.25, false},
        {"a movement of an open transaction left out",
         [&] {
             // BEGIN on the native handle makes the next insert part of an open transaction on
             // this same connection. The balance read on that connection must already include it,
             // and the ROLLBACK step then takes it back.
             native("BEGIN");
             exec(entry(1));
         },
         136.25, true},
        {"a rolled back movement still counted", [&] { native("ROLLBACK"); }, 135.25, true},
        {"the same balance asked again", [] {}, 135.25, false},
    };
    for (const Step& step : steps) {
        if (step.embeddedOnly && !embedded)
            continue;
        step.write();
        EXPECT_DOUBLE_EQ(scalar(balance).toDouble(), step.expected) << step.fault;
    }
}

// A statement that asks for many materials' balances gets from one pass
// over the company's movements the very figures each call alone gives:
// with a warehouse and a day that leave movements out, for a material
// with movements of another company only, for material 0 beside a
// material code stored as text, and again after a movement is written.
TEST_P(StockFunction, ManyBalancesInOneStatementAreTheOnesEachCallGives)
{
    // Row k goes to material 700000 + k % 600, five rows each. Since 600 is a multiple of 3, every
    // row of one material lands in warehouse 1 + j % 3; for 700599, 599 % 3 = 2 gives warehouse 3.
    // Weights run from 0.1 to 1.3, and every fourth row is an exit.
    constexpr int kMaterials = 600;
    QStringList rows;
    // Sends the pending rows as one multi-row INSERT; an empty list returns early, so no INSERT
    // without values is sent.
    auto flush = [&] {
        if (rows.isEmpty())
            return;
        exec(QStringLiteral("INSERT INTO VORNA_MAT.MOVIMENTO_ESTOQUE (CODIGO_EMPRESA, CODIGO_ALMOXARIFADO, "
                            "CODIGO_MATERIAL, DATA_MOVIMENTO, TIPO_MOVIMENTO, PESO, QUANTIDADE, HISTORICO) VALUES ")
             + rows.join(QLatin1Char(',')));
        rows.clear();
    };
    for (int k = 0; k < 5 * kMaterials; ++k) {
        // Tenths that do not add up exactly in binary, entries and exits,
        // three warehouses, three months of days.
        rows << QStringLiteral("(1, %1, %2, '%3', '%4', %5, %6, 'TESTE')")
                    .arg(1 + k % 3)
                    .arg(700000 + k % kMaterials)
                    .arg(QDate(2025, 5, 1).addDays(k % 90).toString(Qt::ISODate))
                    .arg(k % 4 == 0 ? QStringLiteral("S") : QStringLiteral("E"))
                    .arg(0.1 * (1 + (k * 7) % 13), 0, 'f', 1)
                    .arg(1 + k % 5);
        // The 3000 generated rows make 15 full batches of 200, so the final flush sends only the
        // two rows added after the loop.
        if (rows.size() == 200)
            flush();
    }
    // 700650 lies in the listed range but moves only in company 2, so company 1 must see zeros for
    // it. 'X700' is a text code in company 1, warehouse 1.
    rows << QStringLiteral("(2, 10, 700650, '2025-05-01', 'E', 3.3, 1, 'TESTE')")
         << QStringLiteral("(1, 1, 'X700', '2025-05-01', 'E', 9.9, 1, 'TESTE')");
    flush();

    // The company is fixed at 1; %1 is the material (a bind or the outer column) and %2 the day
    // expression.
    const QString tableCall = QStringLiteral(
        "TABLE(VORNA_MAT.PKG_SALDO_ESTOQUE.PPL_SALDO_ESTOQUE_ATUAL(1, :almoxarifado, %1, %2)) S");
    // Lists every distinct code in the range plus 0 from DUAL, 602 codes as asserted below: 600
    // generated, 700650 and 0.
    const QString materials = QStringLiteral(
        "(SELECT DISTINCT CODIGO_MATERIAL FROM VORNA_MAT.MOVIMENTO_ESTOQUE"
        "  WHERE CODIGO_MATERIAL BETWEEN 700000 AND 700700 UNION SELECT 0 FROM DUAL) M");
    using Balances = std::map<qint64, std::pair<double, double>>;
    // Each material's balance from a statement of its own.
    auto oneByOne = [&](int warehouse, const QString& day) {
        // All codes are read first; then one prepared statement is reopened per code, so every
        // balance comes from a call of its own.
        Balances each;
        auto list = query({QStringLiteral("SELECT M.CODIGO_MATERIAL FROM ") + materials});
        std::vector<qint64> codes;
        for (list->Open(); !list->Eof(); list->Next())
            codes.push_back(list->Fields(0).AsInteger());
        auto q = query({QStringLiteral("SELECT S.PESO, S.QUANTIDADE FROM ") + tableCall.arg(QStringLiteral(":material"), day)});
        for (qint64 code : codes) {
            q->Close();
            q->ParamByName(QStringLiteral("almoxarifado")).setAsFloat(warehouse);
            q->ParamByName(QStringLiteral("material")).setAsFloat(static_cast<double>(code));
            q->Open();
            each[code] = {q->Fields(0).AsFloat(), q->Fields(1).AsFloat()};
        }
        return each;
    };
    // Every balance from one statement, as a report asks for them.
    auto together = [&](int warehouse, const QString& day) {
        // PESO and QUANTIDADE come from two scalar subqueries per row, so the routine is called
        // twice per material. The map keyed by code lines the figures up with oneByOne's.
        Balances all;
        auto q = query({QStringLiteral("SELECT M.CODIGO_MATERIAL,"),
                        QStringLiteral("       (SELECT S.PESO FROM ") + tableCall.arg(QStringLiteral("M.CODIGO_MATERIAL"), day) + QStringLiteral(") PESO,"),
                        QStringLiteral("       (SELECT S.QUANTIDADE FROM ") + tableCall.arg(QStringLiteral("M.CODIGO_MATERIAL"), day) + QStringLiteral(") QUANTIDADE"),
                        QStringLiteral("  FROM ") + materials,
                        QStringLiteral(" ORDER BY 1")});
        q->ParamByName(QStringLiteral("almoxarifado")).setAsFloat(warehouse);
        for (q->Open(); !q->Eof(); q->Next())
            all[q->Fields(0).AsInteger()] = {q->Fields(1).AsFloat(), q->Fields(2).AsFloat()};
        return all;
    };
    // Whether a pass over every material ran on the connection (the
    // embedded driver's; through ODBC the routine keeps nothing).
    auto passes = [&] {
        // Walks every statement still prepared on the embedded connection and adds the run counts
        // of those containing "GROUP BY CODIGO_MATERIAL". The reset flag 0 leaves the counters
        // running, so only the difference between two readings means anything.
        sqlite3* native = connectionOf(*databases_.front()).native();
        int runs = 0;
        for (sqlite3_stmt* st = sqlite3_next_stmt(native, nullptr); st; st = sqlite3_next_stmt(native, st)) {
            if (QString::fromUtf8(sqlite3_sql(st)).contains(QLatin1String("GROUP BY CODIGO_MATERIAL")))
                runs += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_RUN, 0);
        }
        return runs;
    };
    const bool embedded = GetParam() == DemoDriver::Embedded;
    struct Case {
        int warehouse;
        const char* day;
    };
    // Two settings are checked: all warehouses today, and warehouse 2 on 2025-06-15. The second
    // leaves out warehouses 1 and 3 and the generated days after it, which run for 90 days from
    // 2025-05-01.
    for (const Case& c : {Case{0, "TRUNC(SYSDATE)"}, Case{2, "DATE '2025-06-15'"}}) {
        SCOPED_TRACE(std::string("warehouse ") + std::to_string(c.warehouse) + ", " + c.day);
        const int before = embedded ? passes() : 0;
        const Balances all = together(c.warehouse, QLatin1String(c.day));
        if (embedded) {
            EXPECT_GT(passes(), before) << "the balances were all worked out one by one";
        }
        const Balances each = oneByOne(c.warehouse, QLatin1String(c.day));
        ASSERT_EQ(all.size(), kMaterials + 2);
        // Map equality compares the doubles exactly, so the single grouped pass must give bit for
        // bit the sums each call gives, with tenths that are not exact in binary.
        EXPECT_EQ(all, each);
        EXPECT_EQ(all.at(700650), std::make_pair(0.0, 0.0));
        EXPECT_EQ(all.at(0), std::make_pair(0.0, 0.0));
    }

    // A movement written after a pass counts in the next statement's, in
    // the same warehouse and day as the last pass.
    const QString day = QStringLiteral("DATE '2025-06-15'");
    // All of 700599's rows lie in warehouse 3, so its warehouse-2 weight on that day starts at 0,
    // and the entry dated 2025-06-01 below must raise it by exactly 1000.
    const double was = together(2, day).at(700599).first;
    exec(QStringLiteral("INSERT INTO VORNA_MAT.MOVIMENTO_ESTOQUE (CODIGO_EMPRESA, CODIGO_ALMOXARIFADO, "
                        "CODIGO_MATERIAL, DATA_MOVIMENTO, TIPO_MOVIMENTO, PESO, QUANTIDADE, HISTORICO) "
                        "VALUES (1, 2, 700599, '2025-06-01', 'E', 1000, 100, 'TESTE')"));
    const Balances after = together(2, day);
    EXPECT_EQ(after, oneByOne(2, day));
    EXPECT_EQ(after.at(700599).first, was + 1000.0);
    // Removes the generated rows and the X700 row, since TearDown deletes only material 99999.
    exec(QStringLiteral("DELETE FROM VORNA_MAT.MOVIMENTO_ESTOQUE WHERE CODIGO_MATERIAL BETWEEN 700000 AND 700700"
                        " OR CODIGO_MATERIAL = 'X700'"));
}

// The right password for VORNA_USER is accepted, while an extra letter or the lower-cased password
// gives ORA-01979. The same password for VORNA_ADMIN gives ORA-01924.
TEST_P(ServerRoutines, SetRoleChecksThePassword)
{
    open();
    struct Case {
        QString statement;
        const char* error;  // nullptr: accepted
    };
    const Case cases[] = {
        {QStringLiteral("SET ROLE VORNA_USER IDENTIFIED BY ") + rolePassword(), nullptr},
        {QStringLiteral("SET ROLE VORNA_USER IDENTIFIED BY ") + rolePassword() + QStringLiteral("X"),
         "ORA-01979"},
        {QStringLiteral("SET ROLE VORNA_USER IDENTIFIED BY ") + rolePassword().toLower(),
         "ORA-01979"},
        {QStringLiteral("SET ROLE VORNA_ADMIN IDENTIFIED BY ") + rolePassword(), "ORA-01924"},
    };
    for (const Case& c : cases) {
        const QString error = errorOf(c.statement);
        if (!c.error) {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        } else {
            EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
            // No error text may echo the role password.
            EXPECT_FALSE(error.contains(rolePassword()));
        }
    }
}

} // namespace
