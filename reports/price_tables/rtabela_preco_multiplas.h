#pragma once

#include "forms/print_form5.h"

#include <QDateTime>
#include <array>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace vorna {

class TNumEdit;
class TppDBPipeline;
class TppImage;
class TppReport;
class TQuery;

// "Relatório Múltiplas Tabelas de Preço": the user picks a company, a
// warehouse and up to seven unit-price tables and previews or prints the
// report of every product priced in them. Each field is checked when the
// user leaves it; F3 in a field opens its lookup. The seven table numbers
// are kept between uses in FILTROS_VEN119.ini in the temporary folder.
class TF_RTabelaPrecoMultiplas : public TF_Print_Form5 {
    Q_OBJECT
public:
    explicit TF_RTabelaPrecoMultiplas(QWidget* parent = nullptr);
    ~TF_RTabelaPrecoMultiplas() override;

    QComboBox* cmbEmpresa;
    TNumEdit* edtAlmoxarifado;
    QToolButton* btnAlmoxarifado;
    QLabel* lblAlmoxarifado;
    std::array<QLineEdit*, 7> edtTabela{};
    std::array<QToolButton*, 7> btnTabela{};
    std::array<QLabel*, 7> txtTabela{};

    TQuery* Q_Empresa;
    TQuery* Q_Relatorio;
    std::unique_ptr<TppDBPipeline> ppDBPipeline1;
    TppReport* ppRelatorio;
    TppImage* ppImage1 = nullptr;
    // The user's own folder the saved tables are kept in, ending in a path
    // separator (FiltrosVen119Folder); empty when there is none.
    QString TempDir;

    // The local clock the modal showing compares with the server's.
    std::function<QDateTime()> LocalClock;

    // Shows the window: modally after the clock check (the window is freed
    // afterwards either way), or not modally without it (closing then only
    // hides it).
    void Exibir(bool modal);

    // The company chosen in the list (its code), or 0 with none.
    double SelectedCompany() const;

    void FormShow(QObject* Sender) override;
    void FormClose();
    void B_VisualizaClick(QObject* Sender) override;
    // "E&xportar": the report's rows to a workbook or the report to a PDF,
    // through the export dialog.
    void B_ExportarClick(QObject* Sender);
    // The field checks; a failed one has told the user and keeps the focus.
    void edtTabelaExit(int row);
    void edtAlmoxarifadoExit();
    void btnTabelaClick(int row);
    void btnAlmoxarifadoClick();
    void ppRelatorioBeforePrint();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    void fillCompanies();
    // Runs a field's check as the field is left: a check that stops puts the
    // focus back into its field.
    void checkOnExit(QWidget* field, const std::function<void()>& check);
    // Opens the report's query on the filters as they stand.
    void openReportQuery();

    bool logoLoaded_ = false;
};

// The window of the last Ex_F_RTabelaPrecoMultiplas, while it exists.
extern TF_RTabelaPrecoMultiplas* F_RTabelaPrecoMultiplas;

// True when the two clocks are at most three hours apart, bounds included.
bool ClocksAgree(const QDateTime& server, const QDateTime& local);

} // namespace vorna
