/*
 * Builds the accounting-inconsistency window. A query over the server's inconsistency table feeds
 * two things: a grid, with the whole error text of the current row in a read-only memo below it,
 * and a printed report, through a pipeline over the same query. The constructor builds the grid
 * and the report before it opens the query. The company and period strings for the report header
 * are read once, at construction, and copied into the header labels just before each print.
 */
#include "errors/processar_contabilizacao_inconsistencia.h"

#include "data/data_services.h"
#include "forms/cx_grid.h"
#include "forms/tool_bar_strip.h"
#include "platform/app/dispatch.h"
#include "platform/core/format_settings.h"
#include "platform/db/query.h"
#include "platform/report/db_pipeline.h"
#include "platform/report/report.h"
#include "platform/report/report_items.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QTextOption>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorna {

TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia = nullptr;

namespace {

// The page's printable width: A4 less the left and right margins.
constexpr double kMargin = 6.35;
// With a 6.35 margin on each side this is 210.079 - 12.7 = 197.379, the length of every horizontal
// rule in the report.
constexpr double kPrintable = 210.079 - 2 * kMargin;

// Used for the rules above and below the header's column headings and for the rule at the top of
// the footer; each spans the full printable width, drawn along the top of a 0.5-high box at `top`
// within the band.
void addRule(TppBand& band, double top) {
    auto& rule = band.Add<TppLine>();
    rule.setBounds(0, top, kPrintable, 0.5);
    rule.Position = TppLinePosition::lpTop;
}

} // namespace

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* parent)
    : TF_Single_Form5(parent) {
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    resize(885, 560);

    ToolButton1 = Panel_ToolBar->AddDivider(QStringLiteral("ToolButton1"));
    B_Imprime = Panel_ToolBar->AddSpeedButton(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                                              QStringLiteral("Imprimir o relatório"),
                                              style()->standardIcon(QStyle::SP_DialogSaveButton));
    connectHandler(B_Imprime, &QToolButton::clicked, this, [this] { B_ImprimeClick(B_Imprime); });

    Q_Inconsistencia = new TQuery(this);
    Q_Inconsistencia->setObjectName(QStringLiteral("Q_Inconsistencia"));
    Q_Inconsistencia->setDatabaseName(QStringLiteral("Data_Base"));
    // The query has no filter, so it lists every row of the table in date-then-species order. The
    // descricao column is only the first 250 characters of the error, for the grid; the memo, the
    // grid's tool tip and the report all read the full DESCRICAO_ERRO.
    Q_Inconsistencia->SQL().setLines({QStringLiteral("select i.*,"),
                                      QStringLiteral("       substr(i.descricao_erro, 1, 250) descricao"),
                                      QStringLiteral("  from vorna_fis.inconsistencia_contabilizacao i"),
                                      QStringLiteral("order by i.data,"),
                                      QStringLiteral("         i.especie"),
                                      QStringLiteral(" ")});
    // Titles, shown fields and the tool tip are stored in the grid by field name and matched to
    // columns on each model reset, so they are set before the query brings rows.
    buildGrid();
    buildReport();
    // Stored as active: the list is open as soon as the window exists.
    Q_Inconsistencia->Open();

    sEmpresaContabil = NomeEmpresa(EmpresaAtual().toDouble());
    // Both ends are formatted from the same server date-time with the same pattern, so the text
    // has the form "<date> a <date>" with one date on both sides.
    const QString from = FormatDateTime(QStringLiteral("dd/mm/yyyy"), DataHoraServidor());
    const QString to = FormatDateTime(QStringLiteral("dd/mm/yyyy"), DataHoraServidor());
    sPeriodoContabil = from + QStringLiteral(" a ") + to;
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia() {
    // Cleared only while it still points at this window, so a newer window stored there is left
    // alone.
    if (F_ProcessarContabilizacaoInconsistencia == this)
        F_ProcessarContabilizacaoInconsistencia = nullptr;
    // The report reads the query through its pipeline: it goes first.
    delete Relatorio;
    // Q_Relatorio, the pipeline, is released after this body by its unique_ptr, once the report
    // that refers to it is gone.
    Relatorio = nullptr;
}

void TF_ProcessarContabilizacaoInconsistencia::buildGrid() {
    cxGrid1 = new TcxGrid(ClientArea);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    auto* layout = new QVBoxLayout(ClientArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cxGrid1);

    TCustomDBGrid* view = cxGrid1->TableView();
    view->setTitleAlignment(Qt::AlignCenter);
    // Field names as the query returns them; the grid matches names without regard to case.
    const struct {
        const char* field;
        const char* title;
    } columns[] = {{"CODIGO_EMPRESA", "Empresa"}, {"DATA", "Data"},           {"CHAVE", "Chave"},
                   {"ESPECIE", "Espécie"},        {"DOCUMENTO", "Documento"}, {"DESCRICAO", "Descrição"}};
    QStringList shown;
    for (const auto& c : columns) {
        view->setFieldTitle(QLatin1String(c.field), QString::fromUtf8(c.title));
        shown << QLatin1String(c.field);
    }
    // These six whatever else the table holds; the whole error text is
    // under the grid, in the description's tool tip and in the report.
    view->setShownFields(shown);
    // The short columns as wide as their values, the description, the
    // column people read, the rest of the window.
    view->setFitColumnsToContents(true);
    // Hovering a description cell shows the whole DESCRICAO_ERRO of the same row; if the query has
    // no such field, the column has no tool tip.
    view->setFieldToolTip(QStringLiteral("DESCRICAO"), QStringLiteral("DESCRICAO_ERRO"));
    // Given after the titles and shown fields, which the grid keeps by name and applies when its
    // model is set and on every reset.
    view->setDataSet(Q_Inconsistencia);
    cxGrid1->Footer()->addSummary(QStringLiteral("CODIGO_EMPRESA"), TSummaryKind::skCount, QStringLiteral("Total:,0"));
    cxGrid1->setFooterVisible(true);

    MemoDescricao = new QPlainTextEdit(ClientArea);
    MemoDescricao->setObjectName(QStringLiteral("MemoDescricao"));
    MemoDescricao->setReadOnly(true);
    MemoDescricao->setFocusPolicy(Qt::ClickFocus);
    MemoDescricao->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Four lines; a longer text scrolls.
    MemoDescricao->setFixedHeight(MemoDescricao->fontMetrics().lineSpacing() * 4 +
                                  2 * (MemoDescricao->frameWidth() + 4));
    // The memo goes under the grid, sized above to four lines: a line spacing of 16 and a frame of
    // 1 give 16 * 4 + 2 * (1 + 4) = 74 pixels.
    layout->addWidget(MemoDescricao);
    // The grid's current row follows the keys and clicks; a reopened list
    // stands on its first row again, or on none.
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TF_ProcessarContabilizacaoInconsistencia::showCurrentDescription);
    connect(view->model(), &QAbstractItemModel::modelReset, this,
            &TF_ProcessarContabilizacaoInconsistencia::showCurrentDescription);
}

void TF_ProcessarContabilizacaoInconsistencia::showCurrentDescription() {
    TCustomDBGrid* view = cxGrid1->TableView();
    // The whole-text field's index in the query is used as the grid-model column for the current
    // row. With no current cell, a closed query or no such field, the memo is emptied.
    const QModelIndex current = view->currentIndex();
    TField* whole = Q_Inconsistencia->Active() ? Q_Inconsistencia->FindField(QStringLiteral("DESCRICAO_ERRO")) : nullptr;
    const QString text = current.isValid() && whole
                             ? view->model()->index(current.row(), whole->Index()).data().toString()
                             : QString();
    // Replaced only when different: both connected signals can fire for one change, and setting
    // the same text again would put the memo back at its start.
    if (MemoDescricao->toPlainText() != text)
        MemoDescricao->setPlainText(text);
}

void TF_ProcessarContabilizacaoInconsistencia::buildReport() {
    Q_Relatorio = std::make_unique<TppDBPipeline>(Q_Inconsistencia, QStringLiteral("Q_Relatorio"));
    Relatorio = new TppReport();
    Relatorio->setObjectName(QStringLiteral("Relatorio"));
    Relatorio->setDataPipeline(Q_Relatorio.get());
    // The header labels are filled at print time from the strings the constructor read.
    Relatorio->BeforePrint = [this] { RelatorioBeforePrint(); };
    TppPrinterSetup& page = Relatorio->PrinterSetup;
    page.PaperSize = 9;
    page.Orientation = QPageLayout::Portrait;
    page.PaperWidth = 210.079;
    page.PaperHeight = 296.863;
    page.MarginTop = kMargin;
    page.MarginLeft = kMargin;
    page.MarginRight = kMargin;
    page.MarginBottom = 19.05;
    page.DocumentName = QStringLiteral("Report");

    const QFont italic9 = ReportFont(9, false, true);
    const QFont plain8 = ReportFont(8);
    const QFont plain9 = ReportFont(9);

    // Header layout in millimetres within 27 high: title right-justified at the top, a rule at
    // 7.6, company and period lines at 9.0 and 13.8, a rule at 19.6, column headings at 20.8 and a
    // closing rule at 25.6.
    TppBand& header = Relatorio->Header();
    header.Height = 27.0;
    header.AddLabel(QStringLiteral("Relação Inconsistências Contabilização"), QRectF(99.748, 0.5, 97.102, 6.4),
                    ReportFont(14, true), TppTextAlignment::taRightJustified);
    addRule(header, 7.6);
    header.AddLabel(QStringLiteral("Empresa:"), QRectF(0, 9.0, 15.0, 4.2), italic9);
    // Pointer kept so RelatorioBeforePrint can set the caption; "-" shows only until then.
    pplbEmpresa = &header.AddLabel(QStringLiteral("-"), QRectF(15.61, 9.0, 180.0, 4.2), italic9);
    pplbEmpresa->Name = QStringLiteral("pplbEmpresa");
    header.AddLabel(QStringLiteral("Período:"), QRectF(0, 13.8, 15.0, 4.2), italic9);
    pplbPeriodo = &header.AddLabel(QStringLiteral("-"), QRectF(15.61, 13.8, 180.0, 4.2), italic9);
    pplbPeriodo->Name = QStringLiteral("pplbPeriodo");
    addRule(header, 19.6);
    // Each heading is a 30-wide label starting at its column's left; Data, Documento and Descrição
    // start exactly where their values do.
    const struct {
        const char* caption;
        double left;
    } headings[] = {{"Empresa", 0.794}, {"Data", 13.229},      {"Chave", 40.217},
                    {"Espécie", 49.477}, {"Documento", 86.519}, {"Descrição", 107.95}};
    for (const auto& h : headings)
        header.AddLabel(QString::fromUtf8(h.caption), QRectF(h.left, 20.8, 30.0, 3.8), plain8);
    addRule(header, 25.6);

    TppBand& detail = Relatorio->Detail();
    // Each detail field is 3.6 high at 0.3 from the band top, leaving a small gap inside the 4.2
    // row.
    detail.Height = 4.2;
    detail.AddDBText(QStringLiteral("CODIGO_EMPRESA"), QRectF(0.529, 0.3, 11.113, 3.6), plain8,
                     TppTextAlignment::taRightJustified);
    detail.AddDBText(QStringLiteral("DATA"), QRectF(13.229, 0.3, 16.933, 3.6), plain8);
    detail.AddDBText(QStringLiteral("CHAVE"), QRectF(30.956, 0.3, 17.463, 3.6), plain8,
                     TppTextAlignment::taRightJustified);
    detail.AddDBText(QStringLiteral("ESPECIE"), QRectF(49.213, 0.3, 35.983, 3.6), plain8);
    detail.AddDBText(QStringLiteral("DOCUMENTO"), QRectF(86.519, 0.3, 20.638, 3.6), plain8);
    // The report prints the whole error text, not the 250-character descrição, and Stretch lets a
    // long text grow the row to as many lines as it needs.
    auto& description = detail.Add<TppDBMemo>(QStringLiteral("DESCRICAO_ERRO"));
    description.setBounds(107.95, 0.3, 85.461, 3.6);
    description.Font = plain8;
    description.DataField = QStringLiteral("DESCRICAO_ERRO");
    description.Stretch = true;

    // Footer: a rule, the system name on the left, and the print date and page number on the
    // right.
    TppBand& footer = Relatorio->Footer();
    footer.Height = 6.0;
    addRule(footer, 0.5);
    footer.AddLabel(QStringLiteral("Vorna - Sistemas Corporativos - RB"), QRectF(0, 1.5, 80.0, 4.2), plain9);
    footer.AddLabel(QStringLiteral("Emissão:"), QRectF(138.377, 1.5, 14.0, 4.2), plain9);
    auto& printed = footer.Add<TppSystemVariable>(QStringLiteral("Emissao"));
    printed.setBounds(152.5, 1.5, 22.0, 4.2);
    printed.Font = plain9;
    printed.VarType = TppVarType::vtPrintDateTime;
    printed.DisplayFormat = QStringLiteral("dd/mm/yyyy");
    footer.AddLabel(QStringLiteral("Pag.:"), QRectF(178.859, 1.5, 8.0, 4.2), plain9);
    auto& pageNo = footer.Add<TppSystemVariable>(QStringLiteral("Pagina"));
    pageNo.setBounds(186.85, 1.5, 10.0, 4.2);
    pageNo.Font = plain9;
    pageNo.Alignment = TppTextAlignment::taRightJustified;
    pageNo.VarType = TppVarType::vtPageNo;
}

// Always goes to the printer, after the dialog; the rows are whatever the query holds when the
// button is pressed.
void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(QObject*) {
    Relatorio->DeviceType = TppDeviceType::Printer;
    Relatorio->ShowPrintDialog = true;
    Relatorio->Print();
}

// Runs before each print, so the header shows the company and period read by the constructor in
// place of the "-" placeholders.
void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint() {
    pplbEmpresa->Caption = sEmpresaContabil;
    pplbPeriodo->Caption = sPeriodoContabil;
}

} // namespace vorna
