// The server routines of the demo database, through the Oracle dialect.

#include "tests/host_database/demo_fixture.h"

#include "platform/db/database_error.h"
#include "platform/db/drivers/sqlite/sqlite_connection.h"

#include <QDate>
#include <functional>
#include <sqlite3.h>

using namespace demo_test;

namespace {

class ServerRoutines : public DemoDriversTest {
protected:
    void setEmpresa(double code, const QString& db = QStringLiteral("Data_Base"))
    {
        auto q = query({QStringLiteral("BEGIN VORNA.PKG_VORNA.SET_EMPRESA(:empresa); END;")}, db);
        q->ParamByName(QStringLiteral("empresa")).setAsFloat(code);
        q->ExecSQL();
    }
    QVariant getEmpresa(const QString& db = QStringLiteral("Data_Base"))
    {
        return scalar(QStringLiteral("select VORNA.PKG_VORNA.Get_Empresa EMPRESA from dual"), db);
    }
    // Runs the statement and returns the database error text ("" when none).
    QString errorOf(const QString& sql)
    {
        try {
            exec(sql);
        } catch (const vorna::EDatabaseError& e) {
            return e.message();
        }
        return {};
    }
    QString mensagem(const QString& raw)
    {
        auto q = query({QStringLiteral("select vorna.pkg_erro.mensagem_erro(:1) mensagem from dual")});
        q->ParamByName(QStringLiteral("1")).setAsString(raw);
        q->Open();
        return q->FieldByName(QStringLiteral("MENSAGEM")).AsString();
    }
};
INSTANTIATE_DEMO_DRIVERS(ServerRoutines);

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

TEST_P(ServerRoutines, SetEmpresaRefusesAnUnknownCompanyAndKeepsTheCurrentOne)
{
    open();
    setEmpresa(1);
    try {
        setEmpresa(99);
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
        const QString name = QStringLiteral("DB_%1").arg(++n);
        open(name, QLatin1String(c.user));
        auto q = query({QStringLiteral("select VORNA.PERMISSAO_EMPRESA(:e) P from dual")}, name);
        q->ParamByName(QStringLiteral("e")).setAsFloat(c.company);
        q->Open();
        EXPECT_EQ(q->FieldByName(QStringLiteral("P")).AsInteger(), c.expected);
    }
}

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

    exec(zera);
    exec(QStringLiteral("DELETE FROM VORNA_FIS.INCONSISTENCIA_CONTABILIZACAO"));
    exec(grava);  // the package's record was cleared
    EXPECT_EQ(scalar(count).toInt(), 0);

    EXPECT_TRUE(errorOf(QStringLiteral(
                    "BEGIN VORNA_FIS.PKG_CTB_ONLINE.CONTABILIZA_NOTA_SAIDA(9999); END;"))
                    .contains(QLatin1String("ORA-20020")));
}

class StockFunction : public ServerRoutines {
protected:
    void SetUp() override
    {
        open();
        // A material of its own with known movements: warehouse 1 gets 100 kg
        // in and 30 kg out, warehouse 2 gets 50 kg, and a far future entry
        // must not count today.
        exec(QStringLiteral("DELETE FROM VORNA_MAT.MOVIMENTO_ESTOQUE WHERE CODIGO_MATERIAL = 99999"));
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
    void TearDown() override
    {
        exec(QStringLiteral("DELETE FROM VORNA_MAT.MOVIMENTO_ESTOQUE WHERE CODIGO_MATERIAL = 99999"));
    }
};
INSTANTIATE_DEMO_DRIVERS(StockFunction);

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
        q->Close();
        q->ParamByName(QStringLiteral("empresa")).setAsFloat(c.company);
        q->ParamByName(QStringLiteral("almoxarifado")).setAsFloat(c.warehouse);
        q->ParamByName(QStringLiteral("material")).setAsFloat(99999);
        q->Open();
        ASSERT_FALSE(q->Eof());
        EXPECT_DOUBLE_EQ(q->FieldByName(QStringLiteral("PESO")).AsFloat(), c.weight);
        EXPECT_DOUBLE_EQ(q->FieldByName(QStringLiteral("QUANTIDADE")).AsFloat(), c.quantity);
        q->Next();
        EXPECT_TRUE(q->Eof());
    }
}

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
    auto entry = [](double kg) {
        return QStringLiteral("INSERT INTO VORNA_MAT.MOVIMENTO_ESTOQUE (CODIGO_EMPRESA, CODIGO_ALMOXARIFADO, "
                              "CODIGO_MATERIAL, DATA_MOVIMENTO, TIPO_MOVIMENTO, PESO, QUANTIDADE, HISTORICO) "
                              "VALUES (1, 1, 99999, '2025-06-01', 'E', %1, 1, 'TESTE')")
            .arg(kg);
    };
    auto native = [&](const char* sql) {
        ASSERT_EQ(sqlite3_exec(connectionOf(own).native(), sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    };
    const bool embedded = GetParam() == DemoDriver::Embedded;
    struct Step {
        const char* fault;  // what a stale balance would show
        std::function<void()> write;
        double expected;
        bool embeddedOnly;
    };
    const Step steps[] = {
        {"the first balance", [] {}, 120.25, false},
        {"a movement written on this connection left out", [&] { exec(entry(10)); }, 130.25, false},
        {"a movement committed by another connection left out",
         [&] { exec(entry(5), QStringLiteral("Other")); }, 135.25, false},
        {"a movement of an open transaction left out",
         [&] {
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
            EXPECT_FALSE(error.contains(rolePassword()));
        }
    }
}

} // namespace
