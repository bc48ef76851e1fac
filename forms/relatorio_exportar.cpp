/*
 * Builds the "Exportar" dialog on the consult-window base. It relabels the locate button as
 * "&Salvar", hides the detail and print items, and lays out the format combo, the path field and
 * the file button under the toolbar. The constructor creates a print form through the application,
 * and the destructor releases it. "&Salvar" hands either Q_Registro or ppRelatorio, whichever the
 * opener set, to that form's exportar_excel2 or exportar_pdf. The file button only fills the path
 * field.
 */
#include "forms/relatorio_exportar.h"

#include "forms/print_form5.h"
#include "platform/app/application.h"
#include "platform/app/dialogs.h"
#include "platform/app/dispatch.h"
#include "platform/core/exception.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

namespace vorna {

TF_RelatorioExportar::TF_RelatorioExportar(QWidget* parent)
    : TF_Consult_Form5(parent), saveDialog_(std::make_unique<SaveFileRequest>()) {
    setObjectName(QStringLiteral("F_RelatorioExportar"));
    setWindowTitle(QStringLiteral("Exportar"));
    resize(489, 168);
    B_Localiza->setText(QStringLiteral("&Salvar"));
    B_Localiza->setToolTip(QStringLiteral("Salvar"));
    SetToolBarItemVisible(ToolBar1, b_detalhe, false);
    SetToolBarItemVisible(ToolBar1, b_imprime, false);

    // The fields under the toolbar, in tab order: format, path, file button.
    Label1 = new QLabel(QStringLiteral("Formato"), ClientArea);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label1->setGeometry(8, 24, 60, 21);
    cxComboFormaExportar = new QComboBox(ClientArea);
    cxComboFormaExportar->setObjectName(QStringLiteral("cxComboFormaExportar"));
    cxComboFormaExportar->addItems({QStringLiteral("Excel"), QStringLiteral("PDF")});
    cxComboFormaExportar->setGeometry(76, 24, 219, 21);
    Label11 = new QLabel(QStringLiteral("Caminho"), ClientArea);
    Label11->setObjectName(QStringLiteral("Label11"));
    Label11->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label11->setGeometry(8, 60, 60, 21);
    caminho = new QLineEdit(ClientArea);
    caminho->setObjectName(QStringLiteral("caminho"));
    caminho->setGeometry(76, 60, 331, 21);
    b_arquivo = new QToolButton(ClientArea);
    b_arquivo->setObjectName(QStringLiteral("b_arquivo"));
    b_arquivo->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    b_arquivo->setAutoRaise(true);
    b_arquivo->setToolTip(QStringLiteral("Escolher o arquivo"));
    b_arquivo->setGeometry(410, 59, 23, 23);
    // Tab goes from the format combo to the path field and then to the file button.
    setTabOrder(cxComboFormaExportar, caminho);
    setTabOrder(caminho, b_arquivo);

    saveDialog_->caption = QStringLiteral("Salvar");
    saveDialog_->defaultSuffix = QStringLiteral("xlsx");
    saveDialog_->filter = QStringLiteral("Planilha (*.xlsx);;PDF (*.pdf);;Todos os arquivos (*)");

    // The click reaches b_arquivoClick with the file button as the sender.
    connectHandler(b_arquivo, &QToolButton::clicked, this, [this] { b_arquivoClick(b_arquivo); });

    // The print form whose export operations the dialog uses.
    Application().CreateForm(F_Print_Form5);
}

TF_RelatorioExportar::~TF_RelatorioExportar() {
    // Release only runs when CreateForm filled the pointer.
    if (F_Print_Form5)
        TApplication::Release(F_Print_Form5);
}

void TF_RelatorioExportar::FormShow(QObject* Sender) {
    TF_Consult_Form5::FormShow(Sender);
    // Each time the dialog is shown, after the base's own step, the format goes back to the first
    // item, "Excel".
    cxComboFormaExportar->setCurrentIndex(0);
}

void TF_RelatorioExportar::b_arquivoClick(QObject*) {
    // The save dialog keeps the constructor's settings, so its default suffix stays "xlsx"
    // whichever format is chosen. An empty result leaves the path field as it was.
    const QString chosen = Dialogs().saveFileName(*saveDialog_);
    if (!chosen.isEmpty())
        caminho->setText(chosen);
}

void TF_RelatorioExportar::B_LocalizaClick(QObject* Sender) {
    TF_Consult_Form5::B_LocalizaClick(Sender);
    // When the path is empty, the user gets a message and the focus goes back to the path field
    // before Abort.
    if (caminho->text().isEmpty()) {
        Dialogs().message(QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"),
                          MessageKind::Information);
        caminho->setFocus();
        Abort();
    }
    // Index 0 is "Excel", the first item added in the constructor; the spreadsheet file gets the
    // path exactly as typed. Any other index exports the report as PDF with ".pdf" appended:
    // "C:/rel/vendas" becomes "C:/rel/vendas.pdf". NumeroTotalColunas is never passed on.
    if (cxComboFormaExportar->currentIndex() == 0)
        F_Print_Form5->exportar_excel2(Q_Registro, caminho->text());
    else
        F_Print_Form5->exportar_pdf(ppRelatorio, caminho->text() + QStringLiteral(".pdf"));
}

} // namespace vorna
