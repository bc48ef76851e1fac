/*
 * Implements the plain lookup dialog, which runs a statement the caller writes into Query using
 * the LIKE parameter WordSearch. Open reads the rows before showing the window. On confirmation it
 * returns column ResultField of the current row and keeps every column of that row in Results. A
 * search only rebinds the parameter and reopens the query. A click on a grid title instead
 * rewrites the statement text through SortedByTitle and carries the parameter values across. The
 * shared pointer F_PesquisaGlobal is cleared when the instance it names is destroyed.
 */
#include "lookup/pesquisa_global.h"

#include "forms/wait_cursor.h"
#include "forms/db_grid.h"
#include "forms/global_form5.h"
#include "forms/tool_bar_strip.h"
#include "lookup/lookup_text.h"
#include "lookup/predicate_lookup.h"
#include "platform/app/dialogs.h"
#include "platform/app/dispatch.h"
#include "platform/core/exception.h"
#include "platform/db/query.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <vector>

namespace vorna {

// The destructor clears this pointer when it names the instance being destroyed.
TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;

QString SortedByTitle(const QString& text, const QString& field) {
    const QString lower = text.toLower();
    const qsizetype w = lower.indexOf(QLatin1String("where"));
    const qsizetype o = lower.indexOf(QLatin1String("order by"));
    // The text ends with a line break, which no clause takes with it.
    qsizetype end = text.size();
    if (text.endsWith(QLatin1String("\r\n")))
        end -= 2;
    else if (text.endsWith(QLatin1Char('\n')))
        end -= 1;
    // The lambda returns an empty string when a clause would begin at or after its stopping point.
    const auto part = [&](qsizetype from, qsizetype to) { return from < to ? text.mid(from, to - from) : QString(); };
    QString head = text;
    QString condition;
    QString order;
    if (w >= 0 && o < 0) {
        // The offsets 6 and 9 skip the keyword plus one following character: "where" has 5 letters
        // and "order by" has 8.
        condition = part(w + 6, end);
        head = text.left(w);
    } else if (w < 0 && o >= 0) {
        order = part(o + 9, end);
        head = text.left(o);
    } else if (w >= 0 && o >= 0) {
        condition = part(w + 6, o);
        order = part(o + 9, end);
        head = text.left(w);
    }
    QString sorted = head;
    if (!condition.isEmpty())
        sorted += QStringLiteral(" where ") + condition.trimmed();
    const QString quoted = QuotedName(field);
    // The direction toggles only when the text already orders ascending by this very column,
    // written in exactly this form. Any other text, including one ordered descending by it, gets
    // ascending.
    const QString direction = text.contains(QStringLiteral(" order by ") + quoted + QStringLiteral(" ASC /* ORDER ASC */"))
                                  ? QStringLiteral(" DESC /* ORDER DESC */")
                                  : QStringLiteral(" ASC /* ORDER ASC */");
    // The old order clause is dropped in every case. When it was exactly the bare quoted field, no
    // order is written at all. Otherwise, including an order this function wrote with its
    // direction comment, the new order replaces it.
    if (order != quoted)
        sorted += QStringLiteral(" order by ") + quoted + direction;
    return sorted;
}

// Builds the widgets and wires the actions. Query is owned by the dialog and reads from the
// database named Data_Base.
TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    resize(426, 336);
    const TFormFrame frame = BuildFormFrame(this, Qt::black);
    Panel_ToolBar = frame.strip;
    SetToolBarItemVisible(Panel_ToolBar->ToolBar1, Panel_ToolBar->Panel_Separator_1, false);
    QStyle* st = style();
    B_OK = Panel_ToolBar->AddSpeedButton(QStringLiteral("B_OK"), QStringLiteral("&OK"), QString(),
                                         st->standardIcon(QStyle::SP_DialogOkButton));
    B_Cancela = Panel_ToolBar->AddSpeedButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString(),
                                              st->standardIcon(QStyle::SP_DialogCancelButton));

    Panel1 = new QWidget(frame.client);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    RB_Conteudo = new QRadioButton(QStringLiteral("Conteúdo"), Panel1);
    RB_Conteudo->setToolTip(QStringLiteral("Considera o conteúdo do campo para executar a pesquisa"));
    RB_Conteudo->setChecked(true);
    RB_IniciadoPor = new QRadioButton(QStringLiteral("Iniciado por"), Panel1);
    RB_IniciadoPor->setToolTip(QStringLiteral("Considera o início do campo para executar a pesquisa"));
    RB_FinalizadoPor = new QRadioButton(QStringLiteral("Finalizado por"), Panel1);
    RB_FinalizadoPor->setToolTip(QStringLiteral("Considera o final do campo para executar a pesquisa"));
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    B_Pesquisa = new QToolButton(Panel1);
    B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));
    B_Pesquisa->setText(QStringLiteral("&Pesquisar"));
    auto* modes = new QHBoxLayout();
    modes->addWidget(new QLabel(QStringLiteral("Modo de Pesquisa:"), Panel1));
    modes->addWidget(RB_Conteudo);
    modes->addWidget(RB_IniciadoPor);
    modes->addWidget(RB_FinalizadoPor);
    modes->addStretch(1);
    auto* text = new QHBoxLayout();
    text->addWidget(Word_Search, 1);
    text->addWidget(B_Pesquisa);
    auto* panel = new QVBoxLayout(Panel1);
    panel->setContentsMargins(6, 4, 6, 4);
    panel->addLayout(modes);
    panel->addLayout(text);

    DBGrid1 = new TDBGrid(frame.client);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    auto* layout = new QVBoxLayout(frame.client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(DBGrid1, 1);

    Query = new TQuery(this);
    Query->setObjectName(QStringLiteral("Query"));
    Query->setDatabaseName(QStringLiteral("Data_Base"));
    DBGrid1->setDataSet(Query);
    DBGrid1->setReadOnly(true);
    DBGrid1->setTitleBold(true);
    DBGrid1->setTitleClickEnabled(true);
    DBGrid1->setAutoFitColumns(true);

    // The grid's menu answers its keys while the grid has the focus, the
    // search panel's Enter anywhere in the panel: Enter searches from the
    // panel and confirms from the grid.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = PopupMenu1->addAction(QStringLiteral("&Pesquisar"));
    Pesquisar1->setShortcut(QKeySequence(Qt::Key_F3));
    OK1 = PopupMenu1->addAction(QStringLiteral("OK"));
    OK1->setShortcut(QKeySequence(Qt::Key_Return));
    Cancela1 = PopupMenu1->addAction(QStringLiteral("Cancela"));
    Cancela1->setShortcut(QKeySequence(Qt::Key_Escape));
    BindMenuKeys(DBGrid1, PopupMenu1);
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Localizar1 = PopupMenu2->addAction(QStringLiteral("&Localizar"));
    Localizar1->setShortcut(QKeySequence(Qt::Key_Return));
    BindMenuKeys(Panel1, PopupMenu2);
    Panel1->setContextMenuPolicy(Qt::CustomContextMenu);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);

    // OK, the menu's OK and a double click on a row all accept the dialog, so Open takes the row
    // at the grid's current record.
    connectHandler(B_OK, &QToolButton::clicked, this, [this] { accept(); });
    connectHandler(OK1, &QAction::triggered, this, [this] { accept(); });
    connectHandler(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { accept(); });
    connectHandler(B_Cancela, &QToolButton::clicked, this, [this] { reject(); });
    connectHandler(Cancela1, &QAction::triggered, this, [this] { reject(); });
    connectHandler(B_Pesquisa, &QToolButton::clicked, this, [this] { B_PesquisaClick(B_Pesquisa); });
    connectHandler(Pesquisar1, &QAction::triggered, this, [this] { B_PesquisaClick(Pesquisar1); });
    // After a search from the panel, the focus moves to the grid. The next Enter then reaches
    // PopupMenu1's OK and confirms, instead of searching again.
    const auto searchFromPanel = [this] {
        B_PesquisaClick(Localizar1);
        DBGrid1->setFocus();
    };
    connectHandler(Localizar1, &QAction::triggered, this, searchFromPanel);
    connectHandler(DBGrid1, &TCustomDBGrid::titleClicked, this, [this](int column) { DBGrid1TitleClick(column); });
    connectHandler(DBGrid1, &QWidget::customContextMenuRequested, this,
                   [this](const QPoint& at) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(at)); });
    connectHandler(Panel1, &QWidget::customContextMenuRequested, this,
                   [this](const QPoint& at) { PopupMenu2->popup(Panel1->mapToGlobal(at)); });
}

TF_PesquisaGlobal::~TF_PesquisaGlobal() {
    if (F_PesquisaGlobal == this)
        F_PesquisaGlobal = nullptr;
}

QVariant TF_PesquisaGlobal::Open() {
    const TQueryCloser closeQuery(Query);
    // The rows are read before the window shows, so that a statement the
    // database refuses, or a result column it does not have, is said before
    // there is a dialog to answer.
    Pesquisar1->setEnabled(WordSearch);
    // The text is cleared on every Open, but the radio buttons keep the mode from the last use.
    Word_Search->clear();
    // Without the panel, WordSearch keeps whatever value the caller bound. With the panel, the
    // empty text binds "%%" in Conteúdo mode, which LIKE matches against any non-null value.
    if (WordSearch)
        setSearchParameter();
    Query->Close();
    Query->Open();
    RequireEntry(QStringLiteral("result column"), ResultField, ResultColumnNames(*Query));
    if (exec() != QDialog::Accepted)
        return QVariant();
    // On an empty result, both the return value and each element of Results are null, and Results
    // still holds one entry per column. Results is replaced only when the dialog is accepted.
    const QVariant value = Query->IsEmpty() ? QVariant() : Query->Fields(ResultField - 1).Value();
    QVariantList row;
    for (int i = 0; i < Query->FieldCount(); ++i)
        row << (Query->IsEmpty() ? QVariant() : Query->Fields(i).Value());
    Results = row;
    return value;
}

// Index 1 is the first column. An index past the last column raises, and so does any index before
// a confirmed Open has filled Results.
QVariant TF_PesquisaGlobal::GetResults(int index) const {
    if (index < 1 || index > Results.size())
        throw Exception(QStringLiteral("The lookup's last choice has no column %1").arg(index));
    return Results.at(index - 1);
}

// The typed text is always mapped to capitals here, whatever the letter case. The checked radio
// button decides where the % goes, with Finalizado por as the fallback when neither of the first
// two is checked. For "ab" this gives "%AB%", "AB%" or "%AB".
void TF_PesquisaGlobal::setSearchParameter() {
    const QString text = SearchCase(Word_Search->text(), TLetterCase::Upper).trimmed();
    QString pattern;
    if (RB_Conteudo->isChecked())
        pattern = QLatin1Char('%') + text + QLatin1Char('%');
    else if (RB_IniciadoPor->isChecked())
        pattern = text + QLatin1Char('%');
    else
        pattern = QLatin1Char('%') + text;
    Query->ParamByName(QStringLiteral("WordSearch")).setAsString(pattern);
}

// Sender is not used. Because only the parameter changes, the statement text, and with it any
// title-click order, stays as it was.
void TF_PesquisaGlobal::B_PesquisaClick(QObject*) {
    setSearchParameter();
    Query->Close();
    Query->Open();
}

// Called through dispatch from showEvent.
void TF_PesquisaGlobal::FormShow() {
    // The query was opened by Open, on the empty search text.
    if (WordSearch) {
        Panel1->show();
        Word_Search->setFocus();
    } else {
        Panel1->hide();
        DBGrid1->setFocus();
    }
}

void TF_PesquisaGlobal::DBGrid1TitleClick(int column) {
    TWaitCursor wait;
    // A title without a field name does nothing.
    const QString field = DBGrid1->FieldName(column);
    if (field.isEmpty())
        return;
    const QString old = Query->SQL().Text();
    // The caller's parameters survive the new text.
    std::vector<std::pair<QString, TParam>> kept;
    for (int i = 0; i < Query->ParamCount(); ++i)
        kept.emplace_back(Query->Params(i).Name(), Query->Params(i));
    Query->SQL().setLines({SortedByTitle(old, field)});
    // Only the names still present in the new text get their values back, since FindParam may find
    // no parameter for the others.
    for (const auto& [name, value] : kept)
        if (TParam* p = Query->FindParam(name))
            p->AssignValue(value);
    // If the reordered statement fails, a message is shown and the old text and parameter values
    // are restored and reopened. Abort then ends the handler, leaving the earlier order in place.
    try {
        Query->Close();
        Query->Open();
    } catch (const std::exception&) {
        Dialogs().message(QStringLiteral("Erro no filtro!"), MessageKind::Error);
        Query->SQL().setText(old);
        for (const auto& [name, value] : kept)
            if (TParam* p = Query->FindParam(name))
                p->AssignValue(value);
        Query->Close();
        Query->Open();
        Abort();
    }
}

// Spontaneous show events come from the window system. Only the program's own show centres the
// dialog, and it passes FormShow to dispatch rather than running it inside the event.
void TF_PesquisaGlobal::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    CenterOnScreen(this);
    dispatch(this, [this] { FormShow(); });
}

} // namespace vorna
