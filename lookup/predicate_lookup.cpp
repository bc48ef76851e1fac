/*
 * Builds the common search dialog and its helpers. The constructor makes the toolbar (OK, Cancela,
 * Localiza), a search panel (column, operator, text, letter case), the query and two popup menus
 * whose keys are bound to controls. A subclass attaches its grid with setGrid and lays it out with
 * placeUnderPanel; setSearchStyle shows or hides the panel. Once the query is open,
 * fillSearchColumns lists its columns and requireOpenArguments checks the caller's 1-based numbers
 * against them. Each search goes through runSearch, which applies the column, case, operator and
 * text, reopens the query and counts at most two rows; a title click re-sorts through
 * DBGrid1TitleClick.
 */
#include "lookup/predicate_lookup.h"

#include "forms/wait_cursor.h"
#include "forms/custom_db_grid.h"
#include "forms/global_form5.h"
#include "forms/tool_bar_strip.h"
#include "platform/app/dispatch.h"
#include "platform/core/exception.h"
#include "platform/db/query.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace vorna {

namespace {

// Adds an entry with its key and key scope; the WindowShortcut entries built with it answer
// anywhere in the dialog because the constructor also adds them to the dialog.
QAction* menuAction(QMenu* menu, const QString& text, const QKeySequence& key, Qt::ShortcutContext context) {
    QAction* a = menu->addAction(text);
    a->setShortcut(key);
    a->setShortcutContext(context);
    return a;
}

} // namespace

namespace {

// The keys of a menu while the focus is inside its control. The window
// system offers a key to the focused widget and then to its parents before
// the window's shortcuts; whichever of them this filter watches takes it.
class MenuKeys : public QObject {
public:
    // Parented to the watched control, so the filter is deleted with it; the menu is held weakly,
    // and entryFor returns null once it is gone.
    MenuKeys(QWidget* scope, QMenu* menu) : QObject(scope), menu_(menu) {}

    // Accepting ShortcutOverride keeps the window's own shortcuts (OK1 also uses Return) from
    // taking the key, so the KeyPress reaches this filter, which triggers the entry. Returning
    // true for both events keeps the control itself from handling the key as well.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        QAction* entry = entryFor(*key);
        if (!entry)
            return false;
        key->accept();
        if (event->type() == QEvent::KeyPress)
            entry->trigger();
        return true;
    }

private:
    // Disabled entries never match. Example: Enter on the number pad arrives as Key_Enter with
    // KeypadModifier; the modifier is dropped and the key becomes Return, so it matches an entry
    // whose shortcut is Return.
    QAction* entryFor(const QKeyEvent& key) const {
        if (!menu_)
            return nullptr;
        // Enter on the number pad is Enter.
        const int code = key.key() == Qt::Key_Enter ? int(Qt::Key_Return) : key.key();
        const QKeySequence pressed(QKeyCombination(key.modifiers() & ~Qt::KeypadModifier, Qt::Key(code)));
        for (QAction* entry : menu_->actions())
            if (entry->isEnabled() && entry->shortcuts().contains(pressed))
                return entry;
        return nullptr;
    }

    QPointer<QMenu> menu_;
};

} // namespace

// Closes the query when the closer leaves scope, also when an exception passes through.
TQueryCloser::~TQueryCloser() { query_->Close(); }

void BindMenuKeys(QWidget* scope, QMenu* menu) {
    // The entries' own shortcuts would answer only while the menu is open.
    for (QAction* entry : menu->actions())
        entry->setShortcutContext(Qt::WidgetShortcut);
    // The filter is a child of scope, so it lives exactly as long as the control it watches.
    scope->installEventFilter(new MenuKeys(scope, menu));
}

// resultField is 1-based: 1 reads Fields(0). 0, or a number above the column count, throws before
// any field is read.
QVariant ResultValue(const TQuery& query, int resultField) {
    RequireEntry(QStringLiteral("result column"), resultField, ResultColumnNames(query));
    return query.Fields(resultField - 1).Value();
}

QStringList ResultColumnNames(const TQuery& query) {
    QStringList names;
    for (int i = 0; i < query.FieldCount(); ++i)
        names << query.Fields(i).FieldName();
    return names;
}

// Accepts 1 to entries.size(); otherwise throws and lists every entry numbered from 1. Example:
// number 4 against ID and NOME gives "The lookup has no result column 4; there are 2: 1 ID, 2
// NOME"; with no entries the message ends "there is none".
void RequireEntry(const QString& what, int number, const QStringList& entries) {
    if (number >= 1 && number <= entries.size())
        return;
    QStringList listed;
    for (int i = 0; i < entries.size(); ++i)
        listed << QStringLiteral("%1 %2").arg(i + 1).arg(entries.at(i));
    const QString there = entries.isEmpty() ? QStringLiteral("there is none")
                                             : QStringLiteral("there are %1: %2").arg(entries.size()).arg(listed.join(QStringLiteral(", ")));
    throw Exception(QStringLiteral("The lookup has no %1 %2; %3").arg(what).arg(number).arg(there));
}

// Fetches only as many rows as needed to reach limit. Example: limit 2, one row fetched and more
// pending: fetchMore(1) runs, and a five-row result gives 2, read as "two or more". A closed or
// empty query gives 0 without fetching.
int CountRowsUpTo(TQuery& query, int limit) {
    if (!query.Active() || query.IsEmpty())
        return 0;
    if (query.fetchedCount() < limit && !query.allFetched())
        query.fetchMore(limit - query.fetchedCount());
    return std::min(query.fetchedCount(), limit);
}

// The options set the search caption, the operator list and whether it is bold, the order of the
// case buttons, what Enter does in the panel and whether Localiza waits for text.
TPredicateLookup::TPredicateLookup(const Options& options, QWidget* parent) : QDialog(parent), options_(options) {
    setWindowTitle(QStringLiteral("Pesquisa "));
    resize(options.size);
    const TFormFrame frame = BuildFormFrame(this, Qt::black);
    Panel_ToolBar = frame.strip;
    ClientArea = frame.client;
    SetToolBarItemVisible(Panel_ToolBar->ToolBar1, Panel_ToolBar->Panel_Separator_1, false);

    QStyle* st = style();
    B_OK = Panel_ToolBar->AddSpeedButton(QStringLiteral("B_OK"), QStringLiteral("&OK"), QString(),
                                         st->standardIcon(QStyle::SP_DialogOkButton));
    B_Cancela = Panel_ToolBar->AddSpeedButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString(),
                                              st->standardIcon(QStyle::SP_DialogCancelButton));
    ToolButton1 = Panel_ToolBar->AddDivider(QStringLiteral("ToolButton1"));
    B_Localiza = Panel_ToolBar->AddSpeedButton(QStringLiteral("B_Localiza"), options.searchCaption,
                                               QStringLiteral("Localiza um registro"),
                                               st->standardIcon(QStyle::SP_FileDialogContentsView));

    Panel1 = new QWidget(ClientArea);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems(options.operators);
    if (options.boldOperators) {
        QFont f = ComboBox2->font();
        f.setBold(true);
        ComboBox2->setFont(f);
    }
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    RB_Maiusculas = new QRadioButton(QStringLiteral("&Maiúsculas"), Panel1);
    RB_Maiusculas->setObjectName(QStringLiteral("RB_Maiusculas"));
    RB_Minusculas = new QRadioButton(QStringLiteral("Mi&núsculas"), Panel1);
    RB_Minusculas->setObjectName(QStringLiteral("RB_Minusculas"));
    RB_Identico = new QRadioButton(QStringLiteral("&Idêntico"), Panel1);
    RB_Identico->setObjectName(QStringLiteral("RB_Identico"));
    // Upper case is the starting choice; LetterCase also falls back to Upper when neither of the
    // other two buttons is checked.
    RB_Maiusculas->setChecked(true);

    auto* panel = new QGridLayout(Panel1);
    panel->setContentsMargins(6, 6, 6, 4);
    panel->setHorizontalSpacing(6);
    panel->setVerticalSpacing(4);
    panel->addWidget(new QLabel(QStringLiteral("Pesquisar por"), Panel1), 0, 0);
    panel->addWidget(new QLabel(QStringLiteral("Operador"), Panel1), 0, 1);
    panel->addWidget(new QLabel(QStringLiteral("Texto"), Panel1), 0, 2);
    panel->addWidget(ComboBox1, 1, 0);
    panel->addWidget(ComboBox2, 1, 1);
    panel->addWidget(Word_Search, 1, 2);
    panel->setColumnStretch(0, 2);
    panel->setColumnStretch(1, 1);
    panel->setColumnStretch(2, 3);
    auto* cases = new QHBoxLayout();
    // Only the visual order of the three case buttons changes; the button that starts checked does
    // not.
    const QList<QRadioButton*> order = options.lowerCaseFirst
                                           ? QList<QRadioButton*>{RB_Minusculas, RB_Maiusculas, RB_Identico}
                                           : QList<QRadioButton*>{RB_Maiusculas, RB_Minusculas, RB_Identico};
    for (QRadioButton* rb : order)
        cases->addWidget(rb);
    cases->addStretch(1);
    panel->addLayout(cases, 2, 0, 1, 3);
    setTabOrder(ComboBox1, ComboBox2);
    setTabOrder(ComboBox2, Word_Search);

    Query = new TQuery(this);
    Query->setObjectName(QStringLiteral("Query"));
    Query->setDatabaseName(QStringLiteral("Data_Base"));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Localizar1 = menuAction(PopupMenu1, options.searchCaption, QKeySequence(Qt::Key_F3), Qt::WindowShortcut);
    OK1 = menuAction(PopupMenu1, QStringLiteral("OK"), QKeySequence(Qt::Key_Return), Qt::WindowShortcut);
    Cancela1 = menuAction(PopupMenu1, QStringLiteral("Cancela"), QKeySequence(Qt::Key_Escape), Qt::WindowShortcut);
    // Adding the entries to the dialog makes F3, Return and Escape work while the popup menu is
    // closed.
    addActions({Localizar1, OK1, Cancela1});
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Localizar2 = PopupMenu2->addAction(options.panelSearchesOnEnter ? QStringLiteral("&Localizar")
                                                                    : QStringLiteral("Localizar"));
    // This Return competes with OK1's Return; inside searchKeys the MenuKeys filter claims it
    // first, so Enter there searches instead of confirming.
    Localizar2->setShortcut(QKeySequence(Qt::Key_Return));
    // Enter in the search text (in the twin: anywhere in the search panel)
    // searches instead of confirming.
    QWidget* searchKeys = options.panelSearchesOnEnter ? Panel1 : static_cast<QWidget*>(Word_Search);
    searchKeys->setContextMenuPolicy(Qt::CustomContextMenu);
    BindMenuKeys(searchKeys, PopupMenu2);

    connectHandler(B_OK, &QToolButton::clicked, this, [this] { Confirm(); });
    connectHandler(OK1, &QAction::triggered, this, [this] { Confirm(); });
    connectHandler(B_Cancela, &QToolButton::clicked, this, [this] { Cancel(); });
    connectHandler(Cancela1, &QAction::triggered, this, [this] { Cancel(); });
    connectHandler(B_Localiza, &QToolButton::clicked, this, [this] { B_LocalizaClick(B_Localiza); });
    connectHandler(Localizar1, &QAction::triggered, this, [this] { B_LocalizaClick(Localizar1); });
    // Moving the focus to the grid after searching from the text means the next Return reaches OK1
    // and confirms the current row. The isVisible check also covers a search while the dialog is
    // hidden, and the grid check covers a dialog with no grid attached.
    const auto searchFromText = [this] {
        B_LocalizaClick(Localizar2);
        if (isVisible() && grid_)
            grid_->setFocus();
    };
    connectHandler(Localizar2, &QAction::triggered, this, searchFromText);
    connectHandler(searchKeys, &QWidget::customContextMenuRequested, this,
                   [this, searchKeys](const QPoint& at) { PopupMenu2->popup(searchKeys->mapToGlobal(at)); });
    // Only the toolbar button follows the text; F3 (Localizar1) and the panel's Enter still search
    // while the text is empty.
    if (options.searchFollowsText) {
        B_Localiza->setEnabled(false);
        connectHandler(Word_Search, &QLineEdit::textChanged, this,
                       [this](const QString& text) { B_Localiza->setEnabled(!text.isEmpty()); });
    }
}

TPredicateLookup::~TPredicateLookup() = default;

// Shows Query read-only in the grid and wires it to the dialog: a right click opens PopupMenu1, a
// double click confirms, and a title click goes through the virtual DBGrid1TitleClick, so a
// subclass's override receives it. The grid is kept in grid_ for FormShow and the focus after a
// search.
void TPredicateLookup::setGrid(TCustomDBGrid* grid) {
    grid_ = grid;
    grid->setDataSet(Query);
    grid->setReadOnly(true);
    grid->setTitleBold(true);
    grid->setTitleClickEnabled(true);
    grid->setAutoFitColumns(true);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connectHandler(grid, &QWidget::customContextMenuRequested, this,
                   [this](const QPoint& at) { PopupMenu1->popup(grid_->viewport()->mapToGlobal(at)); });
    connectHandler(grid, &QAbstractItemView::doubleClicked, this, [this] { Confirm(); });
    connectHandler(grid, &TCustomDBGrid::titleClicked, this, [this](int column) { DBGrid1TitleClick(column); });
}

// Hands the operator and value to the namespace-level Predicado, unchanged.
TPredicado TPredicateLookup::Predicado(const QString& operador, const QString& valor) const {
    return vorna::Predicado(operador, valor);
}

TLetterCase TPredicateLookup::LetterCase() const {
    if (RB_Minusculas->isChecked())
        return TLetterCase::Lower;
    if (RB_Identico->isChecked())
        return TLetterCase::Identical;
    return TLetterCase::Upper;
}

// The panel sits on top at its natural height; the grid gets all the remaining height.
void TPredicateLookup::placeUnderPanel(QWidget* grid) {
    auto* layout = new QVBoxLayout(ClientArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(grid, 1);
}

// With the panel off, F3 and the toolbar's Localiza button go with it, and FormShow focuses the
// grid instead of the text; requireOpenArguments then checks only the result column.
void TPredicateLookup::setSearchStyle(bool on) {
    searchStyle_ = on;
    Panel1->setVisible(on);
    SetToolBarItemVisible(Panel_ToolBar->ToolBar1, B_Localiza, on);
    ToolButton1->setVisible(on);
    Localizar1->setEnabled(on);
}

// Entries follow the query's column order, so entry n of the combo is the column RequireEntry
// numbers n.
void TPredicateLookup::fillSearchColumns() {
    ComboBox1->clear();
    for (int i = 0; i < Query->FieldCount(); ++i)
        ComboBox1->addItem(Query->Fields(i).FieldName());
}

// Runs while the query is open and before the window shows. The first bad number throws, so a bad
// operator is reported only when both column numbers are valid.
void TPredicateLookup::requireOpenArguments(int resultField, int defaultField, int defaultOperator) const {
    const QStringList columns = ResultColumnNames(*Query);
    RequireEntry(QStringLiteral("result column"), resultField, columns);
    if (!searchStyle_)
        return;
    RequireEntry(QStringLiteral("column to search by"), defaultField, columns);
    QStringList operators;
    for (int i = 0; i < ComboBox2->count(); ++i)
        operators << ComboBox2->itemText(i);
    RequireEntry(QStringLiteral("operator"), defaultOperator, operators);
}

// Returns 0, 1 or 2, where 2 means two or more, so a caller can tell an empty result, a single
// match and a choice without fetching everything.
int TPredicateLookup::runSearch() {
    TWaitCursor wait;
    ApplySearch(*Query, ComboBox1->currentText(), LetterCase(), ComboBox2->currentText(), Word_Search->text());
    Query->Open();
    return CountRowsUpTo(*Query, 2);
}

void TPredicateLookup::B_LocalizaClick(QObject*) { runSearch(); }

// A grid column without a field name leaves the query untouched; otherwise the sort is applied and
// the query reopened.
void TPredicateLookup::DBGrid1TitleClick(int column) {
    TWaitCursor wait;
    const QString field = grid_->FieldName(column);
    if (field.isEmpty())
        return;
    ApplySort(*Query, field);
    Query->Open();
}

// Selecting the text lets the user type a new search over the last one without clearing it first.
void TPredicateLookup::FormShow() {
    if (searchStyle_) {
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else if (grid_) {
        grid_->setFocus();
    }
}

// Shows coming from the window system, such as a restore, are skipped, so the dialog is centred
// and focused only when the program shows it. FormShow is handed to dispatch instead of being
// called here directly.
void TPredicateLookup::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    CenterOnScreen(this);
    dispatch(this, [this] { FormShow(); });
}

} // namespace vorna
