/*
 * Implements the main lookup. Open wraps the caller's statement in an outer SELECT with the where
 * and order markers, and adds an optional first ORDER BY. It then opens the statement, checks the
 * requested indexes, fills the search combo boxes with every column except ROWID and runs the
 * dialog. A search through B_LocalizaClick confirms by itself when it leaves exactly one row.
 */
#include "lookup/pesquisa_global5.h"

#include "forms/db_grid.h"
#include "platform/db/query.h"

#include <QComboBox>

namespace vorna {

TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;

namespace {

// The comparison ignores case, so rowid and RowId entries also leave the search list.
bool isRowId(const QString& name) { return name.compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0; }

} // namespace

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* parent)
    : TPredicateLookup(Options{QSize(540, 438),
                               SearchOperators(),
                               QStringLiteral("&Localizar"),
                               true,
                               false,
                               false},
                       parent) {
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
    DBGrid1 = new TDBGrid(ClientArea);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    placeUnderPanel(DBGrid1);
    DBGrid1->setFieldHidden(QStringLiteral("ROWID"), true);
    setGrid(DBGrid1);
}

TF_PesquisaGlobal5::~TF_PesquisaGlobal5() {
    if (F_PesquisaGlobal5 == this)
        F_PesquisaGlobal5 = nullptr;
}

QVariant TF_PesquisaGlobal5::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style, const QString& OrderField) {
    Query->Close();
    QStringList lines{QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(")"), WhereMarker(), OrderMarker()};
    // The ORDER BY line sits after the order marker, so a later ApplySort cuts it away together
    // with the marker.
    if (!OrderField.trimmed().isEmpty())
        lines << QStringLiteral("ORDER BY ") + QuotedName(OrderField.trimmed());
    Query->SQL().setLines(lines);
    Query->Open();
    const TQueryCloser closeQuery(Query);

    setSearchStyle(Style == pgStyle::pgWordSearch);
    // A column or operator the statement does not have is said now, not
    // found out as an empty search column or after the user's choice.
    requireOpenArguments(ResultField, DefaultField, DefaultOperator);
    if (SearchStyle()) {
        fillSearchColumns();
        // The default is chosen before the ROWID entries go, so DefaultField counts over all
        // result columns. Removing an entry that comes before the current one shifts the index but
        // keeps the same column selected.
        ComboBox1->setCurrentIndex(DefaultField - 1);
        // The loop walks backwards, so a removal never shifts the entries still to be checked.
        for (int i = ComboBox1->count() - 1; i >= 0; --i)
            if (isRowId(ComboBox1->itemText(i)))
                ComboBox1->removeItem(i);
        ComboBox2->setCurrentIndex(DefaultOperator - 1);
    }
    if (exec() != QDialog::Accepted)
        return QVariant();
    if (Query->IsEmpty())
        return QVariant();  // nothing to choose from
    return ResultValue(*Query, ResultField);
}

void TF_PesquisaGlobal5::B_LocalizaClick(QObject*) {
    // One row confirms at once and several rows move to the first one. With no rows, the empty
    // grid stays as it is.
    const int rows = runSearch();
    if (rows == 1)
        Confirm();
    else if (rows > 1)
        Query->First();
}

} // namespace vorna
