/*
 * Implements the report lookup, which returns either one value or the list of values from the rows
 * the user ticks. Open resets the state of the last call and wraps parametrosPesquisa.Sql in an
 * outer query. It then finds the optional active-flag column and the SEL tick column, checks the
 * indexes and runs the dialog; collect reads either the current row or every ticked key. Ticks
 * live both in the query's cells and in ticks_, keyed by the result column's text. This lets
 * showKeptTicks put them back after a search, a situation change or a sort reopens the query. A
 * failure during Open is stored in failure_ and reaches the caller as a cancel.
 */
#include "lookup/pesquisa_global5_report.h"

#include "forms/wait_cursor.h"
#include "forms/custom_db_grid.h"
#include "forms/cx_grid.h"
#include "platform/app/dialogs.h"
#include "platform/app/dispatch.h"
#include "platform/core/exception.h"
#include "platform/db/query.h"
#include "platform/db/value_convert.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace vorna {

// The destructor clears this pointer when it names the instance being destroyed.
TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report = nullptr;

namespace {

// The colour of the selected row: 6956042 in the toolkit's BGR notation.
const QColor kSelectedRow(10, 36, 106);
// The width of the tick column.
constexpr int kTickColumnWidth = 41;

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// DBGrid1TitleClick looks for exactly this line at the end of the statement when it replaces the
// sort.
QString orderLine(const QString& field) { return QStringLiteral("ORDER BY ") + QuotedName(field); }

// The glyphs of the selection buttons: two tick boxes, both ticked, both
// empty, or one of each with the arrows of a swap between them.
enum class SelectionGlyph { All, None, Invert };

// Draws a 20 by 20 glyph with two 9 by 9 boxes offset diagonally, and a three-point tick inside
// each ticked box. Invert adds two hooked arrows between the boxes.
QIcon selectionGlyph(SelectionGlyph kind) {
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    const auto box = [&](const QRectF& r, bool ticked) {
        p.setPen(QPen(QColor(0, 0, 128), 1.2));
        p.setBrush(Qt::white);
        p.drawRect(r);
        if (ticked) {
            p.setPen(QPen(QColor(0, 128, 0), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPointF a(r.left() + r.width() * 0.2, r.top() + r.height() * 0.55);
            const QPointF b(r.left() + r.width() * 0.42, r.top() + r.height() * 0.78);
            const QPointF c(r.left() + r.width() * 0.82, r.top() + r.height() * 0.22);
            p.drawPolyline(QPolygonF{a, b, c});
        }
    };
    const QRectF upper(1.5, 1.5, 9, 9);
    const QRectF lower(9.5, 9.5, 9, 9);
    switch (kind) {
    case SelectionGlyph::All:
        box(upper, true);
        box(lower, true);
        break;
    case SelectionGlyph::None:
        box(upper, false);
        box(lower, false);
        break;
    case SelectionGlyph::Invert:
        box(upper, true);
        box(lower, false);
        p.setPen(QPen(QColor(128, 0, 0), 1.2));
        p.drawLine(QPointF(13, 2.5), QPointF(17.5, 7));
        p.drawLine(QPointF(17.5, 7), QPointF(17.5, 4));
        p.drawLine(QPointF(7, 17.5), QPointF(2.5, 13));
        p.drawLine(QPointF(2.5, 13), QPointF(2.5, 16));
        break;
    }
    return QIcon(pixmap);
}

// These buttons show only an icon, so the hint also serves as the accessible name.
QToolButton* selectionButton(QWidget* parent, const QString& name, const QString& hint, SelectionGlyph glyph) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    button->setIcon(selectionGlyph(glyph));
    button->setIconSize(QSize(20, 20));
    button->setAutoRaise(true);
    button->setFixedSize(28, 26);
    return button;
}

} // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* parent)
    : TPredicateLookup(Options{QSize(526, 380),
                               SearchOperators(),
                               QStringLiteral("&Localizar"),
                               true,
                               false,
                               false},
                       parent) {
    setObjectName(QStringLiteral("F_PesquisaGlobal5Report"));

    // The situation panel, the grid and the selection panel are stacked under the base's Panel1.
    // Each Open shows or hides the situation and selection panels.
    pnlAtivo = new QWidget(ClientArea);
    pnlAtivo->setObjectName(QStringLiteral("pnlAtivo"));
    chkAtivos = new QCheckBox(QStringLiteral("Ativos"), pnlAtivo);
    chkAtivos->setObjectName(QStringLiteral("chkAtivos"));
    // Ativos starts ticked, and FormShow sets the same state again on every show.
    chkAtivos->setChecked(true);
    chkInativos = new QCheckBox(QStringLiteral("Inativos"), pnlAtivo);
    chkInativos->setObjectName(QStringLiteral("chkInativos"));
    auto* situations = new QHBoxLayout(pnlAtivo);
    situations->setContentsMargins(6, 0, 6, 4);
    situations->setSpacing(12);
    situations->addWidget(chkAtivos);
    situations->addWidget(chkInativos);
    situations->addStretch(1);

    cxGrid1 = new TcxGrid(ClientArea);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1DBTableView1 = cxGrid1->TableView();
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));

    pnlMultiplasSelecao = new QWidget(ClientArea);
    pnlMultiplasSelecao->setObjectName(QStringLiteral("pnlMultiplasSelecao"));
    btnSelecionarTodos = selectionButton(pnlMultiplasSelecao, QStringLiteral("btnSelecionarTodos"),
                                         QStringLiteral("Selecionar Todos"), SelectionGlyph::All);
    btnDesmarcarTodos = selectionButton(pnlMultiplasSelecao, QStringLiteral("btnDesmarcarTodos"),
                                        QStringLiteral("Desmarcar Todos"), SelectionGlyph::None);
    btnInverterSelecao = selectionButton(pnlMultiplasSelecao, QStringLiteral("btnInverterSelecao"),
                                         QStringLiteral("Inverter Seleção"), SelectionGlyph::Invert);
    auto* bottom = new QHBoxLayout(pnlMultiplasSelecao);
    bottom->setContentsMargins(4, 2, 4, 2);
    bottom->setSpacing(2);
    bottom->addWidget(btnSelecionarTodos);
    bottom->addWidget(btnDesmarcarTodos);
    bottom->addWidget(btnInverterSelecao);
    bottom->addStretch(1);
    pnlMultiplasSelecao->hide();

    auto* layout = new QVBoxLayout(ClientArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(pnlAtivo);
    layout->addWidget(cxGrid1, 1);
    layout->addWidget(pnlMultiplasSelecao);

    TCustomDBGrid* view = cxGrid1DBTableView1;
    // Connected before the shared grid wiring, whose double click confirms:
    // the row is ticked first.
    connectHandler(view, &QAbstractItemView::doubleClicked, this, [this] { cxGrid1DBTableView1DblClick(); });
    setGrid(view);
    // The columns are laid out by this dialog (layOutColumns).
    view->setAutoFitColumns(false);
    view->setTitleAlignment(Qt::AlignCenter);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The column is ignored because a whole row takes one colour, which is decided by its flag and
    // its selection.
    view->OnCustomDrawCell = [this](TCustomDBGrid*, int row, int, bool selected, TCellStyle& style) {
        cxGrid1DBTableView1CustomDrawCell(row, selected, style);
    };
    // After the grid's own handling of a reopened query.
    connect(view->model(), &QAbstractItemModel::modelReset, this,
            [this] { dispatch(this, [this] { layOutColumns(); }); });
    // The kept ticks, on every row as it comes into the grid; a tick the
    // user changes is kept.
    connect(view->model(), &QAbstractItemModel::modelReset, this,
            [this] { dispatch(this, [this] { showKeptTicks(0, Query->fetchedCount() - 1); }); });
    connect(view->model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { dispatch(this, [=, this] { showKeptTicks(first, last); }); });
    // Only edits of the tick column in multiple choice are recorded, and the recording runs later
    // through dispatch.
    connect(Query, &TQuery::cellChanged, this, [this](int row, int column) {
        if (multiple_ && column == selIndex_)
            dispatch(this, [=, this] { tickChanged(row); });
    });

    connectHandler(chkAtivos, &QCheckBox::clicked, this, [this] { B_LocalizaClick(chkAtivos); });
    connectHandler(chkInativos, &QCheckBox::clicked, this, [this] { B_LocalizaClick(chkInativos); });
    connectHandler(btnSelecionarTodos, &QToolButton::clicked, this, [this] { btnSelecionarTodosClick(); });
    connectHandler(btnDesmarcarTodos, &QToolButton::clicked, this, [this] { btnDesmarcarTodosClick(); });
    connectHandler(btnInverterSelecao, &QToolButton::clicked, this, [this] { btnInverterSelecaoClick(); });

    // Open calls the same reset after every call, so parameters written for one Open never carry
    // into the next.
    resetParameters();
}

TF_PesquisaGlobal5Report::~TF_PesquisaGlobal5Report() {
    if (F_PesquisaGlobal5Report == this)
        F_PesquisaGlobal5Report = nullptr;
}

// The caller's statement in the same outer form the other lookups use, with the alias T.
// collectTicked reruns exactly these lines to see every row, whatever the current search.
QStringList TF_PesquisaGlobal5Report::statementLines() const {
    return {QStringLiteral("SELECT T.*  FROM ("), parametrosPesquisa.Sql, QStringLiteral(") T "), WhereMarker(),
            OrderMarker()};
}

// failure_ is cleared first. The query is closed and the parameters reset whatever happened, and a
// Close that fails is ignored.
std::optional<QStringList> TF_PesquisaGlobal5Report::Open() {
    std::optional<QStringList> chosen;
    failure_.clear();
    try {
        chosen = openAndCollect();
    } catch (const std::exception& e) {
        // The caller learns of a failure as of a cancel: no list, no message.
        // A list half collected would pass for the user's whole choice.
        chosen.reset();
        failure_ = ExceptionMessage(e);
    } catch (...) {
        chosen.reset();
        failure_ = QStringLiteral("an unknown error");
    }
    try {
        Query->Close();
    } catch (...) {
    }
    resetParameters();
    return chosen;
}

std::optional<QStringList> TF_PesquisaGlobal5Report::openAndCollect() {
    TParametrosPesquisa& p = parametrosPesquisa;
    TCustomDBGrid* view = cxGrid1DBTableView1;

    multiple_ = p.utilizaMultiplasSelecao;
    pnlMultiplasSelecao->setVisible(multiple_);

    // UpperAZ maps only a to z, so ATIVO is found in the statement whatever its letter case. The
    // check against the real result columns comes below.
    if (p.nomeCampoAtivo.isEmpty() && UpperAZ(p.Sql).contains(QLatin1String("ATIVO")))
        p.nomeCampoAtivo = QStringLiteral("ATIVO");

    // What the last Open set up for its columns and ticks goes.
    if (!activeColumn_.isEmpty())
        view->setFieldHidden(activeColumn_, false);
    activeColumn_.clear();
    activeIndex_ = -1;
    selIndex_ = -1;
    resultIndex_ = -1;
    sortField_.clear();
    ticks_.clear();
    activePanel_ = false;

    // The first open sees the plain statement. The removals below treat ComboBox1's entries as the
    // result columns in query order.
    Query->Close();
    Query->SQL().setLines(statementLines());
    Query->Open();
    setSearchStyle(true);
    fillSearchColumns();

    // The flag column counts only when the statement really returns it: its
    // name goes into the search's SQL text, so it must be one of the
    // query's own columns.
    const bool wantsFlag = !p.nomeCampoAtivo.isEmpty();
    // Each column fills at most one role, and the first match of each name is taken, with the flag
    // checked before SEL.
    for (int i = 0; i < Query->FieldCount(); ++i) {
        const QString& name = Query->Fields(i).FieldName();
        if (activeIndex_ < 0 && wantsFlag && sameName(name, p.nomeCampoAtivo.trimmed()))
            activeIndex_ = i;
        else if (selIndex_ < 0 && multiple_ && sameName(name, QStringLiteral("SEL")))
            selIndex_ = i;
    }
    // SEL must be column 0. It is removed from the search list as entry 0, and the result index is
    // shifted by one on the same assumption.
    if (multiple_ && selIndex_ != 0)
        throw Exception(QStringLiteral("The multiple choice lookup needs SEL as the first column of its statement"));
    if (activeIndex_ >= 0)
        activeColumn_ = Query->Fields(activeIndex_).FieldName();
    // The situation boxes only where they can choose rows.
    activePanel_ = activeIndex_ >= 0;
    pnlAtivo->setVisible(activePanel_);

    // In multiple choice the result columns are counted after SEL.
    QStringList resultColumns = ResultColumnNames(*Query);
    if (multiple_)
        resultColumns.removeFirst();
    const int resultField = p.ResultField.toInt();
    RequireEntry(QStringLiteral("result column"), resultField, resultColumns);
    // resultIndex_ is a 0-based query column. With SEL first and the columns [SEL, A, B], a
    // ResultField of 2 means B, which is query column 2. Without SEL, a ResultField of 2 is query
    // column 1.
    resultIndex_ = multiple_ ? resultField : resultField - 1;

    const QString selName = multiple_ ? Query->Fields(selIndex_).FieldName() : QString();
    view->setCheckFields(multiple_ ? QStringList{selName} : QStringList{});
    view->setReadOnly(!multiple_);  // only the tick is ever editable
    if (multiple_) {
        // The tick column gets an empty title, while outside multiple choice a SEL column keeps
        // its ordinary label.
        view->setFieldTitle(selName, QString());
    } else if (TField* sel = Query->FindField(QStringLiteral("SEL"))) {
        view->setFieldTitle(sel->FieldName(), sel->DisplayLabel());  // a data column like any other
    }
    if (activeIndex_ >= 0) {
        view->setFieldHidden(activeColumn_, true);
        // The flag is filtered only through the situation boxes, so it leaves the search list too.
        ComboBox1->removeItem(activeIndex_);
    }
    // This is decided after the flag is removed but before SEL is. SEL with three other columns
    // makes four entries, so the columns fit their content; with three or fewer entries the
    // columns stretch.
    fitColumns_ = ComboBox1->count() > 3;
    layOutColumns();
    if (multiple_)
        ComboBox1->removeItem(0);  // SEL, the first column
    QStringList searchColumns, operators;
    for (int i = 0; i < ComboBox1->count(); ++i)
        searchColumns << ComboBox1->itemText(i);
    for (int i = 0; i < ComboBox2->count(); ++i)
        operators << ComboBox2->itemText(i);
    // DefaultField counts over the search list after the flag and SEL have gone. In
    // TF_PesquisaGlobal5 it counts over all result columns instead.
    RequireEntry(QStringLiteral("column to search by"), p.DefaultField.toInt(), searchColumns);
    RequireEntry(QStringLiteral("operator"), p.DefaultOperator.toInt(), operators);
    ComboBox1->setCurrentIndex(p.DefaultField.toInt() - 1);
    ComboBox2->setCurrentIndex(p.DefaultOperator.toInt() - 1);

    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return collect();
}

// Single choice returns the current row's result value, or an empty list when the query has no
// rows.
QStringList TF_PesquisaGlobal5Report::collect() {
    if (multiple_)
        return collectTicked();
    QStringList values;
    if (!Query->IsEmpty())
        values << Query->Fields(resultIndex_).AsString();
    return values;
}

QStringList TF_PesquisaGlobal5Report::collectTicked() {
    // Rows shown are exactly one: that one is chosen, ticked or not.
    const bool onlyOne = CountRowsUpTo(*Query, 2) == 1;
    const QString only = onlyOne ? keyOf(0) : QString();
    // The statement's own rows, in its own order, whatever the search, the
    // situation and the sort left on screen.
    TQuery rows;
    // A separate forward-only query on the same database is used, so the grid's query, its
    // position and its fetched rows are left alone.
    rows.setDatabaseName(Query->DatabaseName());
    rows.setUniDirectional(true);
    rows.SQL().setLines(statementLines());
    rows.Open();
    QStringList values;
    QSet<QString> taken;
    // For each row, a kept tick overrides the statement's own SEL value, and each key is taken
    // once. Take keys 10, 20 and 10 with SEL 1, 0 and 1, and ticks_ holding {20: 1}. The result is
    // ["10", "20"]: the first 10 by its SEL, 20 by the kept tick, and the second 10 skipped as
    // already taken.
    for (; !rows.Eof(); rows.Next()) {
        const QString key = rows.Fields(resultIndex_).AsString();
        const auto kept = ticks_.constFind(key);
        const bool ticked =
            kept != ticks_.constEnd() ? *kept == 1 : rows.Fields(selIndex_).AsInteger() == 1;
        if ((ticked || (onlyOne && key == only)) && !taken.contains(key)) {
            taken.insert(key);
            values << key;
        }
    }
    return values;
}

// This is the key under which a row's tick is kept: the text of its result column, converted by
// that column's data type.
QString TF_PesquisaGlobal5Report::keyOf(int row) const {
    return VariantToText(Query->cell(row, resultIndex_), Query->Fields(resultIndex_).DataType());
}

void TF_PesquisaGlobal5Report::tickChanged(int row) {
    // Nothing is recorded while showKeptTicks writes the cells itself, before resultIndex_ is
    // known, or for a row past those fetched.
    if (showingTicks_ || resultIndex_ < 0 || row >= Query->fetchedCount())
        return;
    // Any value other than 1 is kept as 0.
    ticks_.insert(keyOf(row), Query->cell(row, selIndex_).toInt() == 1 ? 1 : 0);
}

void TF_PesquisaGlobal5Report::showKeptTicks(int first, int last) {
    // There is nothing to restore in single choice, before the columns are known, or while no tick
    // has been kept.
    if (!multiple_ || ticks_.isEmpty() || selIndex_ < 0 || resultIndex_ < 0 || !Query->Active())
        return;
    // The flag stops tickChanged from recording the restored values as user edits. The guard's
    // destructor clears it on every way out of the block.
    showingTicks_ = true;
    const struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{showingTicks_};
    // The range is clamped to the fetched rows: first 0 and last 300 with 120 rows fetched visits
    // rows 0 to 119.
    last = std::min(last, Query->fetchedCount() - 1);
    for (int row = std::max(first, 0); row <= last; ++row) {
        const auto kept = ticks_.constFind(keyOf(row));
        if (kept != ticks_.constEnd() && Query->cell(row, selIndex_).toInt() != *kept)
            Query->setCell(row, selIndex_, qlonglong(*kept));
    }
}

// Returns an empty string when there is no flag column, or when both boxes or neither are ticked.
// Otherwise it returns a line that extends the WHERE clause, such as ' AND "ATIVO" = 1 '.
QString TF_PesquisaGlobal5Report::SituationCondition() const {
    if (activeColumn_.isEmpty())
        return {};
    const bool active = chkAtivos->isChecked();
    const bool inactive = chkInativos->isChecked();
    if (active && !inactive)
        return QStringLiteral(" AND ") + QuotedName(activeColumn_) + QStringLiteral(" = 1 ");
    if (inactive && !active)
        return QStringLiteral(" AND ") + QuotedName(activeColumn_) + QStringLiteral(" = 0 ");
    return {};
}

void TF_PesquisaGlobal5Report::B_LocalizaClick(QObject*) {
    // The search is refused while the situation panel is shown with both boxes empty.
    if (activePanel_ && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        Dialogs().message(QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"),
                          MessageKind::Information, Button::Ok);
        return;
    }
    int rows = 0;
    {
        TWaitCursor wait;
        Query->Close();
        // Each search starts again from the bare statement, so earlier conditions go. The kept
        // sort column is appended after the situation line.
        QStringList lines = statementLines();
        // After the order marker, which is a comment: the line continues the
        // search's WHERE clause.
        if (activePanel_)
            lines << SituationCondition();
        if (!sortField_.isEmpty())
            lines << orderLine(sortField_);
        Query->SQL().setLines(lines);
        // Starting from [SELECT T.*  FROM (, sql, ) T , where marker, order marker, AND line,
        // ORDER BY], ApplySearch replaces the where marker line with the marker and the WHERE
        // line. The result is [..., where marker, WHERE ..., order marker, AND line, ORDER BY].
        ApplySearch(*Query, ComboBox1->currentText(), LetterCase(), ComboBox2->currentText(), Word_Search->text());
        Query->Open();
        // Counting at most two rows is enough to tell none, one and several apart.
        rows = CountRowsUpTo(*Query, 2);
    }
    if (rows == 1) {
        if (showing_) {
            // The window is still being shown: its modal loop has not started,
            // and a dialog ended now would leave that loop waiting for ever.
            QMetaObject::invokeMethod(
                this, [this] { dispatch(this, [this] { if (isVisible()) Confirm(); }); }, Qt::QueuedConnection);
        } else {
            Confirm();
        }
    } else if (rows > 1) {
        Query->First();
    }
}

void TF_PesquisaGlobal5Report::DBGrid1TitleClick(int column) {
    TWaitCursor wait;
    const QString field = cxGrid1DBTableView1->FieldName(column);
    // The tick column holds the ticks in memory; the statement's own SEL
    // would order by something else.
    if (field.isEmpty() || (multiple_ && selIndex_ >= 0 && sameName(field, Query->Fields(selIndex_).FieldName())))
        return;
    // The order follows the search condition and the situation line.
    QStringList lines = Query->SQL().lines();
    // Only the last line is replaced, and only when it is the order line written for the previous
    // sort; otherwise the new ORDER BY is appended. B_LocalizaClick appends sortField_ again, so
    // the sort lasts across searches.
    if (!sortField_.isEmpty() && !lines.isEmpty() && lines.last() == orderLine(sortField_))
        lines.removeLast();
    lines << orderLine(field);
    sortField_ = field;
    Query->SQL().setLines(lines);
    Query->Open();
}

// Resets the situation boxes and runs the first search while showing_ is set. If that search
// leaves one row, the confirmation waits until the modal loop is running.
void TF_PesquisaGlobal5Report::FormShow() {
    TPredicateLookup::FormShow();
    chkInativos->setChecked(false);
    chkAtivos->setChecked(true);
    struct Showing {
        bool& flag;
        explicit Showing(bool& f) : flag(f) { flag = true; }
        ~Showing() { flag = false; }
    } showing{showing_};
    B_LocalizaClick(this);
}

// A double click only ever ticks the current row in multiple choice and never unticks it.
void TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick() {
    if (multiple_ && selIndex_ >= 0 && Query->Active() && !Query->IsEmpty())
        Query->Fields(selIndex_).setValue(qlonglong(1));
}

// Applies tick to the current value of every row. All rows are fetched first, and the kept ticks
// are put back onto them, so an inversion starts from what the user ticked. Each cell is then
// rewritten and the current record restored.
void TF_PesquisaGlobal5Report::setEveryTick(int (*tick)(int current)) {
    if (!multiple_ || selIndex_ < 0)
        return;
    if (!Query->Active())
        Query->Open();
    if (Query->IsEmpty())
        return;
    // The grid shows the rows in query order; rows it has not fetched yet
    // are ticked too, so they are fetched now.
    const int current = Query->RecNo();
    // Rows are fetched in batches of 256 until all are in.
    while (!Query->allFetched())
        Query->fetchMore(256);
    // Rows fetched but not yet in the grid: their kept ticks first.
    showKeptTicks(0, Query->fetchedCount() - 1);
    for (int row = 0; row < Query->fetchedCount(); ++row)
        Query->setCell(row, selIndex_, qlonglong(tick(Query->cell(row, selIndex_).toInt())));
    Query->setRecNo(current);
}

void TF_PesquisaGlobal5Report::btnSelecionarTodosClick() {
    setEveryTick([](int) { return 1; });
}

void TF_PesquisaGlobal5Report::btnDesmarcarTodosClick() {
    setEveryTick([](int) { return 0; });
}

void TF_PesquisaGlobal5Report::btnInverterSelecaoClick() {
    setEveryTick([](int current) { return current == 1 ? 0 : 1; });
}

// A selected row is drawn white on kSelectedRow. Other rows are red when their flag cell's text is
// anything but "1", such as 0 or null. They are black when it is "1" or when no situation panel is
// shown.
void TF_PesquisaGlobal5Report::cxGrid1DBTableView1CustomDrawCell(int row, bool selected, TCellStyle& style) const {
    if (selected) {
        style.TextColor = Qt::white;
        style.BrushColor = kSelectedRow;
        return;
    }
    bool inactive = false;
    if (activePanel_ && activeIndex_ >= 0 && Query->Active() && row < Query->fetchedCount())
        inactive = VariantToText(Query->cell(row, activeIndex_), Query->Fields(activeIndex_).DataType()) !=
                   QLatin1String("1");
    style.TextColor = inactive ? QColor(Qt::red) : QColor(Qt::black);
}

// Runs again through dispatch after each model reset, and does nothing while the grid has no
// columns. fitColumns_ chooses between columns sized to their content that the user can resize and
// columns stretched across the grid. In multiple choice the tick column is then fixed at 41 pixels
// either way.
void TF_PesquisaGlobal5Report::layOutColumns() {
    TCustomDBGrid* view = cxGrid1DBTableView1;
    QHeaderView* header = view->horizontalHeader();
    if (view->ColumnCount() == 0)
        return;
    if (fitColumns_) {
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::Interactive);
        view->resizeColumnsToContents();
    } else {
        header->setSectionResizeMode(QHeaderView::Stretch);
    }
    if (multiple_ && selIndex_ >= 0 && selIndex_ < view->ColumnCount()) {
        header->setSectionResizeMode(selIndex_, QHeaderView::Fixed);
        header->resizeSection(selIndex_, kTickColumnWidth);
    }
}

} // namespace vorna
