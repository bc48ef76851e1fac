/*
 * Lets the user choose a company, a warehouse and up to seven unit-price table numbers, checks
 * each field against the database as it is left, and runs Q_Relatorio (the Ven119Statement query)
 * into the report that BuildVen119Report lays out, for preview, printing or export. FormShow
 * reloads the company list, selects the host's company and restores the saved table numbers.
 * Hiding the window writes them back through FormClose. A failed field check tells the user,
 * clears the field and calls Abort; checkOnExit then puts the focus back into that field and
 * rethrows. A modal showing first compares the server's clock with the local one.
 */
#include "reports/price_tables/rtabela_preco_multiplas.h"

#include "data/data_services.h"
#include "forms/global_form5.h"
#include "forms/num_edit.h"
#include "forms/tool_bar_strip.h"
#include "lookup/pesquisa_global5.h"
#include "platform/app/application.h"
#include "platform/app/dialogs.h"
#include "platform/app/dispatch.h"
#include "platform/core/exception.h"
#include "platform/db/query.h"
#include "platform/lang/si_lang.h"
#include "platform/lang/si_lang_dispatcher.h"
#include "platform/report/db_pipeline.h"
#include "platform/report/report.h"
#include "platform/report/report_items.h"
#include "reports/price_tables/filtros_ven119.h"
#include "reports/price_tables/ven119.h"

#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QSignalBlocker>
#include <QToolButton>
#include <cmath>

namespace vorna {

// Set elsewhere; the destructor clears it only when it still points at the window being destroyed.
TF_RTabelaPrecoMultiplas* F_RTabelaPrecoMultiplas = nullptr;

bool ClocksAgree(const QDateTime& server, const QDateTime& local) {
    // Compared in whole milliseconds, so that exactly three hours passes
    // whatever the binary rounding of day fractions would make of it.
    constexpr qint64 tolerance = 3LL * 60 * 60 * 1000;
    // llabs makes the order of the two clocks irrelevant: server 10:00:00.000 and local
    // 13:00:00.000 differ by 10,800,000 ms, which equals the tolerance and passes, while
    // 13:00:00.001 fails.
    return std::llabs(server.msecsTo(local)) <= tolerance;
}

namespace {

// A bold navy label beside a field, where the looked-up description of the field's value is shown.
QLabel* valueLabel(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    label->setPalette(p);
    return label;
}

// The flat button with the file-dialog icon beside a field; its click opens that field's lookup,
// and F3 in the field clicks it.
QToolButton* lookupButton(QWidget* parent, const QString& name) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setIcon(parent->style()->standardIcon(QStyle::SP_FileDialogContentsView));
    b->setFocusPolicy(Qt::NoFocus);  // a speed button never takes the focus
    return b;
}

// A company code as the listing and condition texts carry it: the number it
// is, without decimals for a whole one.
QString codeText(double code) { return QString::number(code, 'g', 15); }

} // namespace

// The base is constructed with creation deferred: build() makes the widgets and queries, and the
// handlers are wired before FormCreate runs.
TF_RTabelaPrecoMultiplas::TF_RTabelaPrecoMultiplas(QWidget* parent) : TF_Print_Form5(parent, DeferCreate{}) {
    build();
    // "&Imprime" runs the same handler, which tells the two apart by sender.
    setOnClick(B_Imprime, [this](QObject* s) { B_VisualizaClick(s); });
    // Users want the table in a spreadsheet too: the base's export button is
    // shown here.
    SetToolBarItemVisible(ToolBar1, B_Exportar, true);
    setOnClick(B_Exportar, [this](QObject* s) { guarded([this](QObject* e) { B_ExportarClick(e); }, s); });
    FormCreate(this);
}

TF_RTabelaPrecoMultiplas::~TF_RTabelaPrecoMultiplas() {
    if (F_RTabelaPrecoMultiplas == this)
        F_RTabelaPrecoMultiplas = nullptr;
    // The report reads Q_Relatorio through its pipeline: it goes first.
    delete ppRelatorio;
    ppRelatorio = nullptr;
}

void TF_RTabelaPrecoMultiplas::build() {
    setObjectName(QStringLiteral("F_RTabelaPrecoMultiplas"));
    setWindowTitle(QStringLiteral("Relatório Múltiplas Tabelas de Preço"));
    siLang_F_Print_Form5->setCaptions(this, {QStringLiteral("Relatório Múltiplas Tabelas de Preço")});
    setFixedSize(614, 349);
    QWidget* area = ClientArea;
    // Rows are 25 apart from y = 12: row 0 is the company, row 1 the warehouse and rows 2–8 the
    // tables. Tabela 1 sits at 12 + 2·25 = 62 and Tabela 7 at 212; a button starts at 90 + 91 + 2
    // = 183 and its description at 90 + 91 + 30 = 211.
    constexpr int labelLeft = 8, labelWidth = 76, fieldLeft = 90, fieldWidth = 91, rowHeight = 25;

    auto* empresa = new QLabel(QStringLiteral("Empresa"), area);
    empresa->setGeometry(labelLeft, 12, labelWidth, 21);
    empresa->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cmbEmpresa = new QComboBox(area);
    cmbEmpresa->setObjectName(QStringLiteral("cmbEmpresa"));
    cmbEmpresa->setGeometry(fieldLeft, 12, 420, 21);

    auto* almox = new QLabel(QStringLiteral("Almoxarifado"), area);
    almox->setGeometry(labelLeft, 12 + rowHeight, labelWidth, 21);
    almox->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edtAlmoxarifado = new TNumEdit(area);
    edtAlmoxarifado->setObjectName(QStringLiteral("edtAlmoxarifado"));
    edtAlmoxarifado->setAlignment(TAlignment::taRightJustify);
    edtAlmoxarifado->setDecimals(0);
    edtAlmoxarifado->setShowSeparator(false);
    edtAlmoxarifado->setGeometry(fieldLeft, 12 + rowHeight, fieldWidth, 21);
    btnAlmoxarifado = lookupButton(area, QStringLiteral("btnAlmoxarifado"));
    btnAlmoxarifado->setGeometry(fieldLeft + fieldWidth + 2, 12 + rowHeight, 23, 21);
    lblAlmoxarifado = valueLabel(area, QStringLiteral("lblAlmoxarifado"));
    lblAlmoxarifado->setGeometry(fieldLeft + fieldWidth + 30, 12 + rowHeight, 295, 21);

    for (int i = 0; i < 7; ++i) {
        const int top = 12 + (i + 2) * rowHeight;
        auto* label = new QLabel(QStringLiteral("Tabela %1").arg(i + 1), area);
        label->setGeometry(labelLeft, top, labelWidth, 21);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edtTabela[i] = new QLineEdit(area);
        edtTabela[i]->setObjectName(QStringLiteral("edtTabela%1").arg(i + 1));
        edtTabela[i]->setGeometry(fieldLeft, top, fieldWidth, 21);
        btnTabela[i] = lookupButton(area, QStringLiteral("btnTabela%1").arg(i + 1));
        btnTabela[i]->setGeometry(fieldLeft + fieldWidth + 2, top, 23, 21);
        txtTabela[i] = valueLabel(area, QStringLiteral("txtTabela%1").arg(i + 1));
        txtTabela[i]->setGeometry(fieldLeft + fieldWidth + 30, top, 295, 21);
        // `i` is captured by value, so each button opens the lookup of its own row.
        connectHandler(btnTabela[i], &QToolButton::clicked, this, [this, i] { btnTabelaClick(i); });
    }
    setTabOrder(cmbEmpresa, edtAlmoxarifado);
    setTabOrder(edtAlmoxarifado, edtTabela[0]);
    for (int i = 0; i + 1 < 7; ++i)
        setTabOrder(edtTabela[i], edtTabela[i + 1]);

    // Going through checkOnExit means a failed warehouse check puts the focus back into the
    // warehouse field.
    edtAlmoxarifado->OnExit = [this](QObject*) { checkOnExit(edtAlmoxarifado, [this] { edtAlmoxarifadoExit(); }); };
    // F3 clears the key and clicks the lookup button, the same as clicking it with the mouse.
    edtAlmoxarifado->OnKeyDown = [this](QObject*, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_F3) {
            key = 0;
            btnAlmoxarifado->click();
        }
    };
    connectHandler(btnAlmoxarifado, &QToolButton::clicked, this, [this] { btnAlmoxarifadoClick(); });
    // fillCompanies adds one item per Q_Empresa row in the query's order, so item `index` is
    // record `index + 1` and the cursor follows the list. An index of -1 (no selection) or a
    // closed query leaves the cursor where it is.
    connectHandler(cmbEmpresa, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && Q_Empresa->Active())
            Q_Empresa->setRecNo(index + 1);
    });

    // Only companies for which PERMISSAO_EMPRESA gives 1 and which have a row in parametros,
    // ordered by name. The displayed name carries the code in parentheses, and ALMOXARIFADO_PADRAO
    // gives FormShow its default warehouse.
    Q_Empresa = new TQuery(this);
    Q_Empresa->setObjectName(QStringLiteral("Q_Empresa"));
    Q_Empresa->setDatabaseName(QStringLiteral("Data_Base"));
    Q_Empresa->SQL().setLines({QStringLiteral("select /*PRG# 351*/ emp.codigo_empresa,"),
                               QStringLiteral("       '('||to_char(emp.codigo_empresa,'09')||') '||emp.razao_social razao_social  ,"),
                               QStringLiteral("       p.ALMOXARIFADO_PADRAO"),
                               QStringLiteral("from vorna_fis.empresa emp    ,"),
                               QStringLiteral("     vorna_ven.parametros p"),
                               QStringLiteral("where p.codigo_empresa =   emp.codigo_empresa"),
                               QStringLiteral(" and VORNA.PERMISSAO_EMPRESA(emp.CODIGO_EMPRESA)=1"),
                               QStringLiteral("order by emp.razao_social")});

    // Its parameters CODIGO_EMPRESA, TABELA1 to TABELA7 and CODIGO_ALMOXARIFADO are set by
    // openReportQuery. The pipeline is owned through the unique_ptr; the report is deleted by hand
    // in the destructor.
    Q_Relatorio = new TQuery(this);
    Q_Relatorio->setObjectName(QStringLiteral("Q_Relatorio"));
    Q_Relatorio->setDatabaseName(QStringLiteral("Data_Base"));
    Q_Relatorio->SQL().setLines(Ven119Statement());
    ppDBPipeline1 = std::make_unique<TppDBPipeline>(Q_Relatorio, QStringLiteral("DBPipeline1"));
    ppRelatorio = new TppReport();
    ppRelatorio->setObjectName(QStringLiteral("ppRelatorio"));
    ppRelatorio->setDataPipeline(ppDBPipeline1.get());
    // The logo image in the report's header, filled in once by ppRelatorioBeforePrint.
    ppImage1 = &BuildVen119Report(*ppRelatorio);
    ppRelatorio->BeforePrint = [this] { ppRelatorioBeforePrint(); };

    // Exibir reads the local time through this member, so it can be replaced.
    LocalClock = [] { return QDateTime::currentDateTime(); };
}

void TF_RTabelaPrecoMultiplas::Exibir(bool modal) {
    if (!modal) {
        show();
        return;
    }
    // The window is freed once this showing is over, however it ends.
    struct Free {
        QObject* window;
        ~Free() { TApplication::Release(window); }
    } free{this};
    const QDateTime server = DataHoraServidor();
    // An emptied LocalClock falls back to the system's current time.
    const QDateTime local = LocalClock ? LocalClock() : QDateTime::currentDateTime();
    // When the clocks differ by more than three hours, the user gets a warning and the window is
    // never shown.
    if (!ClocksAgree(server, local)) {
        Dialogs().message(QStringLiteral("Data/hora do servidor é muito diferente do computador local."),
                          MessageKind::Warning, Button::Ok);
        return;
    }
    exec();
}

// The code of Q_Empresa's current record, which the list's handler keeps in step with the
// selection; every lookup and the report filter by it.
double TF_RTabelaPrecoMultiplas::SelectedCompany() const {
    if (!Q_Empresa->Active() || Q_Empresa->IsEmpty())
        return 0;
    return Q_Empresa->FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat();
}

void TF_RTabelaPrecoMultiplas::fillCompanies() {
    // Without the blocker, clear() and addItem would emit currentIndexChanged and move Q_Empresa's
    // cursor while it is being walked.
    const QSignalBlocker quiet(cmbEmpresa);
    cmbEmpresa->clear();
    for (Q_Empresa->First(); !Q_Empresa->Eof(); Q_Empresa->Next())
        cmbEmpresa->addItem(Q_Empresa->FieldByName(QStringLiteral("RAZAO_SOCIAL")).AsString(),
                            Q_Empresa->FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat());
    // Leaves the cursor on the first row, whatever the list shows afterwards.
    Q_Empresa->First();
}

void TF_RTabelaPrecoMultiplas::FormShow(QObject*) {
    // Closing and reopening reads the company list afresh on every showing.
    Q_Empresa->Close();
    Q_Empresa->Open();
    fillCompanies();
    // The host's company, the list's cursor with it.
    const double current = EmpresaAtual().toDouble();
    // -1 when the host's company is not in the permitted list: the list then has no selection and
    // the warehouse starts at 0.
    const int index = cmbEmpresa->findData(current);
    cmbEmpresa->setCurrentIndex(index);
    if (index >= 0)
        Q_Empresa->setRecNo(index + 1);
    edtAlmoxarifado->setValue(Q_Empresa->IsEmpty() || index < 0
                                  ? 0.0
                                  : Q_Empresa->FieldByName(QStringLiteral("ALMOXARIFADO_PADRAO")).AsFloat());
    // A default warehouse the company does not have leaves "<Todos>"; the
    // window opens all the same.
    dispatch(this, [this] { edtAlmoxarifadoExit(); });

    // The user's own folder, never one other users share: there they would
    // restore each other's tables, and a file another user owns could not
    // be saved over.
    TempDir = FiltrosVen119Folder();
    // The saved tables: a file that is not there or cannot be read leaves
    // the fields empty; a table that no longer passes its check ends the
    // restoring there.
    try {
        // Either the file in TempDir or an older one the current user owns in the system's
        // temporary folder; when empty, the fields keep whatever they hold.
        const QString savedPath = FiltrosVen119SavedPath(TempDir);
        if (savedPath.isEmpty())
            return;
        const QStringList saved = ReadFiltrosVen119(savedPath);
        // All seven texts are set before any of them is checked; a short list fills the missing
        // rows with empty text.
        for (int i = 0; i < 7; ++i)
            edtTabela[i]->setText(saved.value(i));
        // A failing row clears itself and shows its message. Its Abort leaves the loop through the
        // catch, so the later rows keep the restored number but get no description.
        for (int i = 0; i < 7; ++i)
            edtTabelaExit(i);
    } catch (...) {
    }
}

void TF_RTabelaPrecoMultiplas::edtTabelaExit(int row) {
    QLineEdit* edit = edtTabela[row];
    // A blank field has nothing to check and only loses its description.
    if (edit->text().trimmed().isEmpty()) {
        txtTabela[row]->clear();
        return;
    }
    // Looks up the description of the price table with this number among the company's tables of
    // price type 'UN'; a null result counts as a failure.
    const QVariant description =
        BuscaCampo(QStringLiteral("vorna_ven.tabela_preco"), QStringLiteral("descricao"),
                   QStringLiteral("numero_tabela"), edit->text(),
                   QStringLiteral("tipo_preco = 'UN' and codigo_empresa = ") + codeText(SelectedCompany()));
    if (!description.isNull()) {
        txtTabela[row]->setText(description.toString());
        return;
    }
    txtTabela[row]->clear();
    Dialogs().message(QStringLiteral("Atenção! Tabela ") + edit->text() + QStringLiteral(" não é do Tipo Único!"),
                      MessageKind::Information);
    // The number is cleared and Abort stops the exit, so checkOnExit can put the focus back into
    // the field.
    edit->clear();
    Abort();
}

void TF_RTabelaPrecoMultiplas::edtAlmoxarifadoExit() {
    // Warehouse 0 stands for every warehouse of the company; the report's statement treats 0 the
    // same way.
    if (edtAlmoxarifado->Value() == 0.0) {
        lblAlmoxarifado->setText(QStringLiteral("<Todos>"));
        return;
    }
    const QVariant name = BuscaCampo(QStringLiteral("vorna_mat.v_almoxarifado"), QStringLiteral("nome"),
                                     QStringLiteral("codigo_almoxarifado"), edtAlmoxarifado->Value(),
                                     QStringLiteral("codigo_empresa = ") + codeText(SelectedCompany()));
    if (!name.isNull()) {
        lblAlmoxarifado->setText(name.toString());
        return;
    }
    Dialogs().message(QStringLiteral("Almoxarifado não localizado para essa empresa!"), MessageKind::Information);
    // On failure the field falls back to 0, so the report would cover every warehouse rather than
    // an unknown one.
    lblAlmoxarifado->setText(QStringLiteral("<Todos>"));
    edtAlmoxarifado->setValue(0);
    Abort();
}

// Only EAbort brings the focus back; rethrowing it lets the caller see that the check stopped.
// Other exceptions pass through without touching the focus.
void TF_RTabelaPrecoMultiplas::checkOnExit(QWidget* field, const std::function<void()>& check) {
    try {
        check();
    } catch (const EAbort&) {
        field->setFocus();
        throw;
    }
}

void TF_RTabelaPrecoMultiplas::btnTabelaClick(int row) {
    // The field takes the focus first, so a failing check after the choice leaves the user in this
    // row.
    edtTabela[row]->setFocus();
    if (!F_PesquisaGlobal5)
        throw Exception(QStringLiteral("The lookup dialog is not there (the library was released)"));
    const QVariant chosen = F_PesquisaGlobal5->Open(
        QStringLiteral("select numero_tabela \"Número Tabela\", descricao \"Descrição\" from vorna_ven.tabela_preco "
                       "where tipo_preco = 'UN' and codigo_empresa = ") +
            codeText(SelectedCompany()),
        1, 2, 3, pgStyle::pgWordSearch, QString());
    // A null result from the lookup leaves the field unchanged.
    if (chosen.isNull())
        return;
    edtTabela[row]->setText(chosen.toString());
    // The chosen number is checked at once, as if the user had typed it and left the field.
    checkOnExit(edtTabela[row], [this, row] { edtTabelaExit(row); });
}

void TF_RTabelaPrecoMultiplas::btnAlmoxarifadoClick() {
    edtAlmoxarifado->setFocus();
    if (!F_PesquisaGlobal5)
        throw Exception(QStringLiteral("The lookup dialog is not there (the library was released)"));
    const QVariant chosen = F_PesquisaGlobal5->Open(
        QStringLiteral("select CODIGO_ALMOXARIFADO \"Código\", NOME \"Descrição\" from vorna_mat.v_almoxarifado "
                       "where codigo_empresa = ") +
            codeText(SelectedCompany()),
        1, 2, 3, pgStyle::pgWordSearch, QStringLiteral("Código"));
    if (chosen.isNull())
        return;
    // The warehouse field is numeric, so the chosen code goes in as a number.
    edtAlmoxarifado->setValue(chosen.toDouble());
    checkOnExit(edtAlmoxarifado, [this] { edtAlmoxarifadoExit(); });
}

void TF_RTabelaPrecoMultiplas::openReportQuery() {
    // The query is closed first so that the new parameter values take effect when it opens again.
    Q_Relatorio->Close();
    Q_Relatorio->ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(SelectedCompany());
    for (int i = 0; i < 7; ++i)
        Q_Relatorio->ParamByName(QStringLiteral("TABELA%1").arg(i + 1)).setAsString(edtTabela[i]->text().trimmed());
    Q_Relatorio->ParamByName(QStringLiteral("CODIGO_ALMOXARIFADO")).setAsFloat(edtAlmoxarifado->Value());
    Q_Relatorio->Open();
}

void TF_RTabelaPrecoMultiplas::B_ExportarClick(QObject*) {
    openReportQuery();
    // The query is opened on the current filters before the export runs.
    exportar_relatorio(Q_Relatorio, ppRelatorio, 0);
}

void TF_RTabelaPrecoMultiplas::B_VisualizaClick(QObject* Sender) {
    openReportQuery();
    // The report is shared by both buttons, so DeviceType is set on every click: B_Imprime prints
    // through the print dialog, and any other sender gets a screen preview.
    if (Sender == B_Imprime) {
        ppRelatorio->DeviceType = TppDeviceType::Printer;
        ppRelatorio->ShowPrintDialog = true;
        UsePrinterSetup(ppRelatorio);
        ppRelatorio->Print();
        return;
    }
    ppRelatorio->DeviceType = TppDeviceType::Screen;
    Preview(Sender, ppRelatorio);
}

void TF_RTabelaPrecoMultiplas::ppRelatorioBeforePrint() {
    if (logoLoaded_ || !ppImage1)
        return;
    // The flag is set before the attempt, so a logo is tried only once per window, whether it
    // loads or not.
    logoLoaded_ = true;
    try {
        if (const auto logo = LogotipoEmpresa())
            ppImage1->Picture = *logo;
    } catch (...) {
        ppImage1->Picture = QImage();  // a logo that cannot be read is left out
    }
}

void TF_RTabelaPrecoMultiplas::FormClose() {
    QStringList values;
    // The texts are saved as they stand, even blank ones and ones that failed their check.
    for (QLineEdit* edit : edtTabela)
        values << edit->text();
    // WriteFiltrosVen119 throws when the file cannot be written; the dispatched call from
    // hideEvent gets the exception.
    WriteFiltrosVen119(FiltrosVen119Path(TempDir), values);
}

bool TF_RTabelaPrecoMultiplas::eventFilter(QObject* watched, QEvent* event) {
    // Only events of the seven table fields are handled here; everything else goes straight to the
    // base.
    for (int i = 0; i < 7; ++i) {
        if (watched != edtTabela[i])
            continue;
        if (event->type() == QEvent::FocusOut) {
            // Leaving the field for another of this window runs its check;
            // another window or a menu taking the focus does not.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // The check is dispatched rather than run here, so it runs once the focus has moved; a
            // failing check then pulls the focus back. A hidden window runs no check.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isVisible())
                dispatch(this, [this, i] { checkOnExit(edtTabela[i], [this, i] { edtTabelaExit(i); }); });
        } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F3) {
            btnTabela[i]->click();
            // Returning true consumes the F3 key press, so the field never receives it.
            return true;
        }
    }
    return TF_Print_Form5::eventFilter(watched, event);
}

// Spontaneous hides come from the window system, such as minimizing, and do not save. An empty
// TempDir means there is no folder to save into.
void TF_RTabelaPrecoMultiplas::hideEvent(QHideEvent* event) {
    TF_Print_Form5::hideEvent(event);
    // However the window closes, the table numbers are kept for next time.
    if (!event->spontaneous() && !TempDir.isEmpty())
        dispatch(this, [this] { FormClose(); });
}

} // namespace vorna
