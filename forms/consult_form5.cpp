/*
 * Builds the base consult window: a toolbar with search, details and print buttons, a chart button
 * that starts hidden, and a print dialog. Only the search button is wired in this constructor.
 * CliqueTitulo re-sorts a grid's query by rewriting the query text below its order marker and
 * reopening it.
 */
#include "forms/consult_form5.h"

#include "forms/wait_cursor.h"
#include "forms/custom_db_grid.h"
#include "forms/tool_bar_strip.h"
#include "platform/app/dispatch.h"
#include "platform/app/print_dialog.h"
#include "platform/core/exception.h"
#include "platform/db/query.h"

#include <QApplication>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace vorna {

namespace {

// Marker lines inside the query text. CliqueTitulo cuts the text at the last order marker, so
// everything from that line down is the sort and is replaced on each click.
const QString kWhereMarker = QStringLiteral("/* Clausula WHERE */");
const QString kOrderMarker = QStringLiteral("/* Clausula ORDER BY */");

// Wraps the name in double quotes, doubling any quote inside it: a"b becomes "a""b".
QString quotedName(QString name) {
    name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

TF_Consult_Form5::TF_Consult_Form5(QWidget* parent) : TF_Single_Form5(parent) {
    setObjectName(QStringLiteral("F_Consult_Form5"));
    setWindowTitle(QStringLiteral("F_Consult_Form5"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    B_Sair->setToolTip(QStringLiteral("Fechar a janela"));

    QStyle* st = style();
    ToolButton1 = Panel_ToolBar->AddDivider(QStringLiteral("ToolButton1"));
    B_Localiza = Panel_ToolBar->AddSpeedButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                                               QStringLiteral("Localiza um registro"),
                                               st->standardIcon(QStyle::SP_FileDialogContentsView));
    b_detalhe = Panel_ToolBar->AddSpeedButton(QStringLiteral("b_detalhe"), QStringLiteral("&Detalhes"),
                                              QStringLiteral("Exibir detalhes do item selecionado"),
                                              st->standardIcon(QStyle::SP_FileDialogDetailedView));
    b_imprime = Panel_ToolBar->AddSpeedButton(QStringLiteral("b_imprime"), QStringLiteral("&Imprime"),
                                              QStringLiteral("Imprimir os dados da consulta"),
                                              st->standardIcon(QStyle::SP_DialogSaveButton));
    b_grafico = Panel_ToolBar->AddSpeedButton(QStringLiteral("b_grafico"), QStringLiteral("&Gráfico"),
                                              QStringLiteral("Exibir o gráfico da consulta"),
                                              st->standardIcon(QStyle::SP_ComputerIcon));
    // The chart button starts hidden; search, details and print stay shown.
    SetToolBarItemVisible(ToolBar1, b_grafico, false);

    PrintDialog1 = new TPrintDialog(this);
    PrintDialog1->setObjectName(QStringLiteral("PrintDialog1"));

    // Search is the only button given a handler here.
    connectHandler(B_Localiza, &QToolButton::clicked, this, [this] { B_LocalizaClick(B_Localiza); });
}

TF_Consult_Form5::~TF_Consult_Form5() = default;

void TF_Consult_Form5::B_LocalizaClick(QObject*) {
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
}

void TF_Consult_Form5::CliqueTitulo(TCustomDBGrid* Grid, int Column) {
    // Held for the whole method, across the reopen below.
    TWaitCursor wait;
    TQuery* query = Grid->DataSet();
    if (!query)
        return;
    const QString field = Grid->FieldName(Column);
    if (field.isEmpty())
        return;
    // The loop runs to the end, so the last marker found is the one kept.
    QStringList lines = query->SQL().lines();
    int marker = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines.at(i).contains(kOrderMarker))
            marker = i;
    if (marker > 0)
        lines = lines.mid(0, marker);
    else
        lines << kWhereMarker;
    lines << kOrderMarker << QStringLiteral("ORDER BY ") + quotedName(field);
    query->SQL().setLines(lines);
    // Reopened so the rewritten text, with the new order, is what the query now returns.
    query->Open();
}

} // namespace vorna
