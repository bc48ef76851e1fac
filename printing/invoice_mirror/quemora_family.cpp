// The sections of the quemora family of layouts, and the header pieces the
// other layouts share with it.

#include "printing/invoice_mirror/quemora_family.h"

#include "data/text_helpers.h"
#include "library/public/espelho_nota_saida.h"
#include "platform/db/query.h"
#include "platform/textprint/rdprint.h"
#include "platform/report/format_float.h"
#include "printing/invoice_mirror/mirror_flow.h"
#include "printing/invoice_mirror/text_functions.h"

#include <algorithm>

namespace vorna::mirror {

// The number is zero-padded to six digits: invoice 4521 prints as 004521.
void PrintInvoiceNumber(TF_Espelho_Nota_Saida& f, Position at)
{
    const int numero = Field(f.Q_Imprime_Nota, QStringLiteral("NOTA_SAIDA")).AsInteger();
    f.RDprint->PutStyledText(at.line, at.col, FormatFloat(QStringLiteral("000000"), numero), TextStyle::Expanded);
}

void PrintIssuer(TF_Espelho_Nota_Saida& f, int firstLine)
{
    TRDprint& p = *f.RDprint;
    const TQuery& nota = *f.Q_Imprime_Nota;
    p.PutStyledText(firstLine, 5, Text(nota, "EMPRESA"), TextStyle::Expanded);
    p.PutText(firstLine + 1, 5, Text(nota, "EMDERECO"));
    // The number shares the address line, so the issuer block's second line carries both.
    PrintInvoiceNumber(f, {firstLine + 1, 148});
    p.PutText(firstLine + 2, 5, Text(nota, "CIDADE"));
    p.PutText(firstLine + 3, 5, Text(nota, "CNPJ"));
    p.PutText(firstLine + 4, 5, Text(nota, "INSCRICAO_ESTADUAL"));
}

void PrintCustomer(TF_Espelho_Nota_Saida& f, const CustomerGrid& g)
{
    TRDprint& p = *f.RDprint;
    const TQuery& nota = *f.Q_Imprime_Nota;
    // Most customer fields go to their grid position as plain text; only the operation description
    // and the registration number are formatted first.
    auto put = [&p, &nota](Position at, const char* column) { p.PutText(at.line, at.col, Text(nota, column)); };
    // Cut to 40 characters and set at 17 cpi, so a long description keeps to its box.
    p.PutStyledText(g.natureza.line, g.natureza.col, Copy(Text(nota, "DESCRICAO_NATUREZA_OPERACAO"), 1, 40),
                    TextStyle::Cpi17);
    put(g.naturezaCodigo, "CODIGO_NATUREZA_OPERACAO");
    put(g.nome, "NOME_CLIENTE");
    // Formatted by person type, so a company gets the 14-digit mask and anyone else the 11-digit
    // one.
    p.PutText(g.registro.line, g.registro.col,
              RegistrationNumber(Text(nota, "CGC_CLIENTE"), Text(nota, "tipo_pessoa")));
    put(g.emissao, "DATA_EMISSAO");
    put(g.endereco, "ENDERECO_CLIENTE");
    put(g.bairro, "BAIRRO_CLIENTE");
    put(g.cep, "CEP_CLIENTE");
    put(g.saida, "DATA_SAIDA");
    put(g.cidade, "CIDADE_CLIENTE");
    put(g.fone, "FONE_CLIENTE");
    put(g.uf, "UF_CLIENTE");
    put(g.inscricao, "INSCRICAO_ESTADUAL_CLIENTE");
}

void PrintCarrier(TF_Espelho_Nota_Saida& f, const CarrierGrid& g)
{
    TRDprint& p = *f.RDprint;
    const TQuery& nota = *f.Q_Imprime_Nota;
    // The carrier lines print in plain text except the plate, which is set at 12 cpi.
    auto put = [&p, &nota](Position at, const char* column) { p.PutText(at.line, at.col, Text(nota, column)); };
    put(g.razao, "razao_social_transportadora");
    put(g.tipoFrete, "tipo_frete");
    p.PutStyledText(g.placa.line, g.placa.col, Text(nota, "PLACA_VEICULO"), TextStyle::Cpi12);
    put(g.cgc, "cgc_transportadora");
    put(g.endereco, "endereco_transportadora");
    put(g.cidade, "cidade_transportadora");
    put(g.uf, "uf_transportadora");
    put(g.inscricao, "inscricao_estadual_transp");
}

namespace {

// Lays out one invoice, the header query's current row, on a page described by a
// QuemoraFamilyPage. It holds references to the form, the page, the form's printer and its header
// query, plus the running line and body-line count that the body sections pass along.
class QuemoraFamilyLayout {
public:
    QuemoraFamilyLayout(TF_Espelho_Nota_Saida& form, const QuemoraFamilyPage& page)
        : f_(form), g_(page), p_(*form.RDprint), nota_(*form.Q_Imprime_Nota) {}

    void invoice()
    {
        if (g_.issuer)
            PrintIssuer(f_, 4);
        else
            PrintInvoiceNumber(f_, g_.numero);
        PrintCustomer(f_, g_.customer);
        // The count of texts already on the page, so the overflow check looks only at what the
        // body adds after this point.
        const qsizetype bodyStart = p_.document().pages.constLast().texts.size();
        items();
        discounts();
        PrepareObservationQuery(f_);
        // Observations continue from the line the discounts left, with the fiscal-observation rows
        // at column 9.
        PrintBodyObservations(f_, g_.bodyObservationColumn, 9, linha_, conta_);
        if (g_.quemoraBody) {
            // A blank line before the freight sentence only while the body has used fewer than 19
            // lines, e.g. 12 items and 3 observation pieces give 15 and get the gap.
            if (conta_ < 19)
                ++linha_;
            freightSentence();
        }
        // Checked after the freight sentence, so that sentence counts, and before the totals,
        // whose texts would otherwise count as body.
        warnIfBodyOverflows(bodyStart);
        OpenParametersAndFreight(f_);
        totals();
        PrintCarrier(f_, g_.carrier);
        volumes();
        // Order data, the ICMS summary and the price list appear only for invoices whose ORIGEM is
        // A; the latter two also need a customer state.
        const bool fromOrders = Text(nota_, "ORIGEM") == QLatin1String("A");
        if (!Text(nota_, "UF_CLIENTE").isEmpty() && fromOrders) {
            if (Number(*f_.Q_Parametros, "PERCENTUAL_BASE") == 0)
                icmsSummary();
            fiscalPriceList();
        }
        if (fromOrders)
            orderData();
    }

private:
    void put(int line, int col, const QString& s) { p_.PutText(line, col, s); }
    void put(Position at, const QString& s) { p_.PutText(at.line, at.col, s); }

    // Each item row takes at least one line and adds one to the body count. The loop leaves the
    // item query on its last row, which discounts and the freight query rely on.
    void items()
    {
        PrepareItemQuery(f_);
        TQuery& item = *f_.Q_Item_Nota;
        linha_ = g_.firstItemLine;
        conta_ = 0;
        for (; !item.Eof(); item.Next()) {
            // Only quemora's body treats a row without product code as a note; the other layouts
            // print it as a product.
            if (g_.quemoraBody && item.FieldByName(QStringLiteral("codigo_produto")).IsNull())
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
        // A note row with no text prints nothing, but items() still advances a line for it.
        if (note.IsNull())
            return;
        ImprimeLinhas(note.AsString(), 9, linha_, conta_, p_);
        const double suframa = Number(item, "DESCONTO_SUFRAMA");
        if (suframa != 0)
            put(linha_, 140, JustificaDireita(FormatFloat(kMoney, suframa), 10));
    }

    void productLine(const TQuery& item)
    {
        const auto& c = g_.items;
        const QString quantityMask = QStringLiteral("00#.###");
        const QString weightMask = QStringLiteral("#####.00");
        // The product code is formatted with no decimals and right-aligned in seven columns.
        put(linha_, c.code, AlinhaDireita(FormatFloat(QStringLiteral("#######"), Number(item, "CODIGO_PRODUTO")), 7));
        put(linha_, c.description, Copy(Text(item, "DESCRICAO"), 1, 40));
        const double quantidade = Number(item, "QUANTIDADE");
        // A zero quantity leaves its column blank rather than printing zero.
        if (quantidade != 0)
            put(linha_, c.quantity, AlinhaDireita(FormatFloat(quantityMask, quantidade), 7));
        put(linha_, c.classification, Copy(Text(item, "CODIGO_CLASSIFICACAO"), 1, 5));
        put(linha_, c.situation, Text(item, "CODIGO_SITUACAO_TRIBUTARIA"));
        put(linha_, c.unit, Copy(Text(item, "CODIGO_UNIDADE_MEDIDA"), 1, 3));
        // Billed by unit: the quantity; billed by weight (no billing unit):
        // the net weight. Forms without that distinction show the weight.
        const bool byUnit =
            g_.quemoraBody && Text(item, "CODIGO_UNIDADE_MEDIDA_FATURAM") != QLatin1String("NULL");
        const QString billed = byUnit ? FormatFloat(quantityMask, quantidade)
                                      : FormatFloat(weightMask, Number(item, "PESO_LIQUIDO"));
        put(linha_, c.billed, AlinhaDireita(billed, 7));
        put(linha_, c.unitPrice, AlinhaDireita(FormatFloat(kMoney, Number(item, "VALOR_UNITARIO")), 10));
        put(linha_, c.total, AlinhaDireita(FormatFloat(kMoney, Number(item, "TOTAL_ITEM")), 10));
        put(linha_, c.rate, FormatFloat(QStringLiteral("#0.0"), Number(item, "ALIQUOTA_ICMS")));
    }

    // Each positive rate adds a line below the items, which leaves a blank line before the first
    // discount. With TOTAL_PRODUTOS 1000 and a 5% rate, the amount shown is 50 (1000 × 5 / 100).
    // Zero or negative rates print nothing.
    void discounts()
    {
        // TOTAL_PRODUTOS is the same on every item row; the item query stands
        // on its last one.
        const double totalProdutos = Number(*f_.Q_Item_Nota, "TOTAL_PRODUTOS");
        for (const char* column : {"DESCONTO_PROMOCIONAL", "DESCONTO_CONCEDIDO"}) {
            const double rate = Number(nota_, column);
            if (rate <= 0)
                continue;
            ++linha_;
            ++conta_;
            put(linha_, 9, QStringLiteral("DESCONTO (") + FormatFloat(QStringLiteral("##0.00"), rate) + QStringLiteral("%) :"));
            put(linha_, 135, AlinhaDireita(FormatFloat(kMoney, totalProdutos * rate / 100), 10));
        }
        // The observations therefore start one line below the last item or discount.
        ++linha_;
    }

    // Printed on the current line without moving it, but it still counts as a body line. Zero or
    // negative freight prints nothing.
    void freightSentence()
    {
        const double frete = Number(nota_, "FRETE");
        if (frete <= 0)
            return;
        ++conta_;
        put(linha_, 9,
            QStringLiteral("VENDA SOB. CLAUSULA CIF. FRETE INCLUSO NO VALOR DA MERCADORIA......FRETE R$ ") +
                FormatFloat(QStringLiteral("#,###,##0.00"), frete));
    }

    // The body ends where the totals begin, and the form has no second page
    // for it: a longer body still prints line after line, over the totals,
    // and the user is told which invoice it is. `bodyStart` is the number of
    // texts the page held before the first item.
    void warnIfBodyOverflows(qsizetype bodyStart)
    {
        // The lowest line among the texts placed since `bodyStart` stays 0 if the body printed
        // nothing. The room checked runs from the first item line to the line above the first
        // totals line.
        const QList<TPlacedText>& texts = p_.document().pages.constLast().texts;
        int lastLine = 0;
        for (qsizetype i = bodyStart; i < texts.size(); ++i)
            lastLine = std::max(lastLine, texts[i].line);
        mirror::WarnIfBodyOverflows(f_, g_.firstItemLine, g_.totalsLines[0] - 1, lastLine);
    }

    // Two fixed rows of five columns. The second row's second column is always printed as 0,00,
    // and its first column takes the freight as FreightText decides.
    void totals()
    {
        auto money = [this](const char* column) { return FormatFloat(kMoney, Number(nota_, column)); };
        const int l1 = g_.totalsLines[0];
        const int l2 = g_.totalsLines[1];
        const int* c = g_.totalsColumns;
        put(l1, c[0], money("BASE_ICMS"));
        put(l1, c[1], money("IMPOSTO_ICMS"));
        put(l1, c[2], money("BASE_ICMS_SUBSTITUICAO"));
        put(l1, c[3], money("IMPOSTO_ICMS_SUBSTITUICAO"));
        put(l1, c[4], money("total_produtos"));
        put(l2, c[0], FreightText(f_, kMoney));
        put(l2, c[1], QStringLiteral("0,00"));
        put(l2, c[2], money("despesas_acessorias"));
        put(l2, c[3], money("VALOR_TOTAL_IPI"));
        put(l2, c[4], money("valor_total"));
    }

    void volumes()
    {
        // A zero volume count leaves the quantity blank; the other volume fields always print.
        if (Number(nota_, "quantidade_volumes") != 0)
            put(g_.volumes[0], Text(nota_, "quantidade_volumes"));
        put(g_.volumes[1], Text(nota_, "especie_volumes"));
        put(g_.volumes[2], Text(nota_, "marca"));
        put(g_.volumes[3], FormatFloat(QStringLiteral("###.00"), Number(nota_, "peso_bruto")));
        put(g_.volumes[4], FormatFloat(QStringLiteral("###.00"), Number(nota_, "peso_liquido")));
    }

    // Prints a column title, then one line per row of Q_Resumo for this invoice, reopened with the
    // invoice's sequence number. `linha_` restarts at the title's line. The number of rows printed
    // is not limited here.
    void icmsSummary()
    {
        const QString amount = QStringLiteral("#,###,##0.00");
        put(g_.summaryTitle, QStringLiteral("Nat. Op. Base Calculo ICMS                     Valor do ICMS  Aliquota"));
        linha_ = g_.summaryTitle.line;
        TQuery& resumo = *f_.Q_Resumo;
        resumo.Close();
        resumo.ParamByName(QStringLiteral("Sequencial_nota_saida")).setAsFloat(Number(nota_, "sequencial_nota_saida"));
        resumo.Open();
        for (resumo.First(); !resumo.Eof(); resumo.Next()) {
            ++linha_;
            put(linha_, 86, JustificaDireita(Text(resumo, "CODIGO_NATUREZA_OPERACAO"), 7));
            put(linha_, 95, JustificaDireita(FormatFloat(amount, Number(resumo, "BASE_CALCULO")), 12));
            put(linha_, 108, JustificaEsquerda(Text(resumo, "OBSERVACAO"), 22));
            put(linha_, 133, JustificaDireita(FormatFloat(amount, Number(resumo, "IMPOSTO_DEBITADO")), 12));
            put(linha_, 150, FormatFloat(QStringLiteral("##0.00"), Number(resumo, "Aliquota")));
        }
    }

    // Products sold below the fiscal price list, with the list's price: up
    // to three columns of four under "Pauta Fiscal:"; further ones are left
    // out.
    void fiscalPriceList()
    {
        // The price table to compare against is read once per invoice from the configuration.
        TQuery config;
        config.setDatabaseName(QStringLiteral("Data_Base"));
        config.SQL().Add(QStringLiteral("SELECT /*PRG#7780*/ C.tabela_pauta  "));
        config.SQL().Add(QStringLiteral("  FROM vorna.config_vorna C"));
        config.Open();
        const double tabela = Number(config, "tabela_pauta");
        config.Close();

        TQuery preco;
        preco.setDatabaseName(QStringLiteral("Data_Base"));
        preco.SQL().Add(QStringLiteral(" SELECT /*PRG#4492*/ I.preco "));
        preco.SQL().Add(QStringLiteral("   FROM vorna_ven.item_preco I "));
        preco.SQL().Add(QStringLiteral("  WHERE I.sequencial_produto      = :sequencial_produto "));
        preco.SQL().Add(QStringLiteral("    AND I.sequencial_tabela_preco = :sequencial_tabela_preco "));
        preco.SQL().Add(QStringLiteral("    AND I.preco                   > 0 "));

        const int headerLine = g_.priceListHeaderLine;
        const int lastLine = headerLine + 4;
        linha_ = headerLine;
        int codeCol = 10;
        int priceCol = 19;
        int entries = 0;
        bool titled = false;
        TQuery& item = *f_.Q_Item_Nota;
        // The item query is rewound here, so every item is checked against the table's price for
        // its product.
        for (item.First(); !item.Eof(); item.Next()) {
            preco.Close();
            preco.ParamByName(QStringLiteral("sequencial_produto")).setAsFloat(Number(item, "Sequencial_Produto"));
            preco.ParamByName(QStringLiteral("sequencial_tabela_preco")).setAsFloat(tabela);
            preco.Open();
            // A product qualifies only when the table has a positive price above the item's unit
            // price.
            if (preco.Eof() || Number(preco, "PRECO") <= Number(item, "VALOR_UNITARIO"))
                continue;
            // Every qualifying product is counted, including those past the twelfth, which are
            // counted but not printed.
            ++entries;
            if (linha_ >= lastLine || entries > 12)
                continue;
            // Trace with header line H: entries 1–4 go on H+1 to H+4 at columns 10/19. Reaching
            // H+4 resets to H and shifts 24 columns, so entries 5–8 use 34/43 and entries 9–12 use
            // 58/67. Each new column prints its own column titles on H.
            ++linha_;
            if (linha_ == headerLine + 1) {
                // The "Pauta Fiscal:" title is printed once, on the line above the column titles.
                if (!titled) {
                    put(headerLine - 1, 10, QStringLiteral("Pauta Fiscal:"));
                    titled = true;
                }
                put(headerLine, codeCol, QStringLiteral("Produto   Valor Pauta"));
            }
            put(linha_, codeCol, JustificaDireita(Text(item, "CODIGO_PRODUTO"), 7));
            put(linha_, priceCol, JustificaDireita(FormatFloat(QStringLiteral("#,###,##0.00"), Number(preco, "PRECO")), 12));
            if (linha_ == lastLine) {
                linha_ = headerLine;
                codeCol += 24;
                priceCol += 24;
            }
        }
    }

    // The four labelled order fields always print at their fixed positions, even when empty.
    void orderData()
    {
        put(g_.pedido, QStringLiteral("Pedido ") + Text(nota_, "DADOS_PEDIDO"));
        put(g_.romaneio, QStringLiteral("Romaneio ") + Text(nota_, "SEQUENCIAL_ROMANEIO"));
        put(g_.vencimento, QStringLiteral("Vencimento ") + Text(nota_, "DATAS_VENCIMENTO"));
        put(g_.representante, QStringLiteral("Representante ") + Text(nota_, "REPRESENTANTE_FANTASIA"));

        TQuery motorista;
        motorista.setDatabaseName(QStringLiteral("Data_Base"));
        motorista.SQL().Add(QStringLiteral(" SELECT /*PRG#7780*/ R.SEQUENCIAL_ROMANEIO, "));
        motorista.SQL().Add(QStringLiteral("        R.CODIGO_MOTORISTA, F.NOME NOME_MOTORISTA "));
        motorista.SQL().Add(QStringLiteral("   FROM VORNA_VEN.ROMANEIO R, "));
        motorista.SQL().Add(QStringLiteral("        VORNA_RH.FUNCIONARIO F"));
        motorista.SQL().Add(QStringLiteral("  WHERE R.CODIGO_MOTORISTA     = F.CODIGO_FUNCIONARIO "));
        motorista.SQL().Add(QStringLiteral("    AND R.SEQUENCIAL_ROMANEIO  = :SEQUENCIAL_ROMANEIO "));
        // The driver is looked up through the invoice's romaneio. With no matching row, nothing is
        // printed at the driver's position.
        motorista.ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).setAsFloat(Number(nota_, "SEQUENCIAL_ROMANEIO"));
        motorista.Open();
        if (!motorista.Eof())
            put(g_.motorista, Copy(QStringLiteral("Motorista: ") + Text(motorista, "NOME_MOTORISTA"), 1, 80));
    }

    TF_Espelho_Nota_Saida& f_;
    const QuemoraFamilyPage& g_;
    TRDprint& p_;
    TQuery& nota_;
    // The current print line, moved by every body section and reset by the summary and price-list
    // sections.
    int linha_ = 0;
    // The body's line count, shared with ImprimeLinhas and PrintBodyObservations; it decides the
    // blank line before the freight sentence.
    int conta_ = 0;
};

} // namespace

void PrintQuemoraFamilyInvoice(TF_Espelho_Nota_Saida& form, const QuemoraFamilyPage& page)
{
    // A fresh layout per call, so the line and count start at zero for each invoice.
    QuemoraFamilyLayout(form, page).invoice();
}

} // namespace vorna::mirror
