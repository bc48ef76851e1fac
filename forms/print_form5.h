#pragma once

#include <QDialog>
#include <QHash>
#include <functional>
#include <memory>

class QAction;
class QFrame;
class QToolBar;
class QToolButton;

namespace vorna {

class TPrintDialog;
class TppReport;
class TQuery;
class TsiLang;
class TToolBarStrip;
class TXlsWriter;

// A click handler as a window binds it: the object clicked is the sender.
using TNotifyEvent = std::function<void(QObject* Sender)>;

// The base of the library's report windows: "&Visualiza", "&Imprime" and
// "&Sair" above the filter fields a derived report adds, a guard that keeps
// one preview or print running at a time, the Enter rule of the single
// windows, the preview window and the exports of a dataset or a report to a
// spreadsheet or a PDF file. Its texts follow the library's language.
//
// A derived window binds its handlers to the buttons (setOnClick) in its
// constructor and then runs FormCreate, which wraps whatever is bound to
// "&Visualiza" and "&Imprime" in the click guard. The base built on its own
// runs FormCreate itself.
class TF_Print_Form5 : public QDialog {
    Q_OBJECT
public:
    explicit TF_Print_Form5(QWidget* parent = nullptr);
    ~TF_Print_Form5() override;

    TToolBarStrip* Panel_ToolBar;
    QWidget* Panel_TopToolBar;
    QToolBar* ToolBar1;
    QFrame* Bevel_Panel;
    // Everything under the strip: derived windows put their fields here.
    QWidget* ClientArea;
    QToolButton* B_Visualiza;
    QToolButton* B_Imprime;
    // The print setup (B_ConfiguraClick); hidden in the base, a window that
    // offers it shows it.
    QToolButton* B_Configura;
    QToolButton* B_Exportar;
    QToolButton* B_Envia;
    QToolButton* B_Sair;
    QAction* ToolButton1;
    TPrintDialog* PrintDialog1;
    TsiLang* siLang_F_Print_Form5;
    // The spreadsheet writer: every export through this window adds one
    // more empty sheet to its workbook.
    std::unique_ptr<TXlsWriter> XLS;

    // A preview or print started from the toolbar is running.
    bool BotaoClicado = false;
    // The handlers the window had bound to "&Visualiza" and "&Imprime"
    // before the click guard wrapped them.
    TNotifyEvent EventoVisualizaFilho;
    TNotifyEvent EventoImprimeFilho;

    // The handler a click on a toolbar button runs (empty: none).
    TNotifyEvent OnClick(QToolButton* button) const { return clicks_.value(button); }
    void setOnClick(QToolButton* button, TNotifyEvent handler);

    virtual void FormShow(QObject* Sender);
    // Any character key typed in the window, before its control sees it;
    // setting Key to QChar() keeps it from the control.
    virtual void FormKeyPress(QObject* Sender, QChar& Key);
    virtual void B_VisualizaClick(QObject* Sender);
    virtual void B_ImprimeClick(QObject* Sender);
    void B_SairClick(QObject* Sender);
    void ToolButton6Click(QObject* Sender);
    // The printer and page range. What the user accepts there (queue,
    // paper, orientation, copies, pages) is what the window's reports print
    // with from then on, until the window closes.
    void B_ConfiguraClick(QObject* Sender);
    // Makes `Report` print with this window's print setup, as a job named
    // after the window. Preview does it; a window that prints a report
    // itself does it before.
    void UsePrinterSetup(TppReport* Report);

    // Shows the report in the preview window; returns when it closes.
    void Preview(QObject* Sender, TppReport* Report);
    // The export dialog for these rows and this report, modally.
    void exportar_relatorio(TQuery* Q_Registro, TppReport* ppRelatorio, int NumeroTotalColunas);
    // Writes the rows to a spreadsheet file; every failure ends in one
    // message box and a normal return.
    void exportar_excel2(TQuery* Q_Registro, const QString& caminho);
    // Prints the report into a PDF file (asking before replacing one);
    // errors of the report engine reach the caller.
    void exportar_pdf(TppReport* ppRelatorio, const QString& caminho);
    // The spreadsheet export that sizes its columns to their contents and
    // reads every value from its text: numbers, dates, else text.
    void exportar_excel(TQuery* Q_Registro, const QString& caminho, int NumeroTotalColunas);

protected:
    struct DeferCreate {};
    // For derived windows: builds the window without running FormCreate,
    // which the derived constructor runs once its handlers are bound.
    TF_Print_Form5(QWidget* parent, DeferCreate);
    // The click guard's installation.
    void FormCreate(QObject* Sender);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Runs `handler` under the click guard: the focused field is left first,
    // and nothing runs while a guarded run is going on.
    void guarded(const TNotifyEvent& handler, QObject* Sender);

private:
    void build();
    void translate();
    void openExported(const QString& caminho);

    QHash<QToolButton*, TNotifyEvent> clicks_;
    bool placed_ = false;
};

} // namespace vorna
