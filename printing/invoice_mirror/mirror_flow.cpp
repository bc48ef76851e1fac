/*
 * Shared steps of the invoice-mirror layouts. FormOf checks the form. RunJob shows the print
 * dialog unless previewing, applies the layout's page settings, and opens the header query for the
 * selected invoices. It then calls the layout's invoice step once per header row, with a page
 * break between invoices. The Prepare and Open helpers bind their queries to the header's current
 * row, so they belong inside that step. The remaining functions format text and numbers and print
 * observation lines.
 */
#include "printing/invoice_mirror/mirror_flow.h"

#include "data/data_services.h"
#include "data/text_helpers.h"
#include "library/public/espelho_nota_saida.h"
#include "platform/app/print_dialog.h"
#include "platform/core/exception.h"
#include "platform/db/query.h"
#include "platform/textprint/rdprint.h"
#include "platform/report/format_float.h"
#include "printing/invoice_mirror/text_functions.h"

#include <QStringList>

#include <exception>

namespace vorna::mirror {

namespace {

// Throws naming the absent component, so a form missing a needed component fails with a message
// instead of dereferencing null.
void require(const void* component, const char* name)
{
    if (!component)
        throw Exception(QStringLiteral("O formulário de espelho da nota não tem o componente %1")
                            .arg(QLatin1String(name)));
}

// "Espelho quemora: notas 1001, 1002", as the print queue lists the job. A
// long run of invoices is told by its first numbers and how many more, since
// the spooler keeps a job's name short.
QString jobName(const QString& layout, const QStringList& numbers)
{
    // With eight numbers the name lists the first six, followed by " e mais 2".
    constexpr int kNamed = 6;
    // trimmed keeps an empty layout name from leaving a trailing space.
    QString name = QStringLiteral("Espelho %1").arg(layout).trimmed();
    if (numbers.size() == 1)
        return name + QStringLiteral(": nota %1").arg(numbers.first());
    if (numbers.isEmpty())
        return name;
    name += QStringLiteral(": notas %1").arg(numbers.mid(0, kNamed).join(QStringLiteral(", ")));
    if (numbers.size() > kNamed)
        name += QStringLiteral(" e mais %1").arg(numbers.size() - kNamed);
    return name;
}

} // namespace

// A null pointer or a null form throws. Only the three components every job uses are checked here;
// the others are checked when a helper first needs them.
TF_Espelho_Nota_Saida& FormOf(TF_Espelho_Nota_Saida** reference)
{
    if (!reference || !*reference)
        throw Exception(QStringLiteral("O formulário de espelho da nota não foi criado"));
    TF_Espelho_Nota_Saida& f = **reference;
    require(f.PrintDialog1, "PrintDialog1");
    require(f.RDprint, "RDprint");
    require(f.Q_Imprime_Nota, "Q_Imprime_Nota");
    return f;
}

// One-based, with clamping. Copy("abcdef", 3, 2) is "cd", and a start of 0 counts as 1. A start
// past the end or a count of 0 or less gives an empty string, and mid cuts a count that runs past
// the end.
QString Copy(const QString& text, int start, int count)
{
    if (start < 1)
        start = 1;
    if (count <= 0 || start > text.size())
        return QString();
    return text.mid(start - 1, count);
}

// Throws when the query is null instead of dereferencing it.
TField& Field(TQuery* query, const QString& name)
{
    require(query, "(consulta)");
    return query->FieldByName(name);
}

QString Text(const TQuery& query, const char* column)
{
    return query.FieldByName(QLatin1String(column)).AsString();
}

double Number(const TQuery& query, const char* column)
{
    return query.FieldByName(QLatin1String(column)).AsFloat();
}

std::function<void()> TallFormGrid(TRDprint& printer, int lines, int columns)
{
    // The printer is captured by reference, so it must outlive the returned step. RunJob calls the
    // step after the dialog.
    return [&printer, lines, columns] {
        printer.setTamanhoQteLinhas(lines);
        printer.setTamanhoQteColunas(columns);
        printer.setTamanhoQteLPP(TTamanhoQteLPP::Oito);
        printer.setFonteTamanhoPadrao(TFonteTamanho::S20cpp);
    };
}

void RunJob(TF_Espelho_Nota_Saida& f, const JobSteps& steps)
{
    // beforeDialog runs even when the dialog is then cancelled.
    if (steps.beforeDialog)
        steps.beforeDialog();
    TRDprint& printer = *f.RDprint;
    if (!printer.OpcoesPreview().Preview) {
        // A cancelled dialog returns before StartJob, so no job is opened.
        if (!f.PrintDialog1->Execute())
            return;
        // The printer chosen in the dialog is where a printed job goes, in
        // the copies chosen there.
        if (printer.output().kind == TTextOutput::Kind::Printer) {
            TTextOutput output = printer.output();
            output.printerName = f.PrintDialog1->Printer().printerName();
            printer.setOutput(output);
        }
        // Copies and collation apply whatever the output kind.
        printer.setCopies(f.PrintDialog1->Printer().copyCount(), f.PrintDialog1->Printer().collateCopies());
    }
    // Page settings come after the dialog, so they apply to the printer chosen there.
    if (steps.pageSettings)
        steps.pageSettings();

    // The job is named before the first row is read, then renamed as each invoice number is found.
    printer.setJobName(jobName(steps.name, {}));
    QStringList numbers;
    printer.StartJob();
    try {
        TQuery& header = *f.Q_Imprime_Nota;
        header.Close();
        header.SQL().Clear();
        header.SQL().setText(f.SqlNotaBase);
        // Restricts the base query to the invoices listed under key 1 in VORNA.CLAUSULA_IN,
        // ordered by invoice number.
        header.SQL().Add(QStringLiteral(
            " AND NOTA_SAIDA.SEQUENCIAL_NOTA_SAIDA IN (SELECT NUMERO FROM VORNA.CLAUSULA_IN WHERE CHAVE = 1)"));
        header.SQL().Add(QStringLiteral(" ORDER BY NOTA_SAIDA.NOTA_SAIDA"));
        header.Open();
        header.First();
        while (!header.Eof()) {
            // Without a NOTA_SAIDA column the job keeps its plain name.
            if (const TField* number = header.FindField(QStringLiteral("NOTA_SAIDA"))) {
                numbers << number->AsString();
                printer.setJobName(jobName(steps.name, numbers));
            }
            steps.invoice();
            header.Next();
            // The break comes between invoices only, so no blank page follows the last one.
            if (!header.Eof())
                printer.NextPage();
        }
        header.Close();
    } catch (...) {
        // The printer must be free for the next job; the error that stopped
        // this one is what the caller gets, not a later one of EndJob.
        const std::exception_ptr error = std::current_exception();
        // An EndJob failure here is swallowed, so the error that is rethrown is the first one.
        try {
            printer.EndJob();
        } catch (...) {
        }
        std::rethrow_exception(error);
    }
    printer.EndJob();
}

// With replaceSql, the item SQL is copied from Q_Item_Nota_MetodoC when the header's ORIGEM is
// "A", and from Q_Item_Nota_Servico otherwise. The parameter comes from the header's current row,
// so the header must sit on the invoice being printed.
void PrepareItemQuery(TF_Espelho_Nota_Saida& f, bool replaceSql)
{
    require(f.Q_Item_Nota, "Q_Item_Nota");
    TQuery& items = *f.Q_Item_Nota;
    items.Close();
    if (replaceSql) {
        items.SQL().Clear();
        const bool fromOrders = Field(f.Q_Imprime_Nota, QStringLiteral("ORIGEM")).AsString() == QLatin1String("A");
        TQuery* source = fromOrders ? f.Q_Item_Nota_MetodoC : f.Q_Item_Nota_Servico;
        require(source, fromOrders ? "Q_Item_Nota_MetodoC" : "Q_Item_Nota_Servico");
        items.SQL().Assign(source->SQL());
    }
    items.ParamByName(QStringLiteral("sequencial_nota_saida"))
        .setAsFloat(Field(f.Q_Imprime_Nota, QStringLiteral("sequencial_nota_saida")).AsFloat());
    items.Open();
    items.First();
}

void PrepareObservationQuery(TF_Espelho_Nota_Saida& f)
{
    require(f.Q_Observacao, "Q_Observacao");
    TQuery& obs = *f.Q_Observacao;
    obs.Close();
    obs.SQL().Clear();
    // If either check query reports a positive count, the load SQL is chosen. Both are read at
    // their current rows and must already be open.
    const bool byLoad = Field(f.Q_VerificaMarchant, QStringLiteral("quantidade")).AsFloat() > 0 ||
                        Field(f.Q_VerificaDistribuicao, QStringLiteral("Quantidade")).AsFloat() > 0;
    TQuery* source = byLoad ? f.Q_ObservacaoMarchant : f.Q_Observacao_MetodoC;
    require(source, byLoad ? "Q_ObservacaoMarchant" : "Q_Observacao_MetodoC");
    obs.SQL().Assign(source->SQL());
    obs.ParamByName(QStringLiteral("sequencial_nota_saida"))
        .setAsFloat(Field(f.Q_Imprime_Nota, QStringLiteral("sequencial_nota_saida")).AsFloat());
    obs.Open();
}

// The company parameter comes from EmpresaAtual. The freight query is keyed by the header's
// sequence and by the tipo_frete of the item query's current row, so the item query must already
// be open.
void OpenParametersAndFreight(TF_Espelho_Nota_Saida& f)
{
    require(f.Q_Parametros, "Q_Parametros");
    require(f.Q_Frete, "Q_Frete");
    f.Q_Parametros->Close();
    f.Q_Parametros->ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(EmpresaAtual().toDouble());
    f.Q_Parametros->Open();
    f.Q_Frete->Close();
    f.Q_Frete->ParamByName(QStringLiteral("sequencial_nota_saida"))
        .setAsFloat(Field(f.Q_Imprime_Nota, QStringLiteral("sequencial_nota_saida")).AsFloat());
    f.Q_Frete->ParamByName(QStringLiteral("TIPO_FRETE"))
        .setAsString(Field(f.Q_Item_Nota, QStringLiteral("tipo_frete")).AsString());
    f.Q_Frete->Open();
}

QString FreightText(TF_Espelho_Nota_Saida& f, const QString& mask)
{
    // When the parameters say not to print freight and the freight type is not 1, a fixed "0,00"
    // is returned without using the mask.
    if (Field(f.Q_Parametros, QStringLiteral("imprime_frete_nota")).AsFloat() == 0 &&
        Field(f.Q_Frete, QStringLiteral("tipo_frete")).AsFloat() != 1)
        return QStringLiteral("0,00");
    return FormatFloat(mask, Field(f.Q_Imprime_Nota, QStringLiteral("frete")).AsFloat());
}

// Type "J" gives the 14-digit pattern, so "12345678000190" becomes "12.345.678/0001-90". Any other
// type gives the 11-digit pattern, so "12345678901" becomes "123.456.789-01". Shorter input leaves
// empty pieces between the punctuation.
QString RegistrationNumber(const QString& cgc, const QString& tipoPessoa)
{
    if (tipoPessoa != QLatin1String("J"))
        return Copy(cgc, 1, 3) + QLatin1Char('.') + Copy(cgc, 4, 3) + QLatin1Char('.') + Copy(cgc, 7, 3) +
               QLatin1Char('-') + Copy(cgc, 10, 2);
    return Copy(cgc, 1, 2) + QLatin1Char('.') + Copy(cgc, 3, 3) + QLatin1Char('.') + Copy(cgc, 6, 3) +
           QLatin1Char('/') + Copy(cgc, 9, 4) + QLatin1Char('-') + Copy(cgc, 13, 2);
}

void WarnIfBodyOverflows(TF_Espelho_Nota_Saida& f, int firstBodyLine, int lastBodyLine, int lastLineUsed)
{
    if (lastLineUsed <= lastBodyLine)
        return;
    const int numero = Field(f.Q_Imprime_Nota, QStringLiteral("NOTA_SAIDA")).AsInteger();
    f.RDprint->Warn(QStringLiteral("Nota %1: o corpo não cabe no formulário (linhas %2 a %3); %4 linha(s) "
                                   "foram impressas sobre os totais.")
                        .arg(numero)
                        .arg(firstBodyLine)
                        .arg(lastBodyLine)
                        .arg(lastLineUsed - lastBodyLine));
}

void PrintBodyObservations(TF_Espelho_Nota_Saida& f, int bodyColumn, int rowsColumn, int& linha,
                           int& contaLinhas)
{
    TRDprint& printer = *f.RDprint;
    const TField& body = Field(f.Q_Imprime_Nota, QStringLiteral("OBSERVACOES_CORPO"));
    // The header's body note prints in up to three 140-character slices, so characters beyond 420
    // never print. Empty slices are skipped, and each printed slice advances both counters by one.
    if (!body.IsNull()) {
        const QString text = body.AsString();
        for (int start : {1, 141, 281}) {
            const QString piece = Copy(text, start, 140);
            if (piece.isEmpty())
                continue;
            ImprimeLinhas(piece, bodyColumn, linha, contaLinhas, printer);
            ++linha;
            ++contaLinhas;
        }
    }
    TQuery& obs = *f.Q_Observacao;
    // Q_Observacao must already be open. Each row is flattened by TextoEmUmaLinha, sliced the same
    // way and printed at rowsColumn.
    for (obs.First(); !obs.Eof(); obs.Next()) {
        const QString text = TextoEmUmaLinha(obs.FieldByName(QStringLiteral("observacao")).AsString());
        for (int start : {1, 141, 281}) {
            const QString piece = Copy(text, start, 140);
            if (piece.isEmpty())
                continue;
            printer.PutText(linha, rowsColumn, piece);
            ++linha;
            ++contaLinhas;
        }
    }
}

} // namespace vorna::mirror
