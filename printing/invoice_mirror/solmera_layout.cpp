// The solmera layout: one page per invoice on the host's grid, with a
// subtotal block placed by the number of items, the fiscal stamp line, an
// optional IPI column set, an ICMS summary that can take the freight out of
// the tax figures, a freight-service block for companies that charge ICMS on
// freight, and legal notices by the company's line of business.

#include "data/data_services.h"
#include "data/text_helpers.h"
#include "library/public/espelho_nota_saida.h"
#include "platform/core/exception.h"
#include "platform/core/settings.h"
#include "platform/db/query.h"
#include "platform/textprint/rdprint.h"
#include "platform/report/format_float.h"
#include "printing/invoice_mirror/mirror_flow.h"
#include "printing/invoice_mirror/mirror_layouts.h"
#include "printing/invoice_mirror/quemora_family.h"
#include "printing/invoice_mirror/text_functions.h"

#include <algorithm>
#include <optional>

namespace vorna {

namespace {

using mirror::Copy;
using mirror::kMoney;
using mirror::Number;
using mirror::Text;

// The setting that holds the issuing company's legal name for the line that
// names who answers for the ICMS on freight.
const QString kLegalNameSetting = QStringLiteral("SOLMERA LEGAL NAME");

// Right-aligns money to a 12-character field for the freight and ICMS summary blocks; for example,
// a freight of 500 comes out as 500.00 (with a decimal comma in a Brazilian locale) padded with
// spaces in front to 12 characters.
QString Amount(double value)
{
    return JustificaDireita(FormatFloat(QStringLiteral("#,###,##0.00"), value), 12);
}

constexpr int kFirstItemLine = 28;
constexpr int kTotalsLine = 45;

// Prints one invoice through one call of invoice(), moving down the page block by block. linha_ is
// the shared cursor that items, subtotal, observations, the freight service and the closing lines
// advance in turn. itens_ is set by items() and decides where the later body blocks go.
class SolmeraLayout {
public:
    // Keeps references to the form, its printer and the invoice query, so the layout must not
    // outlive the form; RunJob's callbacks capture it by reference.
    explicit SolmeraLayout(TF_Espelho_Nota_Saida& form)
        : f_(form), p_(*form.RDprint), nota_(*form.Q_Imprime_Nota) {}

    // The billing method decides whether the item query is rebuilt from the
    // host's templates for each invoice.
    void readBillingMethod()
    {
        const QString metodo = ValorConfiguracao(QStringLiteral("calculo_faturamento")).toString();
        // Only METODO_C and METODO_F make rebuildItems_ true; any other value makes it false. The
        // flag keeps its default of true until this is called.
        rebuildItems_ = metodo == QLatin1String("METODO_C") || metodo == QLatin1String("METODO_F");
    }

    void invoice()
    {
        // The company's sales parameters as they stand: the host's for the
        // first invoice, the ones reopened below for the next.
        const TQuery& parametros = *f_.Q_Parametros;
        // ipi_ must be known before header and items, because productLine chooses its column set
        // from it.
        ipi_ = Number(parametros, "IMPRIME_IPI_NOTA") == 1;
        header(Number(parametros, "utiliza_selo_fiscal") == 1);
        items();
        subtotal();
        observations();
        // Fourteen items with a discount leave no room above the totals.
        mirror::WarnIfBodyOverflows(f_, kFirstItemLine, kTotalsLine - 1, linha_ - 1);

        // The steps from here reopen the company's queries for this invoice, after the body is
        // printed and before the totals. totals, carrier and taxBlock read freight, weight, states
        // and business line from them.
        mirror::OpenParametersAndFreight(f_);
        frete_ = Number(nota_, "frete");
        // This is the ICMS on the freight at the freight rate; for example, a rate of 12 on a
        // freight of 500 gives 60. icmsSummary later takes it out of each summary row.
        icmsFrete_ = Number(*f_.Q_Frete, "ALIQUOTA_ICMS") * frete_ / 100;
        reopen(*f_.Q_PesoNota);
        f_.Q_PesquisaEmpresa->Close();
        // Q_PesquisaEmpresa is opened on the company and the invoice sequence; freightService
        // compares its uf_empresa and uf_nota.
        f_.Q_PesquisaEmpresa->ParamByName(QStringLiteral("codigo_empresa")).setAsFloat(Number(nota_, "Codigo_Empresa"));
        f_.Q_PesquisaEmpresa->ParamByName(QStringLiteral("sequencial_nota_saida"))
            .setAsFloat(Number(nota_, "sequencial_nota_saida"));
        f_.Q_PesquisaEmpresa->Open();
        // ramo_ set to SOAP keeps the own ICMS figures in totals() even with substitution and adds
        // the retained-tax notice at the end.
        ramo_ = RamoAtividadeEmpresa(Number(nota_, "Codigo_Empresa"));
        // This is read again because totals() picks its tax column from ipi_, and it must follow
        // the parameters as OpenParametersAndFreight left them.
        ipi_ = Number(*f_.Q_Parametros, "IMPRIME_IPI_NOTA") == 1;

        const TField& observacoes = nota_.FieldByName(QStringLiteral("observacoes"));
        if (!observacoes.IsNull())
            put(43, 45, observacoes.AsString());
        totals();
        carrier();
        taxBlock();
        closingLines();
    }

private:
    void put(int line, int col, const QString& s) { p_.PutText(line, col, s); }
    // Formats a numeric column of the invoice row with kMoney and no padding.
    QString money(const char* column) const { return FormatFloat(kMoney, Number(nota_, column)); }

    // Closes and reopens a query on this invoice's sequence, so it never shows the previous
    // invoice's rows.
    void reopen(TQuery& q)
    {
        q.Close();
        q.ParamByName(QStringLiteral("sequencial_nota_saida")).setAsFloat(Number(nota_, "sequencial_nota_saida"));
        q.Open();
    }

    void header(bool seloFiscal)
    {
        mirror::PrintIssuer(f_, 6);
        mirror::PrintCustomer(f_, {.natureza = {14, 5},
                                   .naturezaCodigo = {14, 48},
                                   .nome = {17, 5},
                                   .registro = {17, 115},
                                   .emissao = {17, 150},
                                   .endereco = {19, 5},
                                   .bairro = {19, 85},
                                   .cep = {19, 128},
                                   .saida = {19, 150},
                                   .cidade = {21, 5},
                                   .fone = {21, 70},
                                   .uf = {21, 98},
                                   .inscricao = {21, 120}});
        if (seloFiscal)
            put(24, 9, QStringLiteral("ESTA NF ACOMPANHA SELO FISCAL N. ") + Text(nota_, "SELO_FISCAL"));
    }

    void items()
    {
        // The item query is prepared, and possibly rebuilt from templates according to
        // rebuildItems_, before the loop reads it from its current row to Eof.
        mirror::PrepareItemQuery(f_, rebuildItems_);
        put(26, 65, QStringLiteral("NCM"));
        // linha_ and itens_ start again for each invoice, so the placement of later blocks depends
        // only on this invoice's items.
        linha_ = kFirstItemLine;
        itens_ = 0;
        TQuery& item = *f_.Q_Item_Nota;
        for (; !item.Eof(); item.Next()) {
            productLine(item);
            ++linha_;
            ++itens_;
        }
    }

    void productLine(const TQuery& item)
    {
        struct Columns {
            int weight, situation, unit, quantity, unitPrice, total, icms;
        };
        // With IPI, the weight through ICMS columns move left so the IPI rate (148) and IPI value
        // (154) fit; without it they spread up to column 159.
        const Columns c = ipi_ ? Columns{70, 86, 92, 95, 103, 127, 142} : Columns{77, 92, 97, 105, 121, 147, 159};
        const QString rateMask = QStringLiteral("##0.00");
        // Code, description (first 40 characters) and NCM keep their columns in both sets.
        put(linha_, 5, AlinhaDireita(FormatFloat(QStringLiteral("#######"), Number(item, "CODIGO_PRODUTO")), 7));
        put(linha_, 15, Copy(Text(item, "DESCRICAO"), 1, 40));
        put(linha_, 60, AlinhaDireita(Text(item, "NCM"), 8));
        put(linha_, c.weight, AlinhaDireita(FormatFloat(QStringLiteral("#,###,###0.000"), Number(item, "PESO_LIQUIDO")), 12));
        put(linha_, c.situation, Text(item, "CODIGO_SITUACAO_TRIBUTARIA"));
        put(linha_, c.unit, Copy(Text(item, "CODIGO_UNIDADE_MEDIDA"), 1, 3));
        put(linha_, c.quantity, AlinhaDireita(FormatFloat(QStringLiteral("00#.###"), Number(item, "QUANTIDADE")), 7));
        put(linha_, c.unitPrice, AlinhaDireita(FormatFloat(kMoney, Number(item, "VALOR_UNITARIO")), 10));
        put(linha_, c.total, AlinhaDireita(FormatFloat(kMoney, Number(item, "TOTAL_ITEM")), 10));
        put(linha_, c.icms, FormatFloat(rateMask, Number(item, "ALIQUOTA_ICMS")));
        if (ipi_) {
            put(linha_, 148, FormatFloat(rateMask, Number(item, "ALIQUOTA_IPI")));
            put(linha_, 154, JustificaDireita(FormatFloat(rateMask, Number(item, "VALOR_IPI")), 8));
        }
    }

    // The form's place for a block below the items: `line` for fewer than
    // ten items, one lower for 11 or 12, two lower for more. Ten items fall
    // between those places and have none.
    std::optional<int> placeBelowItems(int line) const
    {
        // For example, 9 items give line, 11 give line + 1, 14 give line + 2, and 10 give no
        // place, so startBelow uses the line after the body.
        if (itens_ < 10)
            return line;
        if (itens_ == 11 || itens_ == 12)
            return line + 1;
        if (itens_ > 12)
            return line + 2;
        return std::nullopt;
    }

    // A block below the items starts at its place on the form, or on `next`
    // (the line after what precedes it) when that is lower: a long body
    // pushes it down instead of being printed over.
    int startBelow(int place, int next) const { return std::max(placeBelowItems(place).value_or(next), next); }

    // The subtotal block, only with a promotional discount.
    void subtotal()
    {
        const double rate = Number(nota_, "DESCONTO_PROMOCIONAL");
        if (rate <= 0)
            return;
        // For example, with 5 items linha_ is 33 and the block starts at 35; with 10 items there
        // is no place and it starts at 38; with 13 items the place is 37 but the body ends at 40,
        // so it starts at 41.
        linha_ = startBelow(35, linha_);
        const double totalProdutos = Number(*f_.Q_Item_Nota, "TOTAL_PRODUTOS");
        auto value = [](double v) { return AlinhaDireita(FormatFloat(kMoney, v), 10); };
        put(linha_, 121, QStringLiteral("SUBTOTAL.........: "));
        put(linha_, 147, value(totalProdutos));
        ++linha_;
        put(linha_, 121, QStringLiteral("DESCONTO (") + FormatFloat(QStringLiteral("##0.00"), rate) + QStringLiteral("%) :"));
        // The discount is shown as an amount. A rate of 5 on products totalling 1000 prints 50,
        // while the total line shows the invoice's own valor_total.
        put(linha_, 147, value(totalProdutos * rate / 100));
        ++linha_;
        put(linha_, 147, QStringLiteral("................. "));
        ++linha_;
        put(linha_, 121, QStringLiteral("VALOR TOTAL......: "));
        put(linha_, 147, value(Number(nota_, "valor_total")));
        ++linha_;
    }

    void observations()
    {
        // linha_ stands on the line after the last item, or after the
        // subtotal block when there is one.
        linha_ = startBelow(39, linha_);
        mirror::PrepareObservationQuery(f_);
        // Each (start, count) pair cuts a piece of the text; a non-empty piece takes its own line
        // at column 9 and moves linha_ on. Empty pieces take no line, so a 200-character body uses
        // two lines.
        auto print = [this](const QString& text, std::initializer_list<std::pair<int, int>> pieces) {
            for (const auto& [start, count] : pieces) {
                const QString piece = Copy(text, start, count);
                if (piece.isEmpty())
                    continue;
                put(linha_, 9, piece);
                ++linha_;
            }
        };
        const TField& body = nota_.FieldByName(QStringLiteral("OBSERVACOES_CORPO"));
        if (!body.IsNull())
            print(TextoEmUmaLinha(body.AsString()), {{1, 150}, {151, 150}, {301, 150}});
        TQuery& obs = *f_.Q_Observacao;
        // Each observation row is cut into up to three pieces of 139, 159 and 152 characters,
        // continuing from the current linha_.
        for (obs.First(); !obs.Eof(); obs.Next())
            print(TextoEmUmaLinha(Text(obs, "observacao")), {{1, 139}, {140, 159}, {299, 152}});
    }

    void totals()
    {
        const QString zero = QStringLiteral("0,00");
        // With a substitution base, and outside SOAP, the own ICMS base and value print as 0,00;
        // in every other case the base prints, and the value prints only when destaca_icms is 1.
        if (Number(nota_, "BASE_ICMS_SUBSTITUICAO") > 0 && ramo_ != QLatin1String("SOAP")) {
            put(45, 26, zero);
            put(45, 60, zero);
        } else {
            put(45, 26, money("BASE_ICMS"));
            put(45, 60, Number(nota_, "destaca_icms") == 1 ? money("IMPOSTO_ICMS") : zero);
        }
        // The substitution tax and the IPI total share column 116 with IPI and 120 without it.
        const int taxColumn = ipi_ ? 116 : 120;
        put(45, 85, money("BASE_ICMS_SUBSTITUICAO"));
        put(45, taxColumn, money("IMPOSTO_ICMS_SUBSTITUICAO"));
        put(45, 148, money("total_produtos"));
        // The freight shows in the totals only for categoria_serosa 1; the column next to it is
        // always 0,00.
        put(47, 26, Number(nota_, "categoria_serosa") == 1 ? FormatFloat(kMoney, frete_) : zero);
        put(47, 60, zero);
        put(47, 85, money("despesas_acessorias"));
        put(47, taxColumn, money("VALOR_TOTAL_IPI"));
        put(47, 148, money("valor_total"));
    }

    void carrier()
    {
        mirror::PrintCarrier(f_, {.razao = {50, 9}, .tipoFrete = {50, 94}, .placa = {50, 103}, .cgc = {50, 138},
                                  .endereco = {52, 9}, .cidade = {52, 79}, .uf = {52, 124}, .inscricao = {52, 138}});
        const QString weightMask = QStringLiteral("###0.000");
        put(54, 20, Text(nota_, "quantidade_volumes"));
        const QString especie = Text(nota_, "especie_volumes");
        // A blank or space-only species prints as DIVERSOS.
        put(54, 34, SemBrancos(especie).isEmpty() ? QStringLiteral("DIVERSOS") : especie);
        put(54, 130, FormatFloat(weightMask, Number(nota_, "peso_bruto")));
        const double pesoItens = Number(*f_.Q_PesoNota, "peso_liquido");
        // The net weight comes from the reopened Q_PesoNota when that is above zero; otherwise it
        // comes from the invoice row.
        put(54, 148, FormatFloat(weightMask, pesoItens > 0 ? pesoItens : Number(nota_, "peso_liquido")));
    }

    void taxBlock()
    {
        const double percentualBase = Number(*f_.Q_Parametros, "PERCENTUAL_BASE");
        // A positive base percentage prints the freight service, and only when imprime_frete_nota
        // is 1. A negative one, or one without the flag, prints nothing here. Only zero gives the
        // ICMS summary.
        if (percentualBase != 0) {
            if (percentualBase > 0 && Number(*f_.Q_Parametros, "imprime_frete_nota") == 1)
                freightService(percentualBase);
            return;
        }
        icmsSummary();
    }

    // The freight as a transport service (ICMS agreement 25/90): its value
    // and, between states, the base and the ICMS withheld.
    void freightService(double percentualBase)
    {
        put(57, 10, QStringLiteral("SERVICO DE TRANSPORTE(CONV.ICMS No 25/90 CLAUSULA 2a)"));
        put(58, 10, QStringLiteral("VALOR DA PRESTACAO R$        ") + Amount(frete_));
        // linha_ starts at 58, so between states the base goes on 59, the ICMS on 60 and the
        // responsibility line on 61; within one state the responsibility line is 59.
        linha_ = 58;
        const TQuery& estados = *f_.Q_PesquisaEmpresa;
        if (Text(estados, "uf_empresa") != Text(estados, "uf_nota")) {
            // For example, a base percentage of 80 on a freight of 500 gives a base of 400, and an
            // ICMS rate of 12 gives 48 withheld.
            const double base = percentualBase * frete_ / 100;
            put(++linha_, 10, QStringLiteral("BASE DE CALCULO    R$        ") + Amount(base));
            put(++linha_, 10,
                QStringLiteral("ICMS A SER RETIDO  R$        ") + Amount(Number(*f_.Q_Frete, "ALIQUOTA_ICMS") * base / 100));
        }
        ++linha_;
        // Freight type F prints a single blank; any other type prints the responsibility line,
        // which needs legalName.
        if (mirror::Field(f_.Q_Notas, QStringLiteral("tipo_frete")).AsString() != QLatin1String("F"))
            put(linha_, 10, QStringLiteral("RESPONSAVEL PELO ICMS - ") + legalName());
        else
            put(linha_, 10, QStringLiteral(" "));
    }

    static QString legalName()
    {
        // The exception leaves invoice() from inside freightService, after every block above this
        // line is already placed.
        const QString name = Setting(kLegalNameSetting);
        // A responsibility line without the name would be a wrong fiscal
        // text; better to stop and say what is missing.
        if (name.trimmed().isEmpty())
            throw Exception(QStringLiteral("A razão social do layout solmera não está configurada "
                                           "(VORNA_SOLMERA_LEGAL_NAME ou a chave %1 do arquivo de configuração)")
                                .arg(kLegalNameSetting));
        return name;
    }

    void icmsSummary()
    {
        put(57, 10, QStringLiteral("Nat. Op. Base Calculo dos PRODUTOS   Valor do ICMS PRODUTOS  Aliquota"));
        linha_ = 57;
        const bool imprimeFrete = Number(*f_.Q_Parametros, "imprime_frete_nota") == 1;
        const bool serosa = Number(nota_, "categoria_serosa") == 1;
        // Whether the summary's figures include the freight and so have it
        // taken out (and shown on a line of its own).
        const bool asTheyAre = !imprimeFrete && !serosa;
        const bool freightOut = !asTheyAre && !(Number(nota_, "CALCULA_ICMS_SOBRE_FRETE") == 0 && serosa);
        TQuery& resumo = *f_.Q_Resumo;
        // Q_Resumo is reopened on this invoice's sequence before it is walked from First.
        resumo.Close();
        resumo.ParamByName(QStringLiteral("Sequencial_nota_saida")).setAsFloat(Number(nota_, "sequencial_nota_saida"));
        resumo.Open();
        const QString rateMask = QStringLiteral("##0.00");
        for (resumo.First(); !resumo.Eof(); resumo.Next()) {
            double base = Number(resumo, "BASE_CALCULO");
            double imposto = Number(resumo, "IMPOSTO_DEBITADO");
            if (freightOut) {
                // The whole freight comes off every summary row; for example, a base of 1500 and a
                // tax of 180 with a freight of 500 and 60 of ICMS become 1000 and 120.
                base -= frete_;
                imposto -= icmsFrete_;
            }
            ++linha_;
            put(linha_, 10, JustificaDireita(Text(resumo, "CODIGO_NATUREZA_OPERACAO"), 7));
            put(linha_, 19, Amount(base));
            put(linha_, 32, JustificaEsquerda(Text(resumo, "OBSERVACAO"), 22));
            put(linha_, 57, Amount(imposto));
            put(linha_, 74, FormatFloat(rateMask, Number(resumo, "Aliquota")));
        }
        if (asTheyAre)
            return;
        const QString freightMask = QStringLiteral("##,##0.00");
        ++linha_;
        put(linha_, 10, QStringLiteral("Base Cálculo FRETE:"));
        put(linha_, 30, JustificaDireita(FormatFloat(freightMask, frete_), 9));
        put(linha_, 42, QStringLiteral("Valor ICMS Frete:"));
        put(linha_, 58, JustificaDireita(FormatFloat(freightMask, icmsFrete_), 9));
        put(linha_, 67, QStringLiteral(" Aliq:"));
        put(linha_, 74, FormatFloat(rateMask, Number(*f_.Q_Frete, "ALIQUOTA_ICMS")));
    }

    void closingLines()
    {
        linha_ = 61;
        if (Text(nota_, "ORIGEM") == QLatin1String("A")) {
            put(62, 10, QStringLiteral("FAVOR DEVOLVER O CANHOTO CARIMBADO E ASSINADO POR EXTENSO E DATADO."));
            put(63, 10, QStringLiteral("Pedido ") + Text(nota_, "DADOS_PEDIDO"));
            put(64, 10, QStringLiteral("Romaneio ") + Text(nota_, "SEQUENCIAL_ROMANEIO"));
            put(65, 30, QStringLiteral("Vencimento ") + Text(nota_, "DATAS_VENCIMENTO"));
            put(66, 10, QStringLiteral("Representante ") + Text(nota_, "REPRESENTANTE_FANTASIA"));
            linha_ = 66;
        }
        if (ramo_ != QLatin1String("SOAP"))
            return;
        put(++linha_, 10, QStringLiteral("O DESTINATARIO DEVERA, COM RELACAO AS OPERACOES C/ MERCADORIAS RECEBIDAS"));
        put(++linha_, 10, QStringLiteral("COM IMPOSTO RETIDO, ESCRITURAR O DOCUMENTO FISCAL NOS TERMOS DO ARTIGO 278"));
        put(++linha_, 10, QStringLiteral("DO RICMS."));
    }

    // f_, p_ and nota_ refer to the host form's printer and invoice query and are not owned here.
    TF_Espelho_Nota_Saida& f_;
    TRDprint& p_;
    TQuery& nota_;
    // rebuildItems_ is true until readBillingMethod runs; ipi_, linha_, itens_, frete_, icmsFrete_
    // and ramo_ are set again on every invoice.
    bool rebuildItems_ = true;
    bool ipi_ = false;
    int linha_ = 0;
    int itens_ = 0;
    double frete_ = 0;
    double icmsFrete_ = 0;
    QString ramo_;
};

} // namespace

void ImprimeEspelhoSolmera(TF_Espelho_Nota_Saida** form)
{
    TF_Espelho_Nota_Saida& f = mirror::FormOf(form);
    // One layout object serves the whole job. The billing method is read once before the dialog,
    // and invoice() is called for each invoice, reusing the same object.
    SolmeraLayout layout(f);
    mirror::RunJob(f, {.beforeDialog = [&layout] { layout.readBillingMethod(); },
                       .pageSettings = {},
                       .invoice = [&layout] { layout.invoice(); },
                       .name = QStringLiteral("solmera")});
}

} // namespace vorna
