#pragma once

#include <QString>
#include <functional>

namespace vorna {

class TF_Espelho_Nota_Saida;
class TField;
class TQuery;
class TRDprint;

// What every invoice mirror layout shares: the job over the chosen invoices
// and the per-invoice queries and fields of the host's form.
namespace mirror {

// "Money": the mask of the amounts of every layout.
inline const QString kMoney = QStringLiteral("###,###,##0.00");

// The form behind the host's reference; throws vorna::Exception when the
// reference, the form or one of the components a job needs is missing.
TF_Espelho_Nota_Saida& FormOf(TF_Espelho_Nota_Saida** reference);

// The steps a layout adds to the job frame.
struct JobSteps {
    // Before the print dialog (solmera reads its configuration here).
    std::function<void()> beforeDialog;
    // After the print dialog, before the job opens (page settings).
    std::function<void()> pageSettings;
    // Lays out the current row of Q_Imprime_Nota.
    std::function<void()> invoice;
    // The layout's name: with the invoice numbers it names the print job,
    // as the user sees it in the print queue.
    QString name;
};

// Page settings of the tall forms: `lines` by `columns` at eight lines per
// inch and 20 cpi, set on the host's printer (they stay after the job).
std::function<void()> TallFormGrid(TRDprint& printer, int lines, int columns);

// The job frame: print dialog unless previewing (cancel: nothing happens;
// the queue and the copies chosen are the printer's),
// StartJob, the header query extended with the chosen invoices in invoice
// number order, one invoice per page group, the header query closed and
// EndJob. An error on the way still ends the job (pages so far are printed
// or previewed) and then goes on to the caller unchanged.
void RunJob(TF_Espelho_Nota_Saida& form, const JobSteps& steps);

// Q_Item_Nota reloaded for the current invoice from the template of its
// origin, and open on its first row. With `replaceSql` false it is reopened
// with the statement it has.
void PrepareItemQuery(TF_Espelho_Nota_Saida& form, bool replaceSql = true);

// Q_Observacao reloaded for the current invoice from the marchant template
// when either load count is above zero, else from the other one.
void PrepareObservationQuery(TF_Espelho_Nota_Saida& form);

// Q_Parametros for the session's company and Q_Frete for the current invoice
// and the freight type of the item query's current (last) row.
void OpenParametersAndFreight(TF_Espelho_Nota_Saida& form);

// The freight of the totals: "0,00" when the company does not print freight
// and the freight row is not CIF, else the header's freight in `mask`.
QString FreightText(TF_Espelho_Nota_Saida& form, const QString& mask);

// The customer's registration number: a company's (tipo_pessoa "J")
// 99.999.999/9999-99, anyone else's 999.999.999-99; missing digits give
// nothing, the punctuation stays.
QString RegistrationNumber(const QString& cgc, const QString& tipoPessoa);

// The body observations: the header's OBSERVACOES_CORPO in three pieces of
// 140 characters through ImprimeLinhas at `bodyColumn`, then each fiscal
// observation made into one line, in pieces of 140 at `rowsColumn`. Every
// piece printed moves `linha` and `contaLinhas` down by one.
void PrintBodyObservations(TF_Espelho_Nota_Saida& form, int bodyColumn, int rowsColumn, int& linha,
                           int& contaLinhas);

// A form whose body ends where its totals begin has no second page for a
// longer body: the body still prints line after line, over the totals, and
// the job warns the user which invoice it is. `lastLineUsed` is the lowest
// line the invoice's body printed on.
void WarnIfBodyOverflows(TF_Espelho_Nota_Saida& form, int firstBodyLine, int lastBodyLine, int lastLineUsed);

// Characters `start` (from 1) to `start + count - 1` of `text`; what lies
// outside the text gives nothing.
QString Copy(const QString& text, int start, int count);

// A column of a host query by name (the database layer's error when there is
// no such column).
TField& Field(TQuery* query, const QString& name);

// A column of the current row as text and as a number.
QString Text(const TQuery& query, const char* column);
double Number(const TQuery& query, const char* column);

} // namespace mirror
} // namespace vorna
