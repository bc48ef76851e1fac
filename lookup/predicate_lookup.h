#pragma once

#include "lookup/lookup_text.h"

#include <QDialog>
#include <QStringList>
#include <QVariant>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QRadioButton;
class QToolButton;

namespace vorna {

class TCustomDBGrid;
class TQuery;
class TToolBarStrip;

// What the search-and-pick dialogs that filter a wrapped statement by one of
// its columns share: the toolbar ("&OK", "&Cancela", the search button), the
// search panel (search column, operator, search text, letter case), the
// query on "Data_Base", the menus and keys (F3 searches, Enter confirms, or
// searches in the search text, Esc cancels), the search and the sort on a
// title click, both by rewriting the lines around the query's marker lines.
// The derived dialog supplies the grid and what Open builds.
class TPredicateLookup : public QDialog {
    Q_OBJECT
public:
    ~TPredicateLookup() override;

    TToolBarStrip* Panel_ToolBar;
    QToolButton* B_OK;
    QToolButton* B_Cancela;
    QAction* ToolButton1;
    QToolButton* B_Localiza;
    QWidget* Panel1;
    QComboBox* ComboBox1;  // search column
    QComboBox* ComboBox2;  // operator
    QLineEdit* Word_Search;
    QRadioButton* RB_Maiusculas;
    QRadioButton* RB_Minusculas;
    QRadioButton* RB_Identico;
    QMenu* PopupMenu1;  // window and grid: "&Localizar" (F3), "OK" (Enter), "Cancela" (Esc)
    QAction* Localizar1;
    QAction* OK1;
    QAction* Cancela1;
    QMenu* PopupMenu2;  // the search text: "Localizar" (Enter)
    QAction* Localizar2;
    TQuery* Query;

    // The comparison part of a search condition (see Predicado in
    // lookup_text.h).
    TPredicado Predicado(const QString& operador, const QString& valor) const;

    TLetterCase LetterCase() const;
    // Whether the dialog shows its search panel (search style).
    bool SearchStyle() const { return searchStyle_; }

    // The search: the condition on the chosen column goes in, the query
    // opens again. Runs from the button, F3, Enter in the search text and
    // the menus, whether or not the button is enabled.
    virtual void B_LocalizaClick(QObject* Sender);
    virtual void DBGrid1TitleClick(int column);
    void Confirm() { accept(); }
    void Cancel() { reject(); }

protected:
    struct Options {
        QSize size;
        QStringList operators;
        QString searchCaption;           // "&Localizar" or "&Pesquisar"
        bool searchFollowsText = true;   // the button is enabled only with a search text
        bool boldOperators = false;
        bool lowerCaseFirst = false;     // "Mi&núsculas" before "&Maiúsculas"
        bool panelSearchesOnEnter = false;  // the search text's Enter menu is the whole panel's
    };
    TPredicateLookup(const Options& options, QWidget* parent);

    // The grid the derived dialog shows the rows in (made by it, under
    // ClientArea after the search panel), wired here: double click confirms,
    // title clicks sort, the window menu is its menu.
    void setGrid(TCustomDBGrid* grid);
    TCustomDBGrid* grid() const { return grid_; }
    QWidget* ClientArea;

    // Puts the search panel and the grid under it into the client area.
    void placeUnderPanel(QWidget* grid);
    // Shows or hides the search panel and the search button.
    void setSearchStyle(bool on);
    // Fills the search column list with the query's result columns.
    void fillSearchColumns();
    // Before the dialog is shown: the open query has result column
    // `resultField` and, in search style, result column `defaultField` to
    // search by and operator `defaultOperator`, all counted from 1; else a
    // vorna::Exception names what is missing and what there is.
    void requireOpenArguments(int resultField, int defaultField, int defaultOperator) const;
    // Puts the search condition into the query and opens it; returns how
    // many rows it has, counting no further than two.
    int runSearch();

    void showEvent(QShowEvent* event) override;
    // In search style the search text, else the grid, takes the focus.
    virtual void FormShow();

private:
    Options options_;
    TCustomDBGrid* grid_ = nullptr;
    bool searchStyle_ = true;
};

// Closes a query when the scope that opened it ends, however it ends.
class TQueryCloser {
public:
    explicit TQueryCloser(TQuery* query) : query_(query) {}
    ~TQueryCloser();
    TQueryCloser(const TQueryCloser&) = delete;
    TQueryCloser& operator=(const TQueryCloser&) = delete;

private:
    TQuery* query_;
};

// Makes the keys of `menu`'s entries the keys of `scope`: while the focus is
// on `scope` or inside it, such a key triggers its entry before any shortcut
// of the window sees it, as a control's own menu comes before the window's
// (Enter in the search panel searches, Enter in the grid confirms). A key of
// a disabled entry is left to the window. The menu's entries keep their keys
// for showing only.
void BindMenuKeys(QWidget* scope, QMenu* menu);

// Column `resultField` (from 1) of the query's current row; throws
// vorna::Exception naming the column when the query has no such column.
QVariant ResultValue(const TQuery& query, int resultField);

// The names of the query's result columns, in order.
QStringList ResultColumnNames(const TQuery& query);

// Throws vorna::Exception unless `number` (from 1) is one of `entries`: the
// message names what was asked for (`what`, such as "result column") and
// every entry there is, with its number.
void RequireEntry(const QString& what, int number, const QStringList& entries);

// The rows of an open query, counted no further than `limit`: the rows
// fetched so far are not all there are until the cursor has run out.
int CountRowsUpTo(TQuery& query, int limit);

} // namespace vorna
