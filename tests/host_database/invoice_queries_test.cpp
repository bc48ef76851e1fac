// The host's invoice-mirror statements over the demo schema give every
// column the five layouts read, for invoices of both origins.

#include "tests/host_database/demo_fixture.h"

#include "host/database/demo_database.h"

using namespace demo_test;
namespace demo = vorna::demo;

namespace {

class InvoiceQueries : public DemoDriversTest {
protected:
    void SetUp() override
    {
        open();
        // Sets the session's company to 1 before every test, through the same package procedure
        // the application calls. The statements below are then opened with that company in the
        // session. The parameter goes in as a float, as the layouts pass numbers.
        auto q = query({QStringLiteral("BEGIN VORNA.PKG_VORNA.SET_EMPRESA(:empresa); END;")});
        q->ParamByName(QStringLiteral("empresa")).setAsFloat(1);
        q->ExecSQL();
    }

    // Looks up each name with FindField and fails once for every column that is absent. It checks
    // neither values nor column order. EXPECT rather than ASSERT lets one run report every missing
    // column of a layout.
    static void expectColumns(vorna::TQuery& q, const QStringList& columns)
    {
        for (const QString& c : columns)
            EXPECT_NE(q.FindField(c), nullptr) << "missing column " << c.toStdString();
    }
};
// Runs each TEST_P of this fixture once for each demo driver, so every statement must answer the
// same through all of them.
INSTANTIATE_DEMO_DRIVERS(InvoiceQueries);

// The header columns the layouts read, spelled and cased as they read them.
const QStringList kHeaderColumns = {
    "EMPRESA", "EMDERECO", "NOTA_SAIDA", "CIDADE", "CNPJ", "INSCRICAO_ESTADUAL",
    "DESCRICAO_NATUREZA_OPERACAO", "CODIGO_NATUREZA_OPERACAO", "NOME_CLIENTE", "tipo_pessoa",
    "CGC_CLIENTE", "DATA_EMISSAO", "ENDERECO_CLIENTE", "BAIRRO_CLIENTE", "CEP_CLIENTE",
    "DATA_SAIDA", "CIDADE_CLIENTE", "FONE_CLIENTE", "UF_CLIENTE", "INSCRICAO_ESTADUAL_CLIENTE",
    "ORIGEM", "sequencial_nota_saida", "DESCONTO_PROMOCIONAL", "DESCONTO_CONCEDIDO",
    "OBSERVACOES_CORPO", "FRETE", "BASE_ICMS", "IMPOSTO_ICMS", "BASE_ICMS_SUBSTITUICAO",
    "IMPOSTO_ICMS_SUBSTITUICAO", "total_produtos", "despesas_acessorias", "VALOR_TOTAL_IPI",
    "valor_total", "razao_social_transportadora", "tipo_frete", "PLACA_VEICULO",
    "cgc_transportadora", "endereco_transportadora", "cidade_transportadora",
    "uf_transportadora", "inscricao_estadual_transp", "quantidade_volumes", "especie_volumes",
    "marca", "peso_bruto", "peso_liquido", "DADOS_PEDIDO", "SEQUENCIAL_ROMANEIO",
    "DATAS_VENCIMENTO", "REPRESENTANTE_FANTASIA", "SUFRAMA", "DATA_VALIDADE_SUFRAMA",
    "MENOR_ORDEM_CARREGAMENTO", "ORDEM_CARREGAMENTO", "nome_fantazia", "SELO_FISCAL",
    "Codigo_Empresa", "observacoes", "destaca_icms", "categoria_serosa",
    "CALCULA_ICMS_SOBRE_FRETE",
};

// The columns of an item row. Note rows come back in the same shape, but with a null
// codigo_produto.
const QStringList kItemColumns = {
    "codigo_produto", "observacoes_corpo", "observacao_corpo", "TIPO", "DESCONTO_SUFRAMA",
    "DESCRICAO", "QUANTIDADE", "CODIGO_CLASSIFICACAO", "CODIGO_SITUACAO_TRIBUTARIA",
    "CODIGO_UNIDADE_MEDIDA", "CODIGO_UNIDADE_MEDIDA_FATURAM", "PESO_LIQUIDO", "VALOR_UNITARIO",
    "TOTAL_ITEM", "ALIQUOTA_ICMS", "TOTAL_PRODUTOS", "tipo_frete", "Sequencial_Produto", "NCM",
    "ALIQUOTA_IPI", "VALOR_IPI",
};

TEST_P(InvoiceQueries, HeaderExtendedAsThePrintingCodeDoesListsTheChosenInvoices)
{
    // CLAUSULA_IN rows under key 1 hold the sequences the printing code chose. Clearing them first
    // keeps rows from an earlier test or driver run out of the IN list.
    exec(QStringLiteral("DELETE FROM VORNA.CLAUSULA_IN WHERE CHAVE = 1"));
    // The sequences go in out of order (4, 2, 6). Only the ORDER BY on the invoice number turns
    // them into 1002, 1004, 1006, because sequence n is invoice 100n in the demo data.
    for (int seq : {4, 2, 6})
        exec(QStringLiteral("INSERT INTO VORNA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, %1)").arg(seq));
    QStringList sql = demo::invoiceQuery(QStringLiteral("IMPRIME_NOTA"));
    ASSERT_FALSE(sql.isEmpty());
    // The two appended lines extend the template's WHERE with " AND ...", so the template text
    // must end where another condition can follow.
    sql << QStringLiteral(" AND NOTA_SAIDA.SEQUENCIAL_NOTA_SAIDA IN (SELECT NUMERO FROM VORNA.CLAUSULA_IN WHERE CHAVE = 1)")
        << QStringLiteral(" ORDER BY NOTA_SAIDA.NOTA_SAIDA");
    auto q = query(sql);
    q->Open();
    expectColumns(*q, kHeaderColumns);
    QList<int> numbers;
    for (; !q->Eof(); q->Next())
        numbers << static_cast<int>(q->FieldByName(QStringLiteral("NOTA_SAIDA")).AsInteger());
    EXPECT_EQ(numbers, QList<int>({1002, 1004, 1006}));
    // Leaves no key-1 rows behind for the next test or driver.
    exec(QStringLiteral("DELETE FROM VORNA.CLAUSULA_IN WHERE CHAVE = 1"));
}

TEST_P(InvoiceQueries, ItemsOfBothOriginsWithTheirNoteRows)
{
    struct Case {
        const char* query;
        // The invoice's SEQUENCIAL_NOTA_SAIDA, not its printed number.
        int invoice;      // sequence
        int products;
        int noteRows;
    };
    // Sequence 13 (invoice 5001) appears under both templates: METODOC adds its two note rows, and
    // the service template gives the same eight products with none.
    const Case cases[] = {
        {"ITEM_NOTA_METODOC", 4, 5, 1},   // 1004: SUFRAMA discount row
        {"ITEM_NOTA_METODOC", 13, 8, 2},  // 5001: load charge and returned crates
        {"ITEM_NOTA_SERVICO", 6, 3, 0},   // 1006: keyed in, origin M
        {"ITEM_NOTA_SERVICO", 13, 8, 0},  // the service template leaves note rows out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " " + std::to_string(c.invoice));
        auto q = query(demo::invoiceQuery(QLatin1String(c.query)));
        q->ParamByName(QStringLiteral("sequencial_nota_saida")).setAsFloat(c.invoice);
        q->Open();
        expectColumns(*q, kItemColumns);
        int products = 0;
        int notes = 0;
        double sum = 0;
        double total = 0;
        for (; !q->Eof(); q->Next()) {
            // A row without a product code is a note row. It is counted but kept out of the
            // totals.
            if (q->FieldByName(QStringLiteral("codigo_produto")).IsNull()) {
                ++notes;
                continue;
            }
            ++products;
            sum += q->FieldByName(QStringLiteral("TOTAL_ITEM")).AsFloat();
            // Taken from the last product row, so the check relies on every row carrying the same
            // TOTAL_PRODUTOS. With no product rows, sum and total both stay 0.
            total = q->FieldByName(QStringLiteral("TOTAL_PRODUTOS")).AsFloat();
        }
        EXPECT_EQ(products, c.products);
        EXPECT_EQ(notes, c.noteRows);
        // The items must add up to the header's product total within half a cent, e.g. 10.00 +
        // 5.50 against 15.50.
        EXPECT_NEAR(sum, total, 0.005);
    }
}

TEST_P(InvoiceQueries, EveryPerInvoiceQueryAnswersForEveryInvoice)
{
    // The loop below walks sequences 1 to this count, so it expects sequences numbered densely
    // from 1. The minimum of 30 keeps the walk from passing over an almost empty table.
    const int invoices = scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_VEN.NOTA_SAIDA")).toInt();
    ASSERT_GE(invoices, 30);
    auto frete = query(demo::invoiceQuery(QStringLiteral("FRETE")));
    auto resumo = query(demo::invoiceQuery(QStringLiteral("RESUMO")));
    auto peso = query(demo::invoiceQuery(QStringLiteral("PESO_NOTA")));
    auto obs = query(demo::invoiceQuery(QStringLiteral("OBSERVACAO_METODOC")));
    // Reads the invoice's own freight type, company and number; the other queries take these as
    // parameters.
    auto head = query({QStringLiteral(
        "SELECT TIPO_FRETE, CODIGO_EMPRESA, NOTA_SAIDA FROM VORNA_VEN.NOTA_SAIDA WHERE SEQUENCIAL_NOTA_SAIDA = :s")});
    auto uf = query(demo::invoiceQuery(QStringLiteral("PESQUISA_EMPRESA")));
    for (int seq = 1; seq <= invoices; ++seq) {
        SCOPED_TRACE(seq);
        // Each query is prepared once and closed, rebound and reopened for every invoice.
        head->Close();
        head->ParamByName(QStringLiteral("s")).setAsFloat(seq);
        head->Open();
        ASSERT_FALSE(head->Eof());

        frete->Close();
        frete->ParamByName(QStringLiteral("sequencial_nota_saida")).setAsFloat(seq);
        // The freight type travels as text, as the layouts pass it on.
        frete->ParamByName(QStringLiteral("TIPO_FRETE"))
            .setAsString(head->FieldByName(QStringLiteral("TIPO_FRETE")).AsString());
        frete->Open();
        ASSERT_FALSE(frete->Eof());
        // Each invoice's freight query must give a row with a positive ICMS rate.
        EXPECT_GT(frete->FieldByName(QStringLiteral("ALIQUOTA_ICMS")).AsFloat(), 0);

        // RESUMO, PESO_NOTA and OBSERVACAO_METODOC must each give at least one row for every
        // invoice.
        for (auto* q : {resumo.get(), peso.get(), obs.get()}) {
            q->Close();
            q->ParamByName(QStringLiteral("sequencial_nota_saida")).setAsFloat(seq);
            q->Open();
            EXPECT_FALSE(q->Eof());
        }
        // Checked on RESUMO as just reopened for this invoice.
        expectColumns(*resumo, {"CODIGO_NATUREZA_OPERACAO", "BASE_CALCULO", "OBSERVACAO",
                                "IMPOSTO_DEBITADO", "Aliquota"});
        // 7010's items carry no weight (its header's weight stands).
        if (head->FieldByName(QStringLiteral("NOTA_SAIDA")).AsInteger() == 7010) {
            // For 7010 the summed item weight is exactly 0; every other invoice must weigh
            // something.
            EXPECT_EQ(peso->FieldByName(QStringLiteral("peso_liquido")).AsFloat(), 0);
        } else {
            EXPECT_GT(peso->FieldByName(QStringLiteral("peso_liquido")).AsFloat(), 0);
        }

        uf->Close();
        // The company comes from the invoice's header, so each invoice's lookup takes its own
        // company and sequence.
        uf->ParamByName(QStringLiteral("codigo_empresa"))
            .setAsFloat(head->FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat());
        uf->ParamByName(QStringLiteral("sequencial_nota_saida")).setAsFloat(seq);
        uf->Open();
        ASSERT_FALSE(uf->Eof());
        // The company's state must come back as exactly two characters.
        EXPECT_EQ(uf->FieldByName(QStringLiteral("uf_empresa")).AsString().size(), 2);
    }
}

TEST_P(InvoiceQueries, LoadCountsAndParameters)
{
    struct Case {
        const char* query;
        int load;
        int expected;
    };
    // Each query is given one load that matches and one that does not. VERIFICA_MARCHANT counts 1
    // for load 2 and 0 for load 1; VERIFICA_DISTRIBUICAO counts 1 for load 1 and 0 for load 3.
    const Case cases[] = {
        {"VERIFICA_MARCHANT", 2, 1}, {"VERIFICA_MARCHANT", 1, 0},
        {"VERIFICA_DISTRIBUICAO", 1, 1}, {"VERIFICA_DISTRIBUICAO", 3, 0},
    };
    for (const Case& c : cases) {
        auto q = query(demo::invoiceQuery(QLatin1String(c.query)));
        q->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).setAsFloat(c.load);
        q->Open();
        EXPECT_EQ(q->FieldByName(QStringLiteral("quantidade")).AsInteger(), c.expected) << c.query;
    }
    auto p = query(demo::invoiceQuery(QStringLiteral("PARAMETROS")));
    // Company 4's parameters, whose PERCENTUAL_BASE is 60 in the demo data.
    p->ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(4);
    p->Open();
    expectColumns(*p, {"imprime_frete_nota", "PERCENTUAL_BASE", "utiliza_selo_fiscal",
                       "IMPRIME_IPI_NOTA", "ALMOXARIFADO_PADRAO", "FORMA_ESTOQUE_COMERCIAL"});
    EXPECT_EQ(p->FieldByName(QStringLiteral("PERCENTUAL_BASE")).AsFloat(), 60);

    auto m = query(demo::invoiceQuery(QStringLiteral("OBSERVACAO_MARCHANT")));
    m->ParamByName(QStringLiteral("sequencial_nota_saida")).setAsFloat(5);  // 1005, marchant load 2
    m->Open();
    ASSERT_FALSE(m->Eof());
    // The note must begin with the load number, "ROMANEIO 2 - ".
    EXPECT_TRUE(m->FieldByName(QStringLiteral("observacao")).AsString().startsWith(
        QLatin1String("ROMANEIO 2 - ")));

    // Opened with no parameters; only the first row's freight type is checked, and it must be C or
    // F.
    auto list = query(demo::invoiceQuery(QStringLiteral("NOTAS")));
    list->Open();
    ASSERT_FALSE(list->Eof());
    const QString freight = list->FieldByName(QStringLiteral("tipo_frete")).AsString();
    EXPECT_TRUE(freight == QLatin1String("C") || freight == QLatin1String("F"));
}

} // namespace
