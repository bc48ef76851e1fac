#pragma once

// The demo host's invoice-mirror form ("Impressão do Espelho das Notas de
// Saída"): the TF_Espelho_Nota_Saida the library prints from, with its
// components on the demo database and the host's statements. Kept in this
// header so that the host command and the tests share one definition.

#include "host/database/demo_database.h"
#include "library/public/espelho_nota_saida.h"
#include "platform/app/print_dialog.h"
#include "platform/db/query.h"
#include "platform/textprint/rdprint.h"

#include <QList>
#include <algorithm>
#include <QObject>
#include <QStringList>

namespace vorna::host {

class EspelhoNotaSaidaForm {
public:
    // Components on the database component named `databaseName`.
    explicit EspelhoNotaSaidaForm(const QString& databaseName) : databaseName_(databaseName)
    {
        TF_Espelho_Nota_Saida& f = form_;
        f.PrintDialog1 = new TPrintDialog(&owner_);
        f.PrintDialog1->Options().caption = QStringLiteral("Impressão do Espelho das Notas de Saída");
        f.Q_Notas = query(QStringLiteral("NOTAS"));
        f.Q_Parametros = query(QStringLiteral("PARAMETROS"));
        f.RDprint = new TRDprint(&owner_);
        // A 9.5 x 11 inch continuous form: 66 lines at six lines per inch,
        // 165 columns at 17 characters per inch, room for every column the
        // layouts print (a 40-character description in 17 cpi ends before
        // the next field, as the forms expect).
        f.RDprint->setTamanhoQteLinhas(66);
        f.RDprint->setTamanhoQteColunas(165);
        f.RDprint->setTamanhoQteLPP(TTamanhoQteLPP::Seis);
        f.RDprint->setFonteTamanhoPadrao(TFonteTamanho::S17cpp);
        f.SqlNotaBase = demo::invoiceQuery(QStringLiteral("IMPRIME_NOTA")).join(QLatin1Char('\n'));
        f.Q_Imprime_Nota = query(QStringLiteral("IMPRIME_NOTA"));
        f.Q_Item_Nota = query(QString());
        f.Q_Item_Nota_MetodoC = query(QStringLiteral("ITEM_NOTA_METODOC"));
        f.Q_Observacao = query(QString());
        f.Q_VerificaMarchant = query(QStringLiteral("VERIFICA_MARCHANT"));
        f.Q_VerificaDistribuicao = query(QStringLiteral("VERIFICA_DISTRIBUICAO"));
        f.Q_ObservacaoMarchant = query(QStringLiteral("OBSERVACAO_MARCHANT"));
        f.Q_Observacao_MetodoC = query(QStringLiteral("OBSERVACAO_METODOC"));
        f.Q_Frete = query(QStringLiteral("FRETE"));
        f.Q_PesoNota = query(QStringLiteral("PESO_NOTA"));
        f.Q_PesquisaEmpresa = query(QStringLiteral("PESQUISA_EMPRESA"));
        f.Q_Resumo = query(QStringLiteral("RESUMO"));
        f.Q_Item_Nota_Servico = query(QStringLiteral("ITEM_NOTA_SERVICO"));
    }

    EspelhoNotaSaidaForm(const EspelhoNotaSaidaForm&) = delete;
    EspelhoNotaSaidaForm& operator=(const EspelhoNotaSaidaForm&) = delete;

    TF_Espelho_Nota_Saida& form() { return form_; }
    // The address of the variable holding the form: what the exports take.
    TF_Espelho_Nota_Saida** reference() { return &reference_; }

    // The invoices of the session's company with these numbers (NOTA_SAIDA),
    // as their keys in ascending number order; numbers without an invoice go
    // to `unknown`.
    QList<double> findInvoices(const QList<int>& numbers, QList<int>& unknown) const
    {
        TQuery q;
        q.setDatabaseName(databaseName_);
        q.SQL().Add(QStringLiteral("SELECT SEQUENCIAL_NOTA_SAIDA FROM VORNA_VEN.NOTA_SAIDA"));
        q.SQL().Add(QStringLiteral(" WHERE CODIGO_EMPRESA = VORNA.PKG_VORNA.GET_EMPRESA AND NOTA_SAIDA = :nota"));
        QList<int> sorted = numbers;
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        QList<double> keys;
        for (int number : sorted) {
            q.Close();
            q.ParamByName(QStringLiteral("nota")).setAsFloat(number);
            q.Open();
            if (q.Eof())
                unknown << number;
            for (; !q.Eof(); q.Next())
                keys << q.FieldByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA")).AsFloat();
        }
        return keys;
    }

    // What the host does when the user has chosen invoices (by key) and asks
    // for the mirror: the keys under CHAVE 1 of VORNA.CLAUSULA_IN, the
    // invoice list on the first chosen invoice, the load counts of its load
    // and the company's sales parameters open.
    void choose(const QList<double>& keys)
    {
        replaceChoice(keys);

        TF_Espelho_Nota_Saida& f = form_;
        f.Q_Notas->Close();
        f.Q_Notas->Open();
        QVariant load;
        for (; !f.Q_Notas->Eof(); f.Q_Notas->Next()) {
            if (keys.contains(f.Q_Notas->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA")).AsFloat())) {
                load = f.Q_Notas->FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).Value();
                break;
            }
        }
        for (TQuery* count : {f.Q_VerificaMarchant, f.Q_VerificaDistribuicao}) {
            count->Close();
            count->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).setValue(load);
            count->Open();
        }
        f.Q_Parametros->Close();
        f.Q_Parametros->ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(company());
        f.Q_Parametros->Open();
    }

private:
    TQuery* query(const QString& section)
    {
        auto* q = new TQuery(&owner_);
        q->setDatabaseName(databaseName_);
        if (!section.isEmpty())
            q->SQL().setLines(demo::invoiceQuery(section));
        return q;
    }

    // The previous choice gives way to the new one in one block, which the
    // database runs as one unit: a failure part-way leaves the previous
    // choice as it was, and the rows go in under one commit instead of one
    // each.
    void replaceChoice(const QList<double>& keys) const
    {
        TQuery q;
        q.setDatabaseName(databaseName_);
        QStringList lines{QStringLiteral("BEGIN"), QStringLiteral("  DELETE FROM VORNA.CLAUSULA_IN WHERE CHAVE = 1;")};
        for (qsizetype i = 0; i < keys.size(); ++i)
            lines << QStringLiteral("  INSERT INTO VORNA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, :numero%1);").arg(i + 1);
        lines << QStringLiteral("END;");
        q.SQL().setLines(lines);
        // The parameters in the order they appear: one per key.
        for (qsizetype i = 0; i < keys.size(); ++i)
            q.Params(static_cast<int>(i)).setAsFloat(keys[i]);
        q.ExecSQL();
    }

    double company() const
    {
        TQuery q;
        q.setDatabaseName(databaseName_);
        q.SQL().Add(QStringLiteral("SELECT VORNA.PKG_VORNA.GET_EMPRESA EMPRESA FROM DUAL"));
        q.Open();
        return q.FieldByName(QStringLiteral("EMPRESA")).AsFloat();
    }

    QString databaseName_;
    QObject owner_; // parent of every component
    TF_Espelho_Nota_Saida form_;
    TF_Espelho_Nota_Saida* reference_ = &form_;
};

} // namespace vorna::host
