// The darnwick layout: a tall form (96 lines by 175 columns, eight lines per
// inch, 20 cpi) that spreads a long invoice over several pages of at most 20
// body rows. A full page ends with the total carried forward and a footer
// whose value fields are masked; the next page repeats the customer block
// and opens with the total brought forward. Totals, carrier and volumes
// print once, on the invoice's last page.

#include "data/data_services.h"
#include "data/text_helpers.h"
#include "library/public/espelho_nota_saida.h"
#include "platform/db/query.h"
#include "platform/textprint/rdprint.h"
#include "platform/report/format_float.h"
#include "printing/invoice_mirror/mirror_flow.h"
#include "printing/invoice_mirror/mirror_layouts.h"
#include "printing/invoice_mirror/quemora_family.h"
#include "printing/invoice_mirror/text_functions.h"

#include <QDateTime>

namespace vorna {

namespace {

using mirror::Copy;
using mirror::kMoney;
using mirror::Number;
using mirror::Text;

// Body rows per page before a break. The carried-forward and brought-forward lines are not counted
// among them.
constexpr int kRowsPerPage = 20;
// Where the invoice's body starts on every page (the line before the first
// row).
constexpr int kBodyLine = 31;

// Prints one invoice per invoice() call onto the form's printer. linha_ is the current form line,
// shared by items(), noteRow() and productLine(). pageTotal_ is set by items() and read by
// invoice(), pageText() and taxClassifications(). One object serves every invoice of the job, so
// items() resets both fields and invoice() recomputes suframa_ each time.
class DarnwickLayout {
public:
    // Keeps references to the form, its printer and its header query, so the form must outlive the
    // object.
    explicit DarnwickLayout(TF_Espelho_Nota_Saida& form)
        : f_(form), p_(*form.RDprint), nota_(*form.Q_Imprime_Nota) {}

    // The order of steps matters. suframa_ must be set before items() prints products. items()
    // sets pageTotal_, which the page number and the classifications need.
    // OpenParametersAndFreight reads the item query that items() opens, and totals() then asks for
    // the freight text built from those queries.
    void invoice()
    {
        mirror::PrintIssuer(f_, 4);
        customerBlock();
        suframa_ = suframaValid();
        items();
        mirror::OpenParametersAndFreight(f_);
        totals();
        carrier();
        // A one-page invoice gets no page number.
        if (pageTotal_ > 1)
            put(89, 153, pageText(pageTotal_));
        taxClassifications();
    }

private:
    void put(int line, int col, const QString& s) { p_.PutText(line, col, s); }
    void put(int line, int col, const QString& s, int style) { p_.PutStyledText(line, col, s, style); }
    // Formats with kMoney, then right-aligns to the given width.
    static QString money(double value, int width) { return AlinhaDireita(FormatFloat(kMoney, value), width); }
    // Current and total page, each padded to two digits: page 2 of 3 prints "02 / 03".
    QString pageText(int page) const
    {
        const QString mask = QStringLiteral("00");
        return FormatFloat(mask, page) + QStringLiteral(" / ") + FormatFloat(mask, pageTotal_);
    }
    // The form number padded to six digits: 42 prints "000042".
    QString formNumber() const { return FormatFloat(QStringLiteral("000000"), f_.NumeroFormulario); }
    bool foreignCustomer() const { return Text(nota_, "tipo_pessoa") == QLatin1String("E"); }

    // Operation and customer, on the first page and again on every later one.
    void customerBlock()
    {
        put(11, 2, Copy(Text(nota_, "DESCRICAO_NATUREZA_OPERACAO"), 1, 40));
        // The operation code passed through SemBrancos is printed with a dot after its first
        // character: "5102" becomes "5.102".
        const QString cfop = SemBrancos(Text(nota_, "CODIGO_NATUREZA_OPERACAO"));
        put(11, 62, Copy(cfop, 1, 1) + QLatin1Char('.') + Copy(cfop, 2, 15));
        put(15, 2, Text(nota_, "NOME_CLIENTE"));
        // Foreign customers get a zero-filled placeholder in the registration field. Others get
        // the number formatted by RegistrationNumber.
        put(15, 110, foreignCustomer()
                         ? QStringLiteral("00.000.000/0000-00")
                         : mirror::RegistrationNumber(Text(nota_, "CGC_CLIENTE"), Text(nota_, "tipo_pessoa")));
        put(15, 151, Text(nota_, "DATA_EMISSAO"));
        put(17, 2, Text(nota_, "ENDERECO_CLIENTE"));
        put(17, 90, Text(nota_, "BAIRRO_CLIENTE"));
        put(17, 130, Text(nota_, "CEP_CLIENTE"));
        put(17, 151, Text(nota_, "DATA_SAIDA"));
        put(20, 2, Text(nota_, "CIDADE_CLIENTE"));
        put(20, 75, Text(nota_, "FONE_CLIENTE"));
        put(20, 103, Text(nota_, "UF_CLIENTE"));
        put(20, 115, foreignCustomer() ? QStringLiteral("ISENTO") : Text(nota_, "INSCRICAO_ESTADUAL_CLIENTE"));
        // The server's clock is read again each time the block prints, once per page.
        put(20, 152, DataHoraServidor().toString(QStringLiteral("HH:mm:ss")));
    }

    // A SUFRAMA registration still valid on the issue date: the products go
    // without ICMS rate.
    bool suframaValid() const
    {
        // Either field being null means no exemption. The registration still counts on its
        // validity date itself, since the comparison is <=.
        if (nota_.FieldByName(QStringLiteral("SUFRAMA")).IsNull())
            return false;
        const TField& validade = nota_.FieldByName(QStringLiteral("DATA_VALIDADE_SUFRAMA"));
        if (validade.IsNull())
            return false;
        return nota_.FieldByName(QStringLiteral("DATA_EMISSAO")).AsDateTime() <= validade.AsDateTime();
    }

    void items()
    {
        // Opens the items of the header's current invoice and moves to the first one.
        mirror::PrepareItemQuery(f_);
        TQuery& item = *f_.Q_Item_Nota;
        const int rows = item.RecordCount();
        item.First();
        // Pages needed, rounded up: 45 rows give (45 + 19) / 20 = 3 pages, 20 rows give 1, and no
        // rows give 0.
        pageTotal_ = (rows + kRowsPerPage - 1) / kRowsPerPage;
        int pagesToBreak = pageTotal_;
        int pageCounter = 0;
        int pageRows = 0;
        int printed = 0;
        double running = 0;
        bool carry = false;
        // Each row first advances the line, so the first row lands one line below kBodyLine.
        linha_ = kBodyLine;
        for (; !item.Eof(); item.Next()) {
            ++linha_;
            // Only the first row of a continuation page sees carry set. The brought-forward line
            // takes that row's line and pushes the row down one. With a running total of zero or
            // less the line is skipped, but carry is still cleared.
            if (carry && running > 0) {
                put(linha_, 8, QStringLiteral("DE TRANSPORTE") + QString(43, QLatin1Char('.')), TextStyle::Cpi12);
                put(linha_, 65, money(running, 10), TextStyle::Cpi12);
                carry = false;
                ++linha_;
            }
            // Counts item rows only, not the carry lines, so a full page holds 20 rows plus its
            // carry lines.
            ++pageRows;
            if (item.FieldByName(QStringLiteral("codigo_produto")).IsNull())
                noteRow(item);
            else
                productLine(item);
            // The running total takes every row's TOTAL_ITEM, including note rows that noteRow
            // leaves unprinted.
            running += Number(item, "TOTAL_ITEM");
            ++printed;

            // A full page is carried forward only when rows remain; the page
            // of the last row takes the totals.
            if (pageRows == kRowsPerPage && printed < rows) {
                // With 40 rows the break comes after row 20 but not after row 40, because by then
                // printed equals rows.
                carry = true;
                // The carried-forward line goes one line below the page's last row. It uses a
                // nine-wide mask of its own, one column right of the brought-forward value.
                ++linha_;
                put(linha_, 8, QStringLiteral("A TRANSPORTAR") + QString(43, QLatin1Char('.')), TextStyle::Cpi12);
                put(linha_, 66, AlinhaDireita(FormatFloat(QStringLiteral("##,###,##0.00"), running), 9),
                    TextStyle::Cpi12);
                if (pagesToBreak != 0) {
                    // The one-based number of the page being closed, printed in its footer.
                    ++pageCounter;
                    maskedFooter(pageCounter);
                    p_.NextPage();
                    put(4, 110, QStringLiteral("XX"));
                    // The heading of a continuation page. The customer block follows, so every
                    // page names the operation and the customer.
                    put(4, 155, formNumber());
                    customerBlock();
                    // The next row's increment puts it back on the first body line.
                    linha_ = kBodyLine;
                    --pagesToBreak;
                    pageRows = 0;
                }
            }
        }
    }

    // A row without a product code is one of three kinds. A body note prints at 20 cpi, with its
    // SUFRAMA discount when that is nonzero. A TIPO 3 row prints only on the load's first invoice.
    // Any other description row prints its total only when the total is positive.
    void noteRow(const TQuery& item)
    {
        const TField& note = item.FieldByName(QStringLiteral("observacao_corpo"));
        if (!note.IsNull()) {
            put(linha_, 2, TextoEmUmaLinha(note.AsString()), TextStyle::Cpi20);
            const double suframa = Number(item, "DESCONTO_SUFRAMA");
            if (suframa != 0)
                put(linha_, 65, money(suframa, 10));
            return;
        }
        // The load's charge belongs to the first invoice of the load only.
        if (Number(item, "TIPO") == 3 &&
            Number(nota_, "ORDEM_CARREGAMENTO") != Number(nota_, "MENOR_ORDEM_CARREGAMENTO"))
            return;
        // TIPO 3 descriptions are indented to column 11 and the others start at column 2. Either
        // is cut to 40 characters.
        put(linha_, Number(item, "TIPO") == 3 ? 11 : 2, Copy(Text(item, "DESCRICAO"), 1, 40));
        const double total = Number(item, "TOTAL_ITEM");
        if (total > 0)
            put(linha_, 65, money(total, 10));
    }

    // Each put places its text by column, so the call order need not follow the form's order. The
    // ICMS rate column stays blank when the SUFRAMA registration is valid.
    void productLine(const TQuery& item)
    {
        // Quantity and net weight always show three decimals.
        const QString weightMask = QStringLiteral("##,###.000");
        // The product code is right-aligned in five columns: 123 prints as "  123".
        put(linha_, 1, AlinhaDireita(FormatFloat(QStringLiteral("#####"), Number(item, "CODIGO_PRODUTO")), 5));
        put(linha_, 11, Copy(Text(item, "DESCRICAO"), 1, 27));
        put(linha_, 87, Copy(Text(item, "CODIGO_CLASSIFICACAO"), 1, 4));
        put(linha_, 93, Text(item, "CODIGO_SITUACAO_TRIBUTARIA"));
        put(linha_, 100, Copy(Text(item, "CODIGO_UNIDADE_MEDIDA"), 1, 3));
        put(linha_, 69, AlinhaDireita(FormatFloat(weightMask, Number(item, "PESO_LIQUIDO")), 12));
        put(linha_, 103, AlinhaDireita(FormatFloat(weightMask, Number(item, "QUANTIDADE")), 12));
        put(linha_, 122, money(Number(item, "VALOR_UNITARIO"), 9));
        put(linha_, 145, money(Number(item, "TOTAL_ITEM"), 10));
        if (!suframa_)
            put(linha_, 160, AlinhaDireita(FormatFloat(QStringLiteral("#0"), Number(item, "ALIQUOTA_ICMS")), 2));
    }

    // The footer of a page that is not the invoice's last: its value fields
    // crossed out, the page number, the customer's trade name, the plate and
    // the form's number.
    void maskedFooter(int page)
    {
        // Asterisk runs ten, twenty and two characters wide, one for each width of field the
        // footer hides.
        const QString ten(10, QLatin1Char('*'));
        const QString twenty(20, QLatin1Char('*'));
        const QString two(2, QLatin1Char('*'));
        // text refers to one of the local strings above, which live only for this call.
        struct Mask {
            int line;
            int col;
            const QString& text;
        };
        const Mask masks[] = {
            {60, 3, ten},    {60, 40, ten},   {60, 77, ten},   {60, 115, ten},  {60, 145, ten},   {63, 3, ten},
            {63, 40, ten},   {63, 77, ten},   {63, 115, ten},  {63, 145, ten},  {67, 105, ten},   {67, 135, ten},
            {69, 135, ten},  {72, 30, ten},   {72, 45, ten},   {72, 75, ten},   {72, 105, ten},   {72, 150, ten},
            {67, 3, twenty}, {69, 3, twenty}, {69, 75, twenty}, {67, 89, two},  {67, 124, two},   {69, 124, two},
            {72, 3, two},
        };
        for (const Mask& m : masks)
            put(m.line, m.col, m.text);
        // The same spot where invoice() prints the last page's number.
        put(89, 153, pageText(page));
        // The trade name has the 11 columns before the plate.
        put(90, 117, Copy(Text(nota_, "nome_fantazia"), 1, 11));
        put(90, 128, Text(nota_, "PLACA_VEICULO"));
        put(90, 151, formNumber());
    }

    // FreightText depends on the parameter and freight queries that invoice() opens just before
    // this call.
    void totals()
    {
        put(60, 3, money(Number(nota_, "BASE_ICMS"), 10));
        put(60, 40, money(Number(nota_, "IMPOSTO_ICMS"), 10));
        put(60, 145, money(Number(nota_, "total_produtos"), 10));
        put(63, 3, AlinhaDireita(mirror::FreightText(f_, kMoney), 10));
        put(63, 40, money(Number(nota_, "despesas_acessorias"), 10));
        put(63, 110, money(Number(nota_, "VALOR_TOTAL_IPI"), 10));
        put(63, 145, money(Number(nota_, "valor_total"), 10));
    }

    void carrier()
    {
        put(67, 2, Text(nota_, "razao_social_transportadora"));
        put(67, 89, Text(nota_, "tipo_frete"));
        put(67, 105, Text(nota_, "PLACA_VEICULO"));
        const QString cgc = Text(nota_, "cgc_transportadora");
        // A carrier number of just "." prints nothing.
        if (cgc != QLatin1String("."))
            put(67, 135, cgc);
        put(69, 2, Text(nota_, "endereco_transportadora"));
        put(69, 75, Text(nota_, "cidade_transportadora"));
        put(69, 124, Text(nota_, "uf_transportadora"));
        const TField& inscricao = nota_.FieldByName(QStringLiteral("inscricao_estadual_transp"));
        // A null or "0" registration prints nothing.
        if (!inscricao.IsNull() && inscricao.AsString() != QLatin1String("0"))
            put(69, 135, inscricao.AsString());
        put(72, 6, Text(nota_, "quantidade_volumes"));
        put(72, 30, Text(nota_, "especie_volumes"));
        put(72, 50, Text(nota_, "marca"));
        const QString weightMask = QStringLiteral("###.00");
        // Gross weight prints only for foreign customers; net weight always prints.
        if (foreignCustomer())
            put(72, 90, AlinhaDireita(FormatFloat(weightMask, Number(nota_, "peso_bruto")), 10));
        put(72, 150, AlinhaDireita(FormatFloat(weightMask, Number(nota_, "peso_liquido")), 10));
    }

    // The tax classifications of the invoice's products, eight at most.
    void taxClassifications()
    {
        // A query of its own on "Data_Base", keyed by the invoice's sequence number. DISTINCT
        // keeps one line per code pair, however many items share it.
        TQuery q;
        q.setDatabaseName(QStringLiteral("Data_Base"));
        q.SQL().Add(QStringLiteral(" SELECT /*PRG#6197*/ DISTINCT CF.Codigo_Classificacao Codigo_Classificacao, "));
        q.SQL().Add(QStringLiteral("        CF.CODIGO_NCM Classificacao_Fiscal "));
        q.SQL().Add(QStringLiteral("   FROM Vorna_Fis.Classificacao_Fiscal CF, "));
        q.SQL().Add(QStringLiteral("        VORNA_VEN.PRODUTO P, "));
        q.SQL().Add(QStringLiteral("        VORNA_VEN.ITEM_SAIDA_PRODUTO NS "));
        q.SQL().Add(QStringLiteral("  WHERE CF.Id_Classificacao_Fiscal          = P.Id_Classificacao_Fiscal "));
        q.SQL().Add(QStringLiteral("    AND P.Sequencial_Produto                = NS.Sequencial_Produto "));
        q.SQL().Add(QStringLiteral("    AND NS.SEQUENCIAL_NOTA_SAIDA            = :SEQ_NOTA "));
        q.ParamByName(QStringLiteral("SEQ_NOTA")).setAsFloat(Number(nota_, "SEQUENCIAL_NOTA_SAIDA"));
        q.Open();
        // On multi-page invoices the list starts one line lower.
        linha_ = pageTotal_ > 1 ? 78 : 77;
        int row = 0;
        for (; !q.Eof(); q.Next()) {
            // Only the first eight rows print. linha_ still advances for the rest without output.
            if (++row <= 8)
                put(linha_, 2, Text(q, "Codigo_Classificacao") + QLatin1Char('-') + Text(q, "Classificacao_Fiscal"));
            ++linha_;
        }
    }

    TF_Espelho_Nota_Saida& f_;
    TRDprint& p_;
    TQuery& nota_;
    // The current form line, meaningful only within one invoice() call.
    int linha_ = 0;
    // The current invoice's page count, computed by items().
    int pageTotal_ = 0;
    // Set for each invoice before items(). When true, productLine leaves out the ICMS rate.
    bool suframa_ = false;
};

} // namespace

// FormOf checks the form before anything prints. RunJob calls the lambda once per selected
// invoice, always on this one layout object. The 96 by 175 grid is applied after the print dialog.
void ImprimeEspelhoDarnwick(TF_Espelho_Nota_Saida** form)
{
    TF_Espelho_Nota_Saida& f = mirror::FormOf(form);
    DarnwickLayout layout(f);
    mirror::RunJob(f, {.beforeDialog = {},
                       .pageSettings = mirror::TallFormGrid(*f.RDprint, 96, 175),
                       .invoice = [&layout] { layout.invoice(); },
                       .name = QStringLiteral("darnwick")});
}

} // namespace vorna
