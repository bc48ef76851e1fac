/*
 * TF_Espelho_Nota_Saida — the host's invoice-mirror form as the invoice
 * mirror exports of V82559_IZ2087 see it ("Impressão do Espelho das Notas de
 * Saída"). The host creates the form and its components and owns them; the
 * library reaches them through these members, in this order, and never frees
 * any of them.
 *
 * Before calling an ex_impressao_nota_espelho_* export the host
 *  - puts the SEQUENCIAL_NOTA_SAIDA of each chosen invoice into
 *    VORNA.CLAUSULA_IN under CHAVE = 1;
 *  - sets SqlNotaBase to its invoice header statement, written so that the
 *    lines " AND NOTA_SAIDA.SEQUENCIAL_NOTA_SAIDA IN (...)" and
 *    " ORDER BY NOTA_SAIDA.NOTA_SAIDA" can follow it;
 *  - fills the SQL of the template queries (items, observations) and of the
 *    queries with parameters, which the library sets and opens per invoice;
 *  - opens Q_VerificaMarchant and Q_VerificaDistribuicao on the current load,
 *    and (for the solmera layout) Q_Parametros and the invoice list.
 * Every query runs on the database of the host's session (after DBSync the
 * library's "Data_Base" shares it).
 */
#ifndef VORNA_ESPELHO_NOTA_SAIDA_H
#define VORNA_ESPELHO_NOTA_SAIDA_H

#include <QString>

namespace vorna {

class TPrintDialog;
class TQuery;
class TRDprint;

class TF_Espelho_Nota_Saida {
public:
    // Printer choice before a job is printed (not run for a preview).
    TPrintDialog* PrintDialog1 = nullptr;
    // The invoice list the user picks from; the solmera layout reads the
    // column TIPO_FRETE of its current row.
    TQuery* Q_Notas = nullptr;
    // Sales parameters; parameter CODIGO_EMPRESA.
    TQuery* Q_Parametros = nullptr;
    // The text printer every layout places its pages on.
    TRDprint* RDprint = nullptr;
    // Invoice headers; its SQL is built from SqlNotaBase for each job.
    TQuery* Q_Imprime_Nota = nullptr;
    // Items of the current invoice; parameter sequencial_nota_saida, SQL
    // copied from one of the item templates for each invoice.
    TQuery* Q_Item_Nota = nullptr;
    // Item template for invoices of origin "A".
    TQuery* Q_Item_Nota_MetodoC = nullptr;
    // Fiscal observations of the current invoice; parameter
    // sequencial_nota_saida, SQL copied from an observation template.
    TQuery* Q_Observacao = nullptr;
    // Open load counts: column QUANTIDADE.
    TQuery* Q_VerificaMarchant = nullptr;
    TQuery* Q_VerificaDistribuicao = nullptr;
    // Observation templates: marchant/distribution loads, and the others.
    TQuery* Q_ObservacaoMarchant = nullptr;
    TQuery* Q_Observacao_MetodoC = nullptr;
    // Freight price row; parameters sequencial_nota_saida and TIPO_FRETE.
    TQuery* Q_Frete = nullptr;
    // Net weight of an invoice; parameter sequencial_nota_saida.
    TQuery* Q_PesoNota = nullptr;
    // States of company and customer; parameters codigo_empresa and
    // sequencial_nota_saida.
    TQuery* Q_PesquisaEmpresa = nullptr;
    // ICMS summary rows; parameter Sequencial_nota_saida.
    TQuery* Q_Resumo = nullptr;
    // Item template for invoices of any other origin.
    TQuery* Q_Item_Nota_Servico = nullptr;
    // The invoice header statement as built for the user's filter.
    QString SqlNotaBase;
    // The form's own number, printed by the darnwick layout.
    double NumeroFormulario = 0;
};

} // namespace vorna

#endif
