#pragma once

#include "forms/single_form5.h"

class QToolButton;

namespace vorna {

class TCustomDBGrid;
class TPrintDialog;

// The base of query-and-browse windows: a single window with a toolbar of
// search, details and print buttons, and the re-sorting of a grid's query by
// a clicked column title.
class TF_Consult_Form5 : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_Consult_Form5(QWidget* parent = nullptr);
    ~TF_Consult_Form5() override;

    QAction* ToolButton1;
    QToolButton* B_Localiza;
    QToolButton* b_detalhe;
    QToolButton* b_imprime;
    QToolButton* b_grafico;
    TPrintDialog* PrintDialog1;

    // Takes the focus off the focused control, so that a pending field exit
    // runs; derived windows call it first, then search.
    virtual void B_LocalizaClick(QObject* Sender);

    // Re-sorts the grid's query by the field shown in `Column`. The query's
    // text keeps its last "/* Clausula ORDER BY */" marker line and what
    // follows it for the order; a text without the marker gets the
    // "/* Clausula WHERE */" marker line first. The field name comes from
    // the query's own columns and is quoted.
    void CliqueTitulo(TCustomDBGrid* Grid, int Column);
};

} // namespace vorna
