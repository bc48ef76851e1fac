// The plug-in's own statements, sent exactly as it sends them, on a freshly
// created demo database.

#include "tests/host_database/demo_fixture.h"

#include "platform/db/database_error.h"
#include "platform/db/drivers/sqlite/sqlite_connection.h"

#include <QDateTime>
#include <QImage>

using namespace demo_test;
using vorna::TQuery;

namespace {

// Run through both drivers: what the statements return does not depend on
// how the program reaches the database.
class QuotedStatements : public DemoDriversTest {
protected:
    void SetUp() override { open(); }

    // Runs the package procedure that sets the current company for this connection; the statements
    // that read VORNA.PKG_VORNA.GET_EMPRESA see the code set here, so this has to run before they
    // are opened.
    void setEmpresa(double code)
    {
        auto q = query({QStringLiteral("BEGIN VORNA.PKG_VORNA.SET_EMPRESA(:empresa); END;")});
        q->ParamByName(QStringLiteral("empresa")).setAsFloat(code);
        q->ExecSQL();
    }
};
// Each TEST_P of this fixture is instantiated from here once per driver. The TEST_F tests further
// down use the embedded-only fixture instead.
INSTANTIATE_DEMO_DRIVERS(QuotedStatements);

// The ones that look into the embedded connection's package state, or
// connect as another user, which the demo routines of an ODBC connection
// never do (they always see DEMO).
class QuotedStatementsEmbedded : public DemoDatabaseTest {
protected:
    // Opens the default demo database; the tests reach its connection through databases_.front().
    void SetUp() override { open(); }
};

// ---- Session handoff -------------------------------------------------------

TEST_P(QuotedStatements, HandoffRowsAreReadInOrderAndDeletedLeavingHostRows)
{
    // Four rows go in: two with the upper-case marker, one with the same marker in lower case, and
    // one host row. Their N_VALUE decides the read order below, so LANGUAGE (1) comes before
    // DEFAULT COMPANY (2).
    exec(QStringLiteral("INSERT INTO VORNA.VORNA_SESSION (NAME, C_VALUE, N_VALUE) "
                        "VALUES ('*BDE*DEFAULT COMPANY', '2', 2)"));
    exec(QStringLiteral("INSERT INTO VORNA.VORNA_SESSION (NAME, C_VALUE, N_VALUE) "
                        "VALUES ('*BDE*LANGUAGE', '3', 1)"));
    exec(QStringLiteral("INSERT INTO VORNA.VORNA_SESSION (NAME, C_VALUE, N_VALUE) "
                        "VALUES ('*bde*LANGUAGE', '2', 0)"));
    exec(QStringLiteral("INSERT INTO VORNA.VORNA_SESSION (NAME, C_VALUE, N_VALUE) "
                        "VALUES ('HOST_TERMINAL', 'CX01', 0)"));

    // LIKE is case-sensitive here, so only the two upper-case marker rows match, and ordering by
    // n_value puts the LANGUAGE row first.
    auto read = query({QStringLiteral(
        "select * from vorna.vorna_session where name like '*BDE*%' order by n_value")});
    read->Open();
    ASSERT_FALSE(read->Eof());
    EXPECT_EQ(read->FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("*BDE*LANGUAGE"));
    EXPECT_EQ(read->FieldByName(QStringLiteral("c_value")).AsString(), QStringLiteral("3"));
    EXPECT_EQ(read->FieldByName(QStringLiteral("n_value")).AsFloat(), 1.0);
    read->Next();
    ASSERT_FALSE(read->Eof());
    EXPECT_EQ(read->FieldByName(QStringLiteral("name")).AsString(),
              QStringLiteral("*BDE*DEFAULT COMPANY"));
    read->Next();
    EXPECT_TRUE(read->Eof());  // the lower-case marker does not match
    read->Close();

    // This uses the DELETE form without FROM, as the plug-in sends it. It removes only the two
    // upper-case marker rows, so the lower-case row and HOST_TERMINAL are left and the count is 2.
    auto del = query({QStringLiteral("delete vorna.vorna_session where name like '*BDE*%'")});
    del->ExecSQL();
    EXPECT_EQ(del->RowsAffected(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA.VORNA_SESSION")).toInt(), 2);
    // The count of 2 shows the table held only the four inserted rows, so this puts it back to
    // empty.
    exec(QStringLiteral("DELETE FROM VORNA.VORNA_SESSION"));
}

// ---- After-connect statements ---------------------------------------------

TEST_F(QuotedStatementsEmbedded, SetRoleWithTheConfiguredPasswordEnablesTheRole)
{
    // Builds the statement with the password the fixture configured. When it runs, the embedded
    // connection records the enabled role under the package-state key SYS.ROLE.
    auto q = query({QStringLiteral("SET ROLE VORNA_USER IDENTIFIED BY ") + rolePassword()});
    q->ExecSQL();
    EXPECT_EQ(connectionOf(*databases_.front()).packageState(QStringLiteral("SYS.ROLE")).toString(),
              QStringLiteral("VORNA_USER"));
}

TEST_F(QuotedStatementsEmbedded, SetNlsParametersRunsAndIsRecordedOnTheConnection)
{
    // The connection of the database opened in SetUp. Its package state for the NLS routine must
    // be unset before the call, so the later check proves the call is what set it.
    auto& c = connectionOf(*databases_.front());
    EXPECT_FALSE(c.packageState(QStringLiteral("VORNA.SET_NLS_PARAMETERS")).isValid());
    query({QStringLiteral("BEGIN VORNA.SET_NLS_PARAMETERS; END;")})->ExecSQL();
    EXPECT_TRUE(c.packageState(QStringLiteral("VORNA.SET_NLS_PARAMETERS"))
                    .toString()
                    .contains(QLatin1String("NLS_DATE_FORMAT=DD/MM/YYYY")));
}

TEST_P(QuotedStatements, SetEmpresaThenGetEmpresaReturnsTheCompany)
{
    // Company 3 is set through the package and then read back in the same session. Get_Empresa is
    // selected as a column without parentheses, exactly as the plug-in sends it.
    setEmpresa(3);
    auto q = query({QStringLiteral("select VORNA.PKG_VORNA.Get_Empresa EMPRESA from dual")});
    q->Open();
    ASSERT_FALSE(q->Eof());
    EXPECT_EQ(q->FieldByName(QStringLiteral("EMPRESA")).AsInteger(), 3);
}

// ---- Data services ---------------------------------------------------------

TEST_P(QuotedStatements, CompanyNameByCode)
{
    // The code is bound as a float. Company 1 returns its legal name; code 77 matches no company,
    // so the reopened query is empty.
    auto q = query({QStringLiteral(
        "select RAZAO_SOCIAL NOME from VORNA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa")});
    q->ParamByName(QStringLiteral("empresa")).setAsFloat(1);
    q->Open();
    ASSERT_FALSE(q->Eof());
    EXPECT_EQ(q->FieldByName(QStringLiteral("NOME")).AsString(),
              QStringLiteral("Frigorífico Serra Azul Ltda"));

    // The same query is reused: it is closed, the parameter is rebound and it is reopened, so the
    // statement text is never rebuilt.
    q->Close();
    q->ParamByName(QStringLiteral("empresa")).setAsFloat(77);
    q->Open();
    EXPECT_TRUE(q->Eof());
}

TEST_P(QuotedStatements, LogoOfTheCurrentCompanyIsAPictureOrNull)
{
    // The two pieces are joined into one statement. The WHERE clause reads the package's current
    // company, so no parameter is bound and setEmpresa decides which row comes back.
    const QStringList sql = {QStringLiteral("SELECT LOGOTIPO FROM VORNA_FIS.EMPRESA"),
                             QStringLiteral(" WHERE CODIGO_EMPRESA = VORNA.PKG_VORNA.GET_EMPRESA")};
    setEmpresa(1);
    auto q = query(sql);
    q->Open();
    ASSERT_FALSE(q->Eof());
    // The blob bytes are decoded by QImage. Company 1's logo must decode to a 192 by 64 picture.
    const QImage logo = QImage::fromData(q->FieldByName(QStringLiteral("LOGOTIPO")).AsBytes());
    EXPECT_FALSE(logo.isNull());
    EXPECT_EQ(logo.size(), QSize(192, 64));
    q->Close();

    // The query is reopened without rebinding anything; only the package state changed. Company 4
    // still has a row, but its LOGOTIPO is null.
    setEmpresa(4);  // a company without a logo
    q->Open();
    ASSERT_FALSE(q->Eof());
    EXPECT_TRUE(q->FieldByName(QStringLiteral("LOGOTIPO")).IsNull());
}

TEST_P(QuotedStatements, SingleValueLookupsOfThePriceTableReport)
{
    // Each case describes a lookup of the form SELECT field FROM table WHERE key = :1 AND
    // (condition), with the key bound as text.
    struct Case {
        const char* table;
        const char* field;
        const char* key;
        const char* value;
        const char* condition;
        QVariant expected;  // null: no row
    };
    const Case cases[] = {
        {"vorna_ven.tabela_preco", "descricao", "numero_tabela", "2",
         "tipo_preco = 'UN' and codigo_empresa = 1", QStringLiteral("ATACADO AÇOUGUES")},
        {"vorna_ven.tabela_preco", "descricao", "numero_tabela", " 2 ",  // typed with blanks
         "tipo_preco = 'UN' and codigo_empresa = 1", QStringLiteral("ATACADO AÇOUGUES")},
        {"vorna_ven.tabela_preco", "descricao", "numero_tabela", "3",
         "tipo_preco = 'UN' and codigo_empresa = 1", QVariant()},  // the fiscal list is not 'UN'
        {"vorna_ven.tabela_preco", "descricao", "numero_tabela", "1",
         "tipo_preco = 'UN' and codigo_empresa = 4", QStringLiteral("TABELA PADRÃO SP")},
        {"vorna_mat.v_almoxarifado", "nome", "codigo_almoxarifado", "2", "codigo_empresa = 1",
         QStringLiteral("Câmara 02 - Congelados")},
        {"vorna_mat.v_almoxarifado", "nome", "codigo_almoxarifado", "10", "codigo_empresa = 1",
         QVariant()},  // another company's warehouse
        {"vorna_mat.v_almoxarifado", "nome", "codigo_almoxarifado", "9", "codigo_empresa = 1",
         QVariant()},  // inactive
    };
    // The value goes into the trace so a failing case can be told apart from the others with the
    // same table.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.value);
        // For the first case this builds "SELECT descricao FROM vorna_ven.tabela_preco WHERE
        // numero_tabela = :1" and "AND (tipo_preco = 'UN' and codigo_empresa = 1)".
        auto q = query({QStringLiteral("SELECT ") + QLatin1String(c.field) + QStringLiteral(" FROM ")
                            + QLatin1String(c.table) + QStringLiteral(" WHERE ")
                            + QLatin1String(c.key) + QStringLiteral(" = :1"),
                        QStringLiteral("AND (") + QLatin1String(c.condition) + QStringLiteral(")")});
        // The parameter named "1" is always bound as a string. The " 2 " case expects the same
        // description as "2", so the blanks must not stop the match against numero_tabela.
        q->ParamByName(QStringLiteral("1")).setAsString(QLatin1String(c.value));
        q->Open();
        // A null expected value marks a case where no row may come back.
        if (c.expected.isNull()) {
            EXPECT_TRUE(q->Eof());
        } else {
            ASSERT_FALSE(q->Eof());
            // Fields(0) is the single selected column, whatever its name in the case.
            EXPECT_EQ(q->Fields(0).AsString(), c.expected.toString());
        }
    }
}

TEST_P(QuotedStatements, ConfigurationValuesByColumn)
{
    // The settings table has exactly one row; its billing calculation is METODO_C.
    auto q = query({QStringLiteral("SELECT calculo_faturamento FROM VORNA.CONFIG_VORNA")});
    q->Open();
    ASSERT_FALSE(q->Eof());
    EXPECT_EQ(q->FieldByName(QStringLiteral("calculo_faturamento")).AsString(),
              QStringLiteral("METODO_C"));
    q->Next();
    EXPECT_TRUE(q->Eof());  // one row of settings

    // The fiscal list number is 3; the invoice mirror test below reads the same column to choose
    // the price table.
    auto pauta = query({QStringLiteral("SELECT tabela_pauta FROM VORNA.CONFIG_VORNA")});
    pauta->Open();
    EXPECT_EQ(pauta->FieldByName(QStringLiteral("tabela_pauta")).AsInteger(), 3);
}

TEST_P(QuotedStatements, ServerDateAndTime)
{
    // The quoted alias keeps its mixed case, and FieldByName looks the column up by that exact
    // spelling.
    auto q = query({QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL")});
    q->Open();
    ASSERT_FALSE(q->Eof());
    const QDateTime server = q->FieldByName(QStringLiteral("Data")).AsDateTime();
    // The server date and the local clock must be within five seconds of each other, through
    // either driver.
    EXPECT_LT(std::abs(server.secsTo(QDateTime::currentDateTime())), 5);
}

TEST_P(QuotedStatements, LineOfBusinessByCompany)
{
    // The two pieces carry their own leading and trailing blanks, so they still form a valid
    // statement when joined.
    auto q = query({QStringLiteral("SELECT RAMO_ATIVIDADE FROM VORNA_FIS.EMPRESA "),
                    QStringLiteral(" WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA ")});
    q->ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(3);
    q->Open();
    ASSERT_FALSE(q->Eof());
    EXPECT_EQ(q->FieldByName(QStringLiteral("RAMO_ATIVIDADE")).AsString(), QStringLiteral("SOAP"));
}

// ---- Error translator and inconsistency report ----------------------------

TEST_P(QuotedStatements, ErrorWordingFromTheServer)
{
    // The raw server error text goes in as the bound string, and the function returns the
    // translated wording. The check only requires that the wording starts with "Registro já
    // cadastrado.", and a failure prints the full message.
    auto q = query({QStringLiteral("select vorna.pkg_erro.mensagem_erro(:1) mensagem from dual")});
    q->ParamByName(QStringLiteral("1"))
        .setAsString(QStringLiteral("ORA-00001: unique constraint (VORNA_VEN.PK_PRODUTO) violated"));
    q->Open();
    ASSERT_FALSE(q->Eof());
    EXPECT_TRUE(q->FieldByName(QStringLiteral("mensagem"))
                    .AsString()
                    .startsWith(QStringLiteral("Registro já cadastrado.")))
        << q->FieldByName(QStringLiteral("mensagem")).AsString().toStdString();
}

TEST_P(QuotedStatements, FailedPostingIsRecordedListedAndCleared)
{
    // A posting that fails leaves its inconsistencies in the package.
    auto post = query({QStringLiteral(
        "BEGIN VORNA_FIS.PKG_CTB_ONLINE.CONTABILIZA_NOTA_SAIDA(:seq); END;")});
    // Posting invoice sequence 1 must raise EDatabaseError. If ExecSQL returns normally, FAIL()
    // ends the test.
    post->ParamByName(QStringLiteral("seq")).setAsFloat(1);
    try {
        post->ExecSQL();
        FAIL() << "the posting should fail";
    } catch (const vorna::EDatabaseError& e) {
        // The raised message must name CTB_ONLINE, which ties the error to the posting routine.
        EXPECT_TRUE(e.message().contains(QLatin1String("CTB_ONLINE"))) << e.message().toStdString();
    }

    // grava_inconsistencia writes the inconsistencies the failed posting left in the package into
    // the inconsistency table that the listing below reads.
    query({QStringLiteral("BEGIN") + QStringLiteral(
                               "  VORNA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;")
           + QStringLiteral("END;")})
        ->ExecSQL();

    // This is the listing statement as sent, ordered by date and kind. DESCRICAO is DESCRICAO_ERRO
    // cut to its first 250 characters.
    auto list = query({QStringLiteral("select i.*,"),
                       QStringLiteral("       substr(i.descricao_erro, 1, 250) descricao"),
                       QStringLiteral("  from vorna_fis.inconsistencia_contabilizacao i"),
                       QStringLiteral("order by i.data,"), QStringLiteral("         i.especie"),
                       QStringLiteral(" ")});
    list->Open();
    int rows = 0;
    bool sawLong = false;
    for (; !list->Eof(); list->Next()) {
        ++rows;
        // Every recorded row must belong to the failed posting: company 1, key 1, document 1001/1,
        // kind NOTA FISCAL SAÍDA.
        EXPECT_EQ(list->FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsInteger(), 1);
        EXPECT_EQ(list->FieldByName(QStringLiteral("CHAVE")).AsInteger(), 1);
        EXPECT_EQ(list->FieldByName(QStringLiteral("DOCUMENTO")).AsString(), QStringLiteral("1001/1"));
        EXPECT_EQ(list->FieldByName(QStringLiteral("ESPECIE")).AsString(),
                  QStringLiteral("NOTA FISCAL SAÍDA"));
        EXPECT_FALSE(list->FieldByName(QStringLiteral("DATA")).AsDateTime().isNull());
        const QString full = list->FieldByName(QStringLiteral("DESCRICAO_ERRO")).AsString();
        const QString cut = list->FieldByName(QStringLiteral("DESCRICAO")).AsString();
        // substr and QString::left must agree. For a text of 300 characters both give the first
        // 250; for a shorter text both give it whole.
        EXPECT_EQ(cut, full.left(250));
        sawLong = sawLong || full.size() > 250;
    }
    // Three rows are expected, and at least one description longer than 250 characters, so the cut
    // is actually exercised.
    EXPECT_EQ(rows, 3);
    EXPECT_TRUE(sawLong);
    list->Close();

    // zera_inconsistencia clears the package's list and the DELETE empties the table, so reopening
    // the same listing must return nothing.
    query({QStringLiteral("BEGIN")
           + QStringLiteral("  VORNA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;")
           + QStringLiteral("  DELETE VORNA_FIS.INCONSISTENCIA_CONTABILIZACAO;")
           + QStringLiteral("END;")})
        ->ExecSQL();
    list->Open();
    EXPECT_TRUE(list->Eof());
}

// ---- Price table report ----------------------------------------------------

QStringList companyListSql()
{
    // This is the price table report's company list. to_char with the format '09' writes a sign
    // position before the two digits, so the name starts with "(" and the code reads as "02)" at
    // its end. PERMISSAO_EMPRESA limits the rows to the companies the connected user may see.
    return {QStringLiteral("select /*PRG# 351*/ emp.codigo_empresa,"),
            QStringLiteral("       '('||to_char(emp.codigo_empresa,'09')||') '||emp.razao_social razao_social  ,"),
            QStringLiteral("       p.ALMOXARIFADO_PADRAO"),
            QStringLiteral("from vorna_fis.empresa emp    ,"),
            QStringLiteral("     vorna_ven.parametros p"),
            QStringLiteral("where p.codigo_empresa =   emp.codigo_empresa"),
            QStringLiteral(" and VORNA.PERMISSAO_EMPRESA(emp.CODIGO_EMPRESA)=1"),
            QStringLiteral("order by emp.razao_social")};
}

TEST_P(QuotedStatements, CompanyListHoldsPermittedCompaniesWithSalesParameters)
{
    // Only companies with a sales-parameters row that the user is permitted to see are listed, in
    // legal-name order.
    auto q = query(companyListSql());
    q->Open();
    QList<int> codes;
    for (; !q->Eof(); q->Next())
        codes << static_cast<int>(q->FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsInteger());
    // Ordered by legal name: Distribuidora, Entreposto, Frigorífico, Sabor.
    EXPECT_EQ(codes, QList<int>({2, 4, 1, 3}));

    // First() moves back to the first row of the already-read result, so the query must allow
    // going back after reaching Eof.
    q->First();
    const QString first = q->FieldByName(QStringLiteral("RAZAO_SOCIAL")).AsString();
    EXPECT_TRUE(first.startsWith(u'(')) << first.toStdString();
    EXPECT_TRUE(first.endsWith(QLatin1String("02) Distribuidora de Carnes Vale do Taquari S.A.")))
        << first.toStdString();
    // Company 2's default warehouse is 10, the warehouse the lookup test treats as another
    // company's for company 1.
    EXPECT_EQ(q->FieldByName(QStringLiteral("ALMOXARIFADO_PADRAO")).AsInteger(), 10);
}

TEST_F(QuotedStatementsEmbedded, CompanyListFollowsTheConnectedUser)
{
    // Opens a second database named DB_VENDEDOR that connects as vendedor. Bound to it, the same
    // statement is filtered by that user's permissions to companies 2 and 1.
    open(QStringLiteral("DB_VENDEDOR"), QStringLiteral("vendedor"));
    auto q = query(companyListSql(), QStringLiteral("DB_VENDEDOR"));
    q->Open();
    QList<int> codes;
    for (; !q->Eof(); q->Next())
        codes << static_cast<int>(q->FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsInteger());
    EXPECT_EQ(codes, QList<int>({2, 1}));
}

// ---- Invoice mirror: quemora and darnwick ---------------------------------

TEST_P(QuotedStatements, FiscalPriceListNumberAndPricesAboveTheInvoicePrice)
{
    // The fiscal list number is read from the settings and used below as the price table of every
    // item.
    auto table = query({QStringLiteral("SELECT /*PRG#7780*/ C.tabela_pauta  "),
                        QStringLiteral("  FROM vorna.config_vorna C")});
    table->Open();
    ASSERT_FALSE(table->Eof());
    const double pauta = table->FieldByName(QStringLiteral("tabela_pauta")).AsFloat();

    // Invoice 1003 (sequence 3) was billed below the fiscal list on every item.
    auto items = query({QStringLiteral(
        "SELECT SEQUENCIAL_PRODUTO, VALOR_UNITARIO FROM VORNA_VEN.ITEM_SAIDA_PRODUTO "
        "WHERE SEQUENCIAL_NOTA_SAIDA = 3 AND TIPO = 0 ORDER BY ORDEM")});
    items->Open();
    // The price statement is built once and rebound for each item. The condition preco > 0 drops
    // zero and negative prices.
    auto price = query({QStringLiteral(" SELECT /*PRG#4492*/ I.preco "),
                        QStringLiteral("   FROM vorna_ven.item_preco I "),
                        QStringLiteral("  WHERE I.sequencial_produto      = :sequencial_produto "),
                        QStringLiteral("    AND I.sequencial_tabela_preco = :sequencial_tabela_preco "),
                        QStringLiteral("    AND I.preco                   > 0 ")});
    int above = 0;
    for (; !items->Eof(); items->Next()) {
        // The query is closed before its parameters are changed for the next item.
        price->Close();
        price->ParamByName(QStringLiteral("sequencial_produto"))
            .setAsFloat(items->FieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).AsFloat());
        price->ParamByName(QStringLiteral("sequencial_tabela_preco")).setAsFloat(pauta);
        price->Open();
        // Every product row of this invoice must have a positive price on the fiscal list;
        // otherwise the test stops here.
        ASSERT_FALSE(price->Eof());
        if (price->FieldByName(QStringLiteral("PRECO")).AsFloat()
            > items->FieldByName(QStringLiteral("VALOR_UNITARIO")).AsFloat())
            ++above;
    }
    EXPECT_EQ(above, 13);  // one more than the list can print
}

TEST_P(QuotedStatements, DriverOfTheLoad)
{
    // Joins the load to the employee who drives it. Load 1 has driver 101, and load 3 records no
    // driver, so the inner join returns no row for it.
    auto q = query({QStringLiteral(" SELECT /*PRG#7780*/ R.SEQUENCIAL_ROMANEIO, "),
                    QStringLiteral("        R.CODIGO_MOTORISTA, F.NOME NOME_MOTORISTA "),
                    QStringLiteral("   FROM VORNA_VEN.ROMANEIO R, "),
                    QStringLiteral("        VORNA_RH.FUNCIONARIO F"),
                    QStringLiteral("  WHERE R.CODIGO_MOTORISTA     = F.CODIGO_FUNCIONARIO "),
                    QStringLiteral("    AND R.SEQUENCIAL_ROMANEIO  = :SEQUENCIAL_ROMANEIO ")});
    q->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).setAsFloat(1);
    q->Open();
    ASSERT_FALSE(q->Eof());
    EXPECT_EQ(q->FieldByName(QStringLiteral("NOME_MOTORISTA")).AsString(),
              QStringLiteral("Valdir Antônio Schmitt"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("CODIGO_MOTORISTA")).AsInteger(), 101);
    q->Close();

    q->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).setAsFloat(3);  // no driver recorded
    q->Open();
    EXPECT_TRUE(q->Eof());
}

TEST_P(QuotedStatements, TaxClassificationsOfAnInvoice)
{
    // DISTINCT gives one row per classification. Each code is one character long and each NCM is
    // eight, as checked below.
    auto q = query({QStringLiteral(" SELECT /*PRG#6197*/ DISTINCT CF.Codigo_Classificacao Codigo_Classificacao, "),
                    QStringLiteral("        CF.CODIGO_NCM Classificacao_Fiscal "),
                    QStringLiteral("   FROM Vorna_Fis.Classificacao_Fiscal CF, "),
                    QStringLiteral("        VORNA_VEN.PRODUTO P, "),
                    QStringLiteral("        VORNA_VEN.ITEM_SAIDA_PRODUTO NS "),
                    QStringLiteral("  WHERE CF.Id_Classificacao_Fiscal          = P.Id_Classificacao_Fiscal "),
                    QStringLiteral("    AND P.Sequencial_Produto                = NS.Sequencial_Produto "),
                    QStringLiteral("    AND NS.SEQUENCIAL_NOTA_SAIDA            = :SEQ_NOTA ")});
    // Invoice 5010 (sequence 22) has one item of each classification.
    q->ParamByName(QStringLiteral("SEQ_NOTA")).setAsFloat(22);
    q->Open();
    int rows = 0;
    for (; !q->Eof(); q->Next()) {
        ++rows;
        EXPECT_EQ(q->FieldByName(QStringLiteral("Codigo_Classificacao")).AsString().size(), 1);
        EXPECT_EQ(q->FieldByName(QStringLiteral("Classificacao_Fiscal")).AsString().size(), 8);
    }
    // At least nine rows are expected, which matches the seed's promise of more than eight
    // classifications for invoice 5010.
    EXPECT_GE(rows, 9);
}

} // namespace
