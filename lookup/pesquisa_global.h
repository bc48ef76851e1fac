#pragma once

#include <QDialog>
#include <QVariant>
#include <QVariantList>

class QAction;
class QLineEdit;
class QMenu;
class QRadioButton;
class QToolButton;

namespace vorna {

class TDBGrid;
class TQuery;
class TToolBarStrip;

// "Pesquisa ": the simplest lookup. The caller writes the whole statement
// into Query, comparing a column against the text parameter WordSearch with
// LIKE; the dialog fills the parameter from the search text (at the start,
// the end or anywhere of the column), sorts by a clicked title and returns
// one column of the chosen row, keeping the whole row in Results.
class TF_PesquisaGlobal : public QDialog {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget* parent = nullptr);
    ~TF_PesquisaGlobal() override;

    // Set by the caller before Open.
    TQuery* Query;
    int ResultField = 1;     // from 1
    bool WordSearch = false;  // whether the search panel is shown

    // Every column of the row chosen at the last confirmed Open.
    QVariantList Results;

    TToolBarStrip* Panel_ToolBar;
    QToolButton* B_OK;
    QToolButton* B_Cancela;
    QWidget* Panel1;
    QRadioButton* RB_Conteudo;
    QRadioButton* RB_IniciadoPor;
    QRadioButton* RB_FinalizadoPor;
    QLineEdit* Word_Search;
    QToolButton* B_Pesquisa;
    TDBGrid* DBGrid1;
    QMenu* PopupMenu1;  // grid: "&Pesquisar" (F3), "OK" (Enter), "Cancela" (Esc)
    QAction* Pesquisar1;
    QAction* OK1;
    QAction* Cancela1;
    QMenu* PopupMenu2;  // search panel: "&Localizar" (Enter)
    QAction* Localizar1;

    // Shows the rows; returns column ResultField of the confirmed row, or
    // null when the user cancelled (Results then stays as it was). The query
    // is closed when Open returns.
    QVariant Open();
    // Element `index` (from 1) of Results.
    QVariant GetResults(int index) const;

    void B_PesquisaClick(QObject* Sender);
    void DBGrid1TitleClick(int column);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void setSearchParameter();
};

extern TF_PesquisaGlobal* F_PesquisaGlobal;

// The statement the title-click sort makes of `text` (the query's lines,
// each ended by a line break) for the field `field`: any order clause gives
// way to "order by" the field, ascending, or descending when the text was
// ordered ascending by it; the condition is kept.
QString SortedByTitle(const QString& text, const QString& field);

} // namespace vorna
