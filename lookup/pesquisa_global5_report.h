#pragma once

#include "lookup/predicate_lookup.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class QCheckBox;

namespace vorna {

class TcxGrid;
struct TCellStyle;

// What the caller fills before every Open of the report lookup. The
// parameters hold for one Open only: the dialog puts the defaults back when
// it is created, when the user cancels, once a confirmed choice has been
// collected and after any failure inside Open.
struct TParametrosPesquisa {
    // The caller's statement, wrapped as it is in the dialog's outer query.
    QString Sql;
    // Which column's value is returned (an integer): in single choice the
    // 1-based result column; in multiple choice the 1-based column counted
    // after the leading SEL column.
    QVariant ResultField = 1;
    // 1-based entry of the search column list preselected.
    QVariant DefaultField = 2;
    // 1-based entry of the operator list preselected (3 is "Contendo").
    QVariant DefaultOperator = 3;
    // The active-flag column (1 active, 0 inactive), upper case; empty for
    // none. A statement that mentions ATIVO anywhere gets "ATIVO". The
    // situation boxes are shown, and rows filtered and coloured by it, only
    // when it names one of the statement's result columns (any letter
    // case): boxes that could do nothing are not offered. That column's own
    // name, quoted, is what the search puts into the SQL text, never the
    // caller's text.
    QString nomeCampoAtivo;
    // Kept with the parameters; the search panel is always shown.
    pgStyle Style = pgStyle::pgWordSearch;
    // Tick boxes and several rows returned. The statement's first column
    // must then be the integer tick column SEL (0 or 1).
    bool utilizaMultiplasSelecao = false;
};

// "Pesquisa " for report filters: like TF_PesquisaGlobal5 it wraps the
// caller's statement and filters it by a column, an operator and the
// letter case; it can also let the user tick several rows and return them
// all, keep to the active or the inactive rows by a flag column, and shows
// inactive rows in red.
//
// The ticks live in memory only, nothing is ever written back. They are
// kept by the value of the returned column, so a search or a sort (both
// reopen the query) shows a row ticked again when its value was ticked,
// and the choice is every ticked value, shown or not: a row the user never
// touched counts as the statement's own SEL says. A title click sorts the
// rows by that column.
class TF_PesquisaGlobal5Report : public TPredicateLookup {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QWidget* parent = nullptr);
    ~TF_PesquisaGlobal5Report() override;

    TParametrosPesquisa parametrosPesquisa;

    QWidget* pnlAtivo;
    QCheckBox* chkAtivos;
    QCheckBox* chkInativos;
    TcxGrid* cxGrid1;
    TCustomDBGrid* cxGrid1DBTableView1;
    QWidget* pnlMultiplasSelecao;
    QToolButton* btnSelecionarTodos;
    QToolButton* btnDesmarcarTodos;
    QToolButton* btnInverterSelecao;

    // Shows the rows of parametrosPesquisa.Sql and returns the values the
    // user chose, as text: in multiple choice every ticked value once, in
    // the order of the statement's rows (when the rows shown are exactly
    // one, that row counts as ticked); in single choice the row the user
    // confirmed on (nothing when there were no rows). No list
    // (std::nullopt) when the user cancelled or anything failed, also while
    // the choice was being collected: a list is always the whole choice. A
    // result column, search column or operator the statement does not
    // have fails before the window shows. A failure shows no message;
    // LastFailure says what it was. The list is the caller's, by value. The
    // parameters are back at their defaults when Open returns, whatever
    // happened.
    std::optional<QStringList> Open();

    // Why the last Open returned no list other than by the user's cancel;
    // empty when it did not fail.
    const QString& LastFailure() const { return failure_; }

    // The search: the condition on the chosen column, and with the active
    // panel shown the situation the boxes ask for. One row confirms it;
    // with two or more the first one is current.
    void B_LocalizaClick(QObject* Sender) override;
    // Sorts by the clicked data column, keeping the search and the ticks.
    void DBGrid1TitleClick(int column) override;

    // Tick every row, none, or the opposite of each (multiple choice).
    void btnSelecionarTodosClick();
    void btnDesmarcarTodosClick();
    void btnInverterSelecaoClick();

    // The colour of a cell: the selected row white on dark blue, an inactive
    // row red while the active panel is shown, black otherwise.
    void cxGrid1DBTableView1CustomDrawCell(int row, bool selected, TCellStyle& style) const;

    // The line the search appends for the ticked situations: " AND <flag>
    // = 1 " or " = 0 ", empty with both; the flag column's own name, quoted.
    QString SituationCondition() const;

    // The result column the active flag is read from (empty: none), and
    // whether the situation boxes are shown.
    const QString& ActiveColumn() const { return activeColumn_; }
    bool ActivePanelShown() const { return activePanel_; }

protected:
    void FormShow() override;
    // A double click ticks the row in multiple choice before it confirms.
    void cxGrid1DBTableView1DblClick();

private:
    std::optional<QStringList> openAndCollect();
    QStringList collect();
    QStringList collectTicked();
    QStringList statementLines() const;
    void resetParameters() { parametrosPesquisa = TParametrosPesquisa{}; }
    void setEveryTick(int (*tick)(int current));
    void layOutColumns();
    // The returned column's value on a fetched row: what a tick is kept by.
    QString keyOf(int row) const;
    // Records a tick the user changed; shows the kept ticks on rows that
    // have come into the grid.
    void tickChanged(int row);
    void showKeptTicks(int first, int last);

    bool multiple_ = false;
    bool activePanel_ = false;
    bool fitColumns_ = false;
    bool showing_ = false;
    bool showingTicks_ = false;
    QString activeColumn_;  // as the query names it
    int selIndex_ = -1;
    int activeIndex_ = -1;
    int resultIndex_ = -1;  // the returned column
    QString sortField_;     // the column of the last title click
    QHash<QString, int> ticks_;  // by the returned column's value: 1 or 0
    QString failure_;
};

// The shared instance, from load time until the library is unloaded.
extern TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;

} // namespace vorna
