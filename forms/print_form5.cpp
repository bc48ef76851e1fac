/*
 * Serves as the base dialog for report windows: a toolbar with view, print, setup, export, send
 * and exit buttons (setup, export and send are hidden), a print dialog, a workbook writer and
 * captions in three languages. Each button's click looks up its handler in clicks_ at click time;
 * FormCreate, queued through dispatch after construction, takes the view and print handlers bound
 * then and wraps them in guarded, which leaves the focused field first and refuses a second click
 * while one runs. Every key in the application passes the window's event filter first. Helpers
 * open the preview window, send a report to a PDF file, write query rows to a spreadsheet in two
 * ways and open the export window.
 */
#include "forms/print_form5.h"

#include "forms/wait_cursor.h"
#include "data/data_module_library.h"
#include "forms/global_form5.h"
#include "forms/key_preview.h"
#include "forms/preview.h"
#include "forms/relatorio_exportar.h"
#include "forms/tool_bar_strip.h"
#include "forms/xls_writer.h"
#include "platform/app/application.h"
#include "platform/app/dialogs.h"
#include "platform/app/dispatch.h"
#include "platform/app/print_dialog.h"
#include "platform/core/exception.h"
#include "platform/core/format_settings.h"
#include "platform/db/query.h"
#include "platform/db/value_convert.h"
#include "platform/lang/si_lang.h"
#include "platform/lang/si_lang_dispatcher.h"
#include "platform/report/report.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QLocale>
#include <QShowEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <optional>
#include <vector>

namespace vorna {

namespace {

// Frees a window made by the form factory once its caller is done with it,
// also when the caller fails.
template <class T>
class ReleaseGuard {
public:
    // Holds a reference to the caller's pointer, so it releases whatever window the pointer holds
    // when the scope ends, even by an exception, and then nulls it; the guard is not copyable, so
    // the release happens once.
    explicit ReleaseGuard(T*& window) : window_(window) {}
    ~ReleaseGuard() {
        if (window_)
            TApplication::Release(window_);
        window_ = nullptr;
    }
    ReleaseGuard(const ReleaseGuard&) = delete;
    ReleaseGuard& operator=(const ReleaseGuard&) = delete;

private:
    T*& window_;
};

const QString kOverwrite = QStringLiteral("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?");
const QString kExported = QStringLiteral("Relatório exportado com sucesso");

// Asks before a file is replaced; false when the user said No.
bool mayWrite(const QString& caminho) {
    if (!QFileInfo::exists(caminho))
        return true;
    return Dialogs().message(kOverwrite, MessageKind::Warning, Button::Yes | Button::No) == Button::Yes;
}

// The text of a field as a spreadsheet user would type it, read back: a
// number in the library's number format, else a date in its short date
// format (with or without a time), else nothing.
std::optional<double> readNumber(const QString& text) {
    // With "," as the decimal separator, "1234,5" becomes "1234.5" and then 1234.5, while
    // "1.234,5" is refused because of its "."; an empty text or one that does not parse gives
    // nullopt, and the caller then tries it as a date.
    QString t = text.trimmed();
    if (t.isEmpty() || t.contains(QLatin1Char('.')))
        return std::nullopt;  // no thousands separators, as the format's reader takes none
    t.replace(FormatSettings().DecimalSeparator, QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// The patterns are tried in order: a day/month/year text with no time matches the first and gets
// midnight; one with hours and minutes matches the second. No match gives an invalid QDateTime.
QDateTime readDate(const QString& text) {
    const QString t = text.trimmed();
    for (const char* pattern : {"d/M/yyyy", "d/M/yyyy H:mm", "d/M/yyyy H:mm:ss"}) {
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(pattern));
        if (dt.isValid())
            return dt;
    }
    return {};
}

// The date and time of a date field on the query's row. Read from the stored
// text where it is one: a spreadsheet cell needs the parts, not a moment in
// the local time zone, and converting every value would cost more than the
// rest of the export.
void readDateAndTime(const TField& f, QDate& date, QTime& time) {
    // With no stored value, date and time stay as the caller passed them. A stored string is split
    // into its parts by IsoToDateAndTime; anything else, or a string it rejects, goes through
    // AsDateTime.
    const QVariant raw = f.StoredValue();
    if (raw.isNull())
        return;  // day 0
    if (raw.typeId() == QMetaType::QString && IsoToDateAndTime(raw.toString(), date, time))
        return;
    const QDateTime dt = f.AsDateTime();
    date = dt.date();
    time = dt.time();
}

// A count in words, "1 célula" / "2 células", with the thousands grouped
// as Brazilians write them.
QString counted(int n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(n),
                                       QString::fromUtf8(n == 1 ? one : many));
}

// The question after a workbook export, telling first what the workbook
// could not hold as the rows had it.
QString completionText(const TXlsSaveNotes& notes) {
    QString text = QStringLiteral("Exportação concluída! \r\n");
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    if (notes.cutCells > 0) {
        text += QStringLiteral("%1 com mais de %2 caracteres %3 (%4%5).\r\n")
                    .arg(counted(notes.cutCells, "célula", "células"), br.toString(TXlsWriter::kMaxCellChars),
                         notes.cutCells == 1 ? QStringLiteral("foi cortada") : QStringLiteral("foram cortadas"),
                         notes.cutCells == 1 ? QString() : QStringLiteral("a primeira: "), notes.firstCutCell);
    }
    if (notes.replacedChars > 0) {
        text += QStringLiteral("%1 por \"\uFFFD\".\r\n")
                    .arg(counted(notes.replacedChars, "caractere inválido foi substituído",
                                 "caracteres inválidos foram substituídos"));
    }
    if (notes.droppedChars > 0) {
        text += QStringLiteral("%1 que a planilha não aceita (como o NUL) %2.\r\n")
                    .arg(counted(notes.droppedChars, "caractere", "caracteres"),
                         notes.droppedChars == 1 ? QStringLiteral("foi retirado") : QStringLiteral("foram retirados"));
    }
    if (!notes.continuationSheets.isEmpty()) {
        const QStringList& sheets = notes.continuationSheets;
        text += sheets.size() == 1
                    ? QStringLiteral("As linhas além de %1 continuam na planilha \"%2\".\r\n")
                          .arg(br.toString(notes.rowLimit), sheets.front())
                    : QStringLiteral("As linhas além de %1 continuam nas planilhas \"%2\" a \"%3\".\r\n")
                          .arg(br.toString(notes.rowLimit), sheets.front(), sheets.back());
    }
    return text + QStringLiteral("Deseja visualizar a planilha?");
}

} // namespace

// The DeferCreate constructor builds the window without FormCreate; this one also queues
// FormCreate through dispatch, so its errors go to the application's handler.
TF_Print_Form5::TF_Print_Form5(QWidget* parent) : TF_Print_Form5(parent, DeferCreate{}) {
    dispatch(this, [this] { FormCreate(this); });
}

TF_Print_Form5::TF_Print_Form5(QWidget* parent, DeferCreate) : QDialog(parent) {
    build();
    translate();
    // Keyboard preview: the window sees the keys of its controls first.
    qApp->installEventFilter(this);
}

TF_Print_Form5::~TF_Print_Form5() = default;

// The window has a fixed size of 481 by 199 and no minimize or maximize buttons; the toolbar's
// parts are taken from the strip that BuildFormFrame makes.
void TF_Print_Form5::build() {
    setObjectName(QStringLiteral("F_Print_Form5"));
    setWindowTitle(QStringLiteral("Relatorio"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(481, 199);
    const TFormFrame frame = BuildFormFrame(this, Qt::black);
    Panel_ToolBar = frame.strip;
    ClientArea = frame.client;
    Panel_TopToolBar = Panel_ToolBar->Panel_TopToolBar;
    ToolBar1 = Panel_ToolBar->ToolBar1;
    Bevel_Panel = Panel_ToolBar->Bevel_Panel;
    // The report toolbar's first button sits at the very left.
    SetToolBarItemVisible(ToolBar1, Panel_ToolBar->Panel_Separator_1, false);

    QStyle* st = style();
    B_Visualiza = Panel_ToolBar->AddSpeedButton(QStringLiteral("B_Visualiza"), QStringLiteral("&Visualiza"),
                                                QStringLiteral("Exibir o relatório em vídeo"),
                                                st->standardIcon(QStyle::SP_FileDialogContentsView));
    B_Imprime = Panel_ToolBar->AddSpeedButton(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                                              QStringLiteral("Imprimir o relatório"),
                                              st->standardIcon(QStyle::SP_DialogSaveButton));
    B_Configura = Panel_ToolBar->AddSpeedButton(QStringLiteral("B_Configura"), QStringLiteral("&Configura"),
                                                QStringLiteral("Configurar a impressora"),
                                                st->standardIcon(QStyle::SP_FileDialogDetailedView));
    B_Exportar = Panel_ToolBar->AddSpeedButton(QStringLiteral("B_Exportar"), QStringLiteral("E&xportar"),
                                               QStringLiteral("Exportar"), st->standardIcon(QStyle::SP_ArrowRight));
    B_Envia = Panel_ToolBar->AddSpeedButton(QStringLiteral("B_Envia"), QStringLiteral("&Envia"),
                                            QStringLiteral("Enviar E-mail"), st->standardIcon(QStyle::SP_ArrowUp));
    B_Sair = Panel_ToolBar->AddSpeedButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                                           QStringLiteral("Fechar a janela"),
                                           st->standardIcon(QStyle::SP_DialogCloseButton));
    ToolButton1 = Panel_ToolBar->AddDivider(QStringLiteral("ToolButton1"));
    // Setup, export and send stay hidden; B_Exportar and B_Envia get no handler here, so a click
    // on either does nothing until one is bound.
    SetToolBarItemVisible(ToolBar1, B_Configura, false);
    SetToolBarItemVisible(ToolBar1, B_Exportar, false);
    SetToolBarItemVisible(ToolBar1, B_Envia, false);

    PrintDialog1 = new TPrintDialog(this);
    PrintDialog1->setObjectName(QStringLiteral("PrintDialog1"));
    // Lets the user pick a page range in the print dialog.
    PrintDialog1->Options().allowPageRange = true;

    XLS = std::make_unique<TXlsWriter>();

    // Every toolbar button runs the handler bound to it at the time of the
    // click, through dispatch: its errors go to the application's handler.
    for (QToolButton* b : {B_Visualiza, B_Imprime, B_Configura, B_Exportar, B_Envia, B_Sair}) {
        connectHandler(b, &QToolButton::clicked, this, [this, b] {
            if (const TNotifyEvent handler = clicks_.value(b))
                handler(b);
        });
    }
    // setOnClick replaces any handler a button already has, so a later call rebinds it.
    setOnClick(B_Visualiza, [this](QObject* s) { B_VisualizaClick(s); });
    setOnClick(B_Imprime, [this](QObject* s) { B_ImprimeClick(s); });
    setOnClick(B_Sair, [this](QObject* s) { B_SairClick(s); });
    setOnClick(B_Configura, [this](QObject* s) { B_ConfiguraClick(s); });
}

// Each control gets three captions and hints, in Portuguese, Spanish and English order; the
// dispatcher that picks among them is attached only when DataModule_Library exists.
void TF_Print_Form5::translate() {
    siLang_F_Print_Form5 = new TsiLang(this);
    siLang_F_Print_Form5->setObjectName(QStringLiteral("siLang_F_Print_Form5"));
    siLang_F_Print_Form5->setCaptions(this, {QStringLiteral("Relatorio"), QStringLiteral("Reporte"), QStringLiteral("Report")});
    siLang_F_Print_Form5->setCaptions(B_Visualiza, {QStringLiteral("&Visualiza"), QStringLiteral("&Ver"), QStringLiteral("&View")});
    siLang_F_Print_Form5->setHints(B_Visualiza, {QStringLiteral("Exibir o relatório em vídeo"),
                                                 QStringLiteral("Vea el informe en video"),
                                                 QStringLiteral("View the report on video")});
    siLang_F_Print_Form5->setCaptions(B_Imprime, {QStringLiteral("&Imprime"), QStringLiteral("&Imprime"), QStringLiteral("&Print")});
    siLang_F_Print_Form5->setHints(B_Imprime, {QStringLiteral("Imprimir o relatório"), QStringLiteral("Imprimir el informe"),
                                               QStringLiteral("Print the report")});
    siLang_F_Print_Form5->setCaptions(B_Configura, {QStringLiteral("&Configura"), QStringLiteral("&Configura"), QStringLiteral("Se&tup")});
    siLang_F_Print_Form5->setHints(B_Configura, {QStringLiteral("Configurar a impressora"),
                                                 QStringLiteral("Configurar la impresora"), QStringLiteral("Printer setup")});
    siLang_F_Print_Form5->setCaptions(B_Envia, {QStringLiteral("&Envia"), QStringLiteral("&Envia"), QStringLiteral("&Send")});
    siLang_F_Print_Form5->setHints(B_Envia, {QStringLiteral("Enviar E-mail"), QStringLiteral("Enviar correo"),
                                             QStringLiteral("Send E-mail")});
    siLang_F_Print_Form5->setCaptions(B_Sair, {QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit")});
    siLang_F_Print_Form5->setHints(B_Sair, {QStringLiteral("Fechar a janela"), QStringLiteral("Cierre la ventana"),
                                            QStringLiteral("Close the window")});
    if (DataModule_Library)
        siLang_F_Print_Form5->setDispatcher(DataModule_Library->siLangDispatcher_Main);
}

void TF_Print_Form5::setOnClick(QToolButton* button, TNotifyEvent handler) { clicks_.insert(button, std::move(handler)); }

// The handlers bound to the view and print buttons when this runs are kept, and the buttons are
// rebound to guarded wrappers that call them; a handler bound to these buttons later replaces its
// wrapper and runs without the guard. BotaoClicado starts false, so the first click is allowed.
void TF_Print_Form5::FormCreate(QObject*) {
    TApplication::ProcessMessages();
    EventoVisualizaFilho = OnClick(B_Visualiza);
    EventoImprimeFilho = OnClick(B_Imprime);
    setOnClick(B_Visualiza, [this](QObject* s) { guarded(EventoVisualizaFilho, s); });
    setOnClick(B_Imprime, [this](QObject* s) { guarded(EventoImprimeFilho, s); });
    BotaoClicado = false;
}

// BotaoClicado is cleared by Clear's destructor on every exit after it is set, a throwing handler
// included, so one failed run does not block the next click. A field that refuses to lose the
// focus, such as a TNumEdit holding a value outside its range, leaves focusWidget() set.
void TF_Print_Form5::guarded(const TNotifyEvent& handler, QObject* Sender) {
    // The field being edited is left first, so its exit check runs before
    // the report starts. A check that fails keeps the focus in its field
    // (it has told the user why): then nothing starts.
    if (QWidget* focused = focusWidget()) {
        focused->clearFocus();
        if (focusWidget())
            Abort();
    }
    if (BotaoClicado)
        Abort();  // a second click while a preview or print runs
    BotaoClicado = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{BotaoClicado};
    if (handler)
        handler(Sender);
}

// The default view and print handlers do nothing.
void TF_Print_Form5::FormShow(QObject*) {}
void TF_Print_Form5::B_VisualizaClick(QObject*) {}
void TF_Print_Form5::B_ImprimeClick(QObject*) {}
void TF_Print_Form5::B_SairClick(QObject*) { close(); }
void TF_Print_Form5::ToolButton6Click(QObject*) { close(); }
// The setup chosen here is used by every report given to UsePrinterSetup.
void TF_Print_Form5::B_ConfiguraClick(QObject*) { PrintDialog1->Execute(); }

// A null report is ignored; the report prints through PrintDialog1, so the setup made with
// B_Configura applies to it.
void TF_Print_Form5::UsePrinterSetup(TppReport* Report) {
    if (!Report)
        return;
    Report->PrinterChoice = PrintDialog1;
    // The user finds the job in the queue by the report's name, the window's
    // title, in the language the window shows.
    Report->JobName = windowTitle();
}

// When EnterRuleKeyPress accepts the key, the focus moves to the next control.
void TF_Print_Form5::FormKeyPress(QObject*, QChar& Key) {
    if (EnterRuleKeyPress(this, Key))
        focusNextPrevChild(true);
}

// PreviewKeyPress's result decides whether the event stops here or goes on to its target.
bool TF_Print_Form5::eventFilter(QObject* watched, QEvent* event) {
    return PreviewKeyPress(this, watched, event, [this](QChar& key) { FormKeyPress(this, key); });
}

// Centring only at the first showing the program makes keeps later showings where the user left
// the window; FormShow runs through dispatch at every showing the program makes.
void TF_Print_Form5::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    if (!placed_) {
        placed_ = true;
        CenterOnScreen(this);
    }
    dispatch(this, [this] { FormShow(this); });
}

// The printer setup is applied before the preview opens, so printing from the preview uses it; the
// guard releases the preview window when Execute returns or throws.
void TF_Print_Form5::Preview(QObject*, TppReport* Report) {
    TF_Preview* F_Preview = nullptr;
    Application().CreateForm(F_Preview);
    ReleaseGuard<TF_Preview> release(F_Preview);
    UsePrinterSetup(Report);
    F_Preview->Execute(Report);
}

// The export window is given the query, the report and the column count before it runs modally,
// and it is released afterwards.
void TF_Print_Form5::exportar_relatorio(TQuery* Q_Registro, TppReport* ppRelatorio, int NumeroTotalColunas) {
    TF_RelatorioExportar* F_RelatorioExportar = nullptr;
    Application().CreateForm(F_RelatorioExportar);
    ReleaseGuard<TF_RelatorioExportar> release(F_RelatorioExportar);
    F_RelatorioExportar->Q_Registro = Q_Registro;
    F_RelatorioExportar->ppRelatorio = ppRelatorio;
    F_RelatorioExportar->NumeroTotalColunas = NumeroTotalColunas;
    F_RelatorioExportar->exec();
}

// The header labels come from the query as given, while the rows come from the forward pass. The
// column types are read once before the pass, so each cell only switches on its column's type.
// Only exceptions derived from std::exception reach the error box.
void TF_Print_Form5::exportar_excel2(TQuery* Q_Registro, const QString& caminho) {
    try {
        XLS->FileName = caminho;
        XLS->AddSheet();
        XLS->setFirstSheetName(QStringLiteral("Relatório"));
        TQuery& shown = *Q_Registro;
        // The rows are read in one forward pass from the first, so an
        // export of any length holds one row at a time.
        const TForwardPass pass(shown);
        TQuery& q = pass.Rows();
        const int fields = q.FieldCount();
        std::vector<TFieldType> types;
        for (int c = 0; c < fields; ++c)
            types.push_back(q.Fields(c).DataType());
        const TXlsSaveNotes notes = XLS->Save([&](TXlsSheet& sheet) {
            for (int c = 0; c < fields; ++c) {
                const TField& f = shown.Fields(c);
                const QString label = f.DisplayLabel().isEmpty() ? f.FieldName() : f.DisplayLabel();
                sheet.WriteText(0, c, label);
                // The column is at least 10 wide, or the label's length plus 2, e.g. 14 for a
                // label of 12 characters.
                sheet.SetColumnWidth(c, std::max<qsizetype>(10, label.size() + 2));
            }
            // Row 0 holds the labels, so data starts at row 1.
            int row = 1;
            for (; !q.Eof(); q.Next(), ++row) {
                for (int c = 0; c < fields; ++c) {
                    const TField& f = q.Fields(c);
                    switch (types[c]) {
                    case TFieldType::ftFloat: sheet.WriteNumber(row, c, f.AsFloat()); break;
                    case TFieldType::ftInteger: sheet.WriteInteger(row, c, f.AsInteger()); break;
                    case TFieldType::ftDate:
                    case TFieldType::ftDateTime: {
                        QDate date;
                        QTime time;
                        readDateAndTime(f, date, time);
                        // The last argument marks a date-only field, so the cell drops the time
                        // part.
                        sheet.WriteDateTime(row, c, date, time, types[c] == TFieldType::ftDate);
                        break;
                    }
                    case TFieldType::ftBlob:
                        // Bytes are no text: the cell says what is there.
                        sheet.WriteText(row, c, f.IsNull() ? QString() : QStringLiteral("(BLOB)"));
                        break;
                    case TFieldType::ftString:
                    case TFieldType::ftMemo:
                        // Texts go on as the database gave them.
                        sheet.WriteText(row, c, f.AsUtf8());
                        break;
                    // Any other type is written as the field's display text.
                    default: sheet.WriteText(row, c, f.AsString()); break;
                    }
                }
            }
        });
        // Only Yes opens the workbook.
        if (Dialogs().message(completionText(notes), MessageKind::Confirmation, Button::Yes | Button::No,
                              QStringLiteral(".:: Processo Concluído ::.")) == Button::Yes)
            openExported(caminho);
    } catch (const std::exception& e) {
        // The box's first line blames a missing office program whatever
        // happened; the second says what did.
        Dialogs().message(QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: "
                                         "Office ou OpenOffice.\r\n") +
                              ExceptionMessage(e),
                          MessageKind::Information);
    }
}

// When the spreadsheet program cannot be started, the user gets a warning instead.
void TF_Print_Form5::openExported(const QString& caminho) {
    if (Dialogs().openInSpreadsheet(caminho))
        return;
    Dialogs().message(QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\n"
                                     "Verifique se algum destes softwares estão instalado!"),
                      MessageKind::Warning, Button::Ok, QStringLiteral(".:: Advertência ::."));
}

// The report is sent to a PDF file at caminho with no print dialog; the device type, the file name
// and the dialog setting stay on the report after this returns.
void TF_Print_Form5::exportar_pdf(TppReport* ppRelatorio, const QString& caminho) {
    if (!mayWrite(caminho))
        return;
    ppRelatorio->DeviceType = TppDeviceType::PDFFile;
    ppRelatorio->TextFileName = caminho;
    ppRelatorio->ShowPrintDialog = false;
    ppRelatorio->Print();
    Dialogs().message(kExported, MessageKind::Information);
}

// A column count of 0 exports every field; any other count exports that many fields from the
// first. q.First() moves the caller's query, which is left at its end once the export is done. The
// wait cursor covers the reading and the saving and ends before the message box.
void TF_Print_Form5::exportar_excel(TQuery* Q_Registro, const QString& caminho, int NumeroTotalColunas) {
    if (!mayWrite(caminho))
        return;
    TQuery& q = *Q_Registro;
    const int columns = NumeroTotalColunas == 0 ? q.FieldCount() : NumeroTotalColunas;
    // A fresh single-sheet workbook each time, as a new spreadsheet
    // application instance would make.
    TXlsWriter book;
    book.FileName = caminho;
    {
        TWaitCursor wait;
        q.First();
        // Each column starts at 8.43 wide and only grows.
        std::vector<double> widths(static_cast<size_t>(std::max(columns, 0)), 8.43);
        book.Save([&](TXlsSheet& sheet) {
            for (int r = 1; !q.Eof(); q.Next(), ++r) {
                for (int c = 1; c <= columns; ++c) {
                    const TField& f = q.Fields(c - 1);
                    double& width = widths[static_cast<size_t>(c - 1)];
                    // The header row is written while the first record is read, so an empty query
                    // gives a workbook with no header. A label wider than the column sets it to
                    // the label's length plus 3, e.g. 12 for a label of 9 characters.
                    if (r == 1) {
                        const QString label = f.DisplayLabel().isEmpty() ? f.FieldName() : f.DisplayLabel();
                        if (width < label.size())
                            width = static_cast<double>(label.size()) + 3;
                        sheet.WriteText(0, c - 1, label);
                    }
                    const QString text = f.AsString();
                    // A value longer than the column sets it to its length plus 5, e.g. 25 for 20
                    // characters; null fields never widen a column.
                    if (!f.IsNull() && width < text.size())
                        width = static_cast<double>(text.size()) + 5;
                    // A cell becomes a number first, then a date (date only when its time is
                    // midnight), else text; e.g. "12,5" with a decimal comma is stored as the
                    // number 12.5.
                    if (const auto number = readNumber(text))
                        sheet.WriteNumber(r, c - 1, *number);
                    else if (const QDateTime date = readDate(text); date.isValid())
                        sheet.WriteDateTime(r, c - 1, date.date(), date.time(), date.time() == QTime(0, 0));
                    else
                        sheet.WriteText(r, c - 1, text);
                }
            }
            for (int c = 0; c < columns; ++c)
                sheet.SetColumnWidth(c, widths[static_cast<size_t>(c)]);
        });
    }
    Dialogs().message(kExported, MessageKind::Information);
}

} // namespace vorna
