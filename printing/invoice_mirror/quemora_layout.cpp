// The quemora layout: one page per invoice on the grid as the host set it
// up, lines 4 to 62, columns 5 to about 160.

#include "data/text_helpers.h"
#include "library/public/espelho_nota_saida.h"
#include "platform/db/query.h"
#include "platform/textprint/rdprint.h"
#include "printing/invoice_mirror/format_float.h"
#include "printing/invoice_mirror/mirror_flow.h"
#include "printing/invoice_mirror/mirror_layouts.h"
#include "printing/invoice_mirror/text_functions.h"

namespace vorna {

namespace {

using mirror::Copy;
using mirror::kMoney;

class QuemoraLayout {
public:
    explicit QuemoraLayout(TF_Espelho_Nota_Saida& form)
        : f_(form), p_(*form.RDprint), nota_(*form.Q_Imprime_Nota) {}

    void invoice()
    {
        header();
        items();
        discounts();
        mirror::PrepareObservationQuery(f_);
        mirror::PrintBodyObservations(f_, 9, 9, linha_, conta_);
        if (conta_ < 19)
            ++linha_;
        freightSentence();
        mirror::OpenParametersAndFreight(f_);
        totals();
        carrier();
        const bool fromOrders = text(nota_, "ORIGEM") == QLatin1String("A");
        if (!text(nota_, "UF_CLIENTE").isEmpty() && fromOrders) {
            if (number(*f_.Q_Parametros, "PERCENTUAL_BASE") == 0)
                icmsSummary();
            fiscalPriceList();
        }
        if (fromOrders)
            orderData();
    }

private:
    static QString text(const TQuery& q, const char* column) { return q.FieldByName(QLatin1String(column)).AsString(); }
    static double number(const TQuery& q, const char* column) { return q.FieldByName(QLatin1String(column)).AsFloat(); }

    void put(int line, int col, const QString& s) { p_.PutText(line, col, s); }
    void put(int line, int col, const QString& s, int style) { p_.PutStyledText(line, col, s, style); }

    void header()
    {
        put(4, 5, text(nota_, "EMPRESA"), TextStyle::Expanded);
        put(5, 5, text(nota_, "EMDERECO"));
        put(5, 148, FormatFloat(QStringLiteral("000000"), static_cast<double>(nota_.FieldByName(QStringLiteral("NOTA_SAIDA")).AsInteger())),
            TextStyle::Expanded);
        put(6, 5, text(nota_, "CIDADE"));
        put(7, 5, text(nota_, "CNPJ"));
        put(8, 5, text(nota_, "INSCRICAO_ESTADUAL"));
        put(11, 5, Copy(text(nota_, "DESCRICAO_NATUREZA_OPERACAO"), 1, 40), TextStyle::Cpi17);
        put(11, 48, text(nota_, "CODIGO_NATUREZA_OPERACAO"));
        put(13, 5, text(nota_, "NOME_CLIENTE"));
        put(13, 115, mirror::RegistrationNumber(text(nota_, "CGC_CLIENTE"), text(nota_, "tipo_pessoa")));
        put(13, 150, text(nota_, "DATA_EMISSAO"));
        put(15, 5, text(nota_, "ENDERECO_CLIENTE"));
        put(15, 85, text(nota_, "BAIRRO_CLIENTE"));
        put(15, 128, text(nota_, "CEP_CLIENTE"));
        put(15, 150, text(nota_, "DATA_SAIDA"));
        put(17, 5, text(nota_, "CIDADE_CLIENTE"));
        put(17, 70, text(nota_, "FONE_CLIENTE"));
        put(17, 98, text(nota_, "UF_CLIENTE"));
        put(17, 120, text(nota_, "INSCRICAO_ESTADUAL_CLIENTE"));
    }

    void items()
    {
        mirror::PrepareItemQuery(f_);
        TQuery& item = *f_.Q_Item_Nota;
        linha_ = 21;
        conta_ = 0;
        for (; !item.Eof(); item.Next()) {
            if (item.FieldByName(QStringLiteral("codigo_produto")).IsNull())
                noteRow(item);
            else
                productLine(item);
            ++linha_;
            ++conta_;
        }
    }

    // A row without product (the Suframa discount, a remark): its text, and
    // the discount on the same line as the text's last segment.
    void noteRow(const TQuery& item)
    {
        const TField& note = item.FieldByName(QStringLiteral("observacoes_corpo"));
        if (note.IsNull())
            return;
        ImprimeLinhas(note.AsString(), 9, linha_, conta_, p_);
        const double suframa = number(item, "DESCONTO_SUFRAMA");
        if (suframa != 0)
            put(linha_, 140, JustificaDireita(FormatFloat(kMoney, suframa), 10));
    }

    void productLine(const TQuery& item)
    {
        const QString quantityMask = QStringLiteral("00#.###");
        put(linha_, 5, AlinhaDireita(FormatFloat(QStringLiteral("#######"), number(item, "CODIGO_PRODUTO")), 7));
        put(linha_, 15, Copy(text(item, "DESCRICAO"), 1, 40));
        const double quantidade = number(item, "QUANTIDADE");
        if (quantidade != 0)
            put(linha_, 60, AlinhaDireita(FormatFloat(quantityMask, quantidade), 7));
        put(linha_, 70, Copy(text(item, "CODIGO_CLASSIFICACAO"), 1, 5));
        put(linha_, 76, text(item, "CODIGO_SITUACAO_TRIBUTARIA"));
        put(linha_, 84, Copy(text(item, "CODIGO_UNIDADE_MEDIDA"), 1, 3));
        // Billed by unit: the quantity; billed by weight (no billing unit):
        // the net weight.
        const QString billed = text(item, "CODIGO_UNIDADE_MEDIDA_FATURAM") != QLatin1String("NULL")
                                   ? FormatFloat(quantityMask, quantidade)
                                   : FormatFloat(QStringLiteral("#####.00"), number(item, "PESO_LIQUIDO"));
        put(linha_, 97, AlinhaDireita(billed, 7));
        put(linha_, 113, AlinhaDireita(FormatFloat(kMoney, number(item, "VALOR_UNITARIO")), 10));
        put(linha_, 135, AlinhaDireita(FormatFloat(kMoney, number(item, "TOTAL_ITEM")), 10));
        put(linha_, 149, FormatFloat(QStringLiteral("#0.0"), number(item, "ALIQUOTA_ICMS")));
    }

    void discounts()
    {
        // TOTAL_PRODUTOS is the same on every item row; the item query stands
        // on its last one.
        const double totalProdutos = number(*f_.Q_Item_Nota, "TOTAL_PRODUTOS");
        for (const char* column : {"DESCONTO_PROMOCIONAL", "DESCONTO_CONCEDIDO"}) {
            const double rate = number(nota_, column);
            if (rate <= 0)
                continue;
            ++linha_;
            ++conta_;
            put(linha_, 9, QStringLiteral("DESCONTO (") + FormatFloat(QStringLiteral("##0.00"), rate) + QStringLiteral("%) :"));
            put(linha_, 135, AlinhaDireita(FormatFloat(kMoney, totalProdutos * rate / 100), 10));
        }
        ++linha_;
    }

    void freightSentence()
    {
        const double frete = number(nota_, "FRETE");
        if (frete <= 0)
            return;
        ++conta_;
        put(linha_, 9,
            QStringLiteral("VENDA SOB. CLAUSULA CIF. FRETE INCLUSO NO VALOR DA MERCADORIA......FRETE R$ ") +
                FormatFloat(QStringLiteral("#,###,##0.00"), frete));
    }

    void totals()
    {
        auto money = [this](const char* column) { return FormatFloat(kMoney, number(nota_, column)); };
        put(43, 26, money("BASE_ICMS"));
        put(43, 60, money("IMPOSTO_ICMS"));
        put(43, 85, money("BASE_ICMS_SUBSTITUICAO"));
        put(43, 120, money("IMPOSTO_ICMS_SUBSTITUICAO"));
        put(43, 148, money("total_produtos"));
        put(45, 26, mirror::FreightText(f_, kMoney));
        put(45, 60, QStringLiteral("0,00"));
        put(45, 85, money("despesas_acessorias"));
        put(45, 120, money("VALOR_TOTAL_IPI"));
        put(45, 148, money("valor_total"));
    }

    void carrier()
    {
        put(48, 9, text(nota_, "razao_social_transportadora"));
        put(48, 94, text(nota_, "tipo_frete"));
        put(48, 103, text(nota_, "PLACA_VEICULO"), TextStyle::Cpi12);
        put(48, 138, text(nota_, "cgc_transportadora"));
        put(50, 9, text(nota_, "endereco_transportadora"));
        put(50, 79, text(nota_, "cidade_transportadora"));
        put(50, 124, text(nota_, "uf_transportadora"));
        put(50, 138, text(nota_, "inscricao_estadual_transp"));
        if (number(nota_, "quantidade_volumes") != 0)
            put(52, 20, text(nota_, "quantidade_volumes"));
        put(52, 34, text(nota_, "especie_volumes"));
        put(52, 65, text(nota_, "marca"));
        put(52, 130, FormatFloat(QStringLiteral("###.00"), number(nota_, "peso_bruto")));
        put(52, 148, FormatFloat(QStringLiteral("###.00"), number(nota_, "peso_liquido")));
    }

    void icmsSummary()
    {
        const QString amount = QStringLiteral("#,###,##0.00");
        put(54, 85, QStringLiteral("Nat. Op. Base Calculo ICMS                     Valor do ICMS  Aliquota"));
        linha_ = 54;
        TQuery& resumo = *f_.Q_Resumo;
        resumo.Close();
        resumo.ParamByName(QStringLiteral("Sequencial_nota_saida")).setAsFloat(number(nota_, "sequencial_nota_saida"));
        resumo.Open();
        for (resumo.First(); !resumo.Eof(); resumo.Next()) {
            ++linha_;
            put(linha_, 86, JustificaDireita(text(resumo, "CODIGO_NATUREZA_OPERACAO"), 7));
            put(linha_, 95, JustificaDireita(FormatFloat(amount, number(resumo, "BASE_CALCULO")), 12));
            put(linha_, 108, JustificaEsquerda(text(resumo, "OBSERVACAO"), 22));
            put(linha_, 133, JustificaDireita(FormatFloat(amount, number(resumo, "IMPOSTO_DEBITADO")), 12));
            put(linha_, 150, FormatFloat(QStringLiteral("##0.00"), number(resumo, "Aliquota")));
        }
    }

    // Products sold below the fiscal price list, with the list's price: up
    // to three columns of four under "Pauta Fiscal:"; further ones are left
    // out.
    void fiscalPriceList()
    {
        TQuery config;
        config.setDatabaseName(QStringLiteral("Data_Base"));
        config.SQL().Add(QStringLiteral("SELECT /*PRG#7780*/ C.tabela_pauta  "));
        config.SQL().Add(QStringLiteral("  FROM vorna.config_vorna C"));
        config.Open();
        const double tabela = number(config, "tabela_pauta");
        config.Close();

        TQuery preco;
        preco.setDatabaseName(QStringLiteral("Data_Base"));
        preco.SQL().Add(QStringLiteral(" SELECT /*PRG#4492*/ I.preco "));
        preco.SQL().Add(QStringLiteral("   FROM vorna_ven.item_preco I "));
        preco.SQL().Add(QStringLiteral("  WHERE I.sequencial_produto      = :sequencial_produto "));
        preco.SQL().Add(QStringLiteral("    AND I.sequencial_tabela_preco = :sequencial_tabela_preco "));
        preco.SQL().Add(QStringLiteral("    AND I.preco                   > 0 "));

        linha_ = 54;
        const int headerLine = 54;
        int codeCol = 10;
        int priceCol = 19;
        int entries = 0;
        bool titled = false;
        TQuery& item = *f_.Q_Item_Nota;
        for (item.First(); !item.Eof(); item.Next()) {
            preco.Close();
            preco.ParamByName(QStringLiteral("sequencial_produto")).setAsFloat(number(item, "Sequencial_Produto"));
            preco.ParamByName(QStringLiteral("sequencial_tabela_preco")).setAsFloat(tabela);
            preco.Open();
            if (preco.Eof() || number(preco, "PRECO") <= number(item, "VALOR_UNITARIO"))
                continue;
            ++entries;
            if (linha_ >= 58 || entries > 12)
                continue;
            ++linha_;
            if (linha_ == headerLine + 1) {
                if (!titled) {
                    put(53, 10, QStringLiteral("Pauta Fiscal:"));
                    titled = true;
                }
                put(headerLine, codeCol, QStringLiteral("Produto   Valor Pauta"));
            }
            put(linha_, codeCol, JustificaDireita(text(item, "CODIGO_PRODUTO"), 7));
            put(linha_, priceCol, JustificaDireita(FormatFloat(QStringLiteral("#,###,##0.00"), number(preco, "PRECO")), 12));
            if (linha_ == 58) {
                linha_ = headerLine;
                codeCol += 24;
                priceCol += 24;
            }
        }
    }

    void orderData()
    {
        put(59, 10, QStringLiteral("Pedido ") + text(nota_, "DADOS_PEDIDO"));
        put(60, 10, QStringLiteral("Romaneio ") + text(nota_, "SEQUENCIAL_ROMANEIO"));
        put(60, 30, QStringLiteral("Vencimento ") + text(nota_, "DATAS_VENCIMENTO"));
        put(61, 10, QStringLiteral("Representante ") + text(nota_, "REPRESENTANTE_FANTASIA"));

        TQuery motorista;
        motorista.setDatabaseName(QStringLiteral("Data_Base"));
        motorista.SQL().Add(QStringLiteral(" SELECT /*PRG#7780*/ R.SEQUENCIAL_ROMANEIO, "));
        motorista.SQL().Add(QStringLiteral("        R.CODIGO_MOTORISTA, F.NOME NOME_MOTORISTA "));
        motorista.SQL().Add(QStringLiteral("   FROM VORNA_VEN.ROMANEIO R, "));
        motorista.SQL().Add(QStringLiteral("        VORNA_RH.FUNCIONARIO F"));
        motorista.SQL().Add(QStringLiteral("  WHERE R.CODIGO_MOTORISTA     = F.CODIGO_FUNCIONARIO "));
        motorista.SQL().Add(QStringLiteral("    AND R.SEQUENCIAL_ROMANEIO  = :SEQUENCIAL_ROMANEIO "));
        motorista.ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).setAsFloat(number(nota_, "SEQUENCIAL_ROMANEIO"));
        motorista.Open();
        if (!motorista.Eof())
            put(62, 10, Copy(QStringLiteral("Motorista: ") + text(motorista, "NOME_MOTORISTA"), 1, 80));
    }

    TF_Espelho_Nota_Saida& f_;
    TRDprint& p_;
    TQuery& nota_;
    int linha_ = 0;
    int conta_ = 0;
};

} // namespace

void ImprimeEspelhoQuemora(TF_Espelho_Nota_Saida** form)
{
    TF_Espelho_Nota_Saida& f = mirror::FormOf(form);
    QuemoraLayout layout(f);
    mirror::RunJob(f, {.beforeDialog = {}, .pageSettings = {}, .invoice = [&layout] { layout.invoice(); }});
}

} // namespace vorna
