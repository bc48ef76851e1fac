#pragma once

#include "forms/consult_form5.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace vorna {

class TF_Print_Form5;
class TppReport;
class TQuery;
struct SaveFileRequest;

// "Exportar": the user picks a format (spreadsheet or PDF) and a file path,
// and "&Salvar" hands the rows or the report to the export operations of a
// print form the dialog keeps for itself. The dialog stays open after a
// save; "&Sair" or Escape closes it.
class TF_RelatorioExportar : public TF_Consult_Form5 {
    Q_OBJECT
public:
    explicit TF_RelatorioExportar(QWidget* parent = nullptr);
    ~TF_RelatorioExportar() override;

    // What to export, set by whoever opens the dialog.
    TQuery* Q_Registro = nullptr;
    TppReport* ppRelatorio = nullptr;
    int NumeroTotalColunas = 0;  // kept; the export writes every field

    QLabel* Label1;
    QComboBox* cxComboFormaExportar;
    QLabel* Label11;
    QLineEdit* caminho;
    QToolButton* b_arquivo;

    // The save-file dialog's settings (default extension "xlsx").
    const SaveFileRequest& SaveDialog1() const { return *saveDialog_; }

    void FormShow(QObject* Sender) override;
    void B_LocalizaClick(QObject* Sender) override;
    void b_arquivoClick(QObject* Sender);

private:
    TF_Print_Form5* F_Print_Form5 = nullptr;
    std::unique_ptr<SaveFileRequest> saveDialog_;
};

} // namespace vorna
