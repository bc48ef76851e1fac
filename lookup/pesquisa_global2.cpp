/*
 * Sets up the older lookup on the shared TPredicateLookup base, with its own size, its own
 * operator order and the button text "&Pesquisar". It puts one grid under the search panel. Open
 * wraps the caller's statement between the marker lines, so that the base's searches can rewrite
 * the WHERE part. The query is closed again when Open returns.
 */
#include "lookup/pesquisa_global2.h"

#include "forms/db_grid.h"
#include "platform/db/query.h"

#include <QComboBox>
#include <QLineEdit>

namespace vorna {

TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* parent)
    : TPredicateLookup(Options{QSize(705, 440),
                               {QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
                                QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                                QStringLiteral(">="), QStringLiteral("<>")},
                               QStringLiteral("&Pesquisar"),
                               false,
                               true,
                               true,
                               true},
                       parent) {
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
    DBGrid1 = new TDBGrid(ClientArea);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    placeUnderPanel(DBGrid1);
    setGrid(DBGrid1);
}

TF_PesquisaGlobal2::~TF_PesquisaGlobal2() {
    if (F_PesquisaGlobal2 == this)
        F_PesquisaGlobal2 = nullptr;
}

// The statement is opened before the indexes are checked, so a statement the database refuses
// raises first. DefaultField and DefaultOperator count from 1, and they set the combo boxes only
// in the word-search style.
QVariant TF_PesquisaGlobal2::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style) {
    Query->Close();
    Query->SQL().setLines({QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(")"), WhereMarker(), OrderMarker()});
    Query->Open();
    const TQueryCloser closeQuery(Query);

    setSearchStyle(Style == pgStyle::pgWordSearch);
    requireOpenArguments(ResultField, DefaultField, DefaultOperator);
    if (SearchStyle()) {
        fillSearchColumns();
        ComboBox1->setCurrentIndex(DefaultField - 1);
        ComboBox2->setCurrentIndex(DefaultOperator - 1);
    }
    // An accepted dialog over an empty result still returns null.
    if (exec() != QDialog::Accepted || Query->IsEmpty())
        return QVariant();
    return ResultValue(*Query, ResultField);
}

// The search box takes the focus only when it is both visible and enabled; otherwise the base
// decides.
void TF_PesquisaGlobal2::FormShow() {
    if (Word_Search->isVisible() && Word_Search->isEnabled())
        Word_Search->setFocus();
    else
        TPredicateLookup::FormShow();
}

} // namespace vorna
