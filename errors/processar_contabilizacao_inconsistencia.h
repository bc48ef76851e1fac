#pragma once

#include "forms/single_form5.h"

#include <memory>

class QPlainTextEdit;
class QToolButton;

namespace vorna {

class TcxGrid;
class TppDBPipeline;
class TppLabel;
class TppReport;
class TQuery;

// "Inconsistências Contábeis": the accounting inconsistencies the server
// recorded for a failed posting, in a grid and in a printable report of the
// same rows. It lives for the handling of one accounting error: the error
// translator makes it, shows it when there are rows and releases it.
class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
    Q_OBJECT
public:
    // Opens the list of inconsistencies and reads the report header's
    // company and period from the database.
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* parent = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    QAction* ToolButton1;
    QToolButton* B_Imprime;
    TQuery* Q_Inconsistencia;
    TcxGrid* cxGrid1;
    // The whole error text of the grid's current row, under the grid: the
    // grid's description column holds only its start.
    QPlainTextEdit* MemoDescricao;
    std::unique_ptr<TppDBPipeline> Q_Relatorio;
    TppReport* Relatorio;
    TppLabel* pplbEmpresa = nullptr;
    TppLabel* pplbPeriodo = nullptr;

    // Printed in the report header.
    QString sEmpresaContabil;
    QString sPeriodoContabil;

    // Prints the report on a printer, after the print dialog.
    void B_ImprimeClick(QObject* Sender);
    void RelatorioBeforePrint();

private:
    void buildGrid();
    void showCurrentDescription();
    void buildReport();
};

// The window while the translator handles an accounting error; empty
// otherwise (the window empties it when it is freed). A plain pointer, not a
// guarded one: a global with a destructor of its own could run after the
// window at the module's unloading.
extern TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia;

} // namespace vorna
