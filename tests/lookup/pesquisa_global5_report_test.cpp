/*
 * Exercises the report lookup dialog TF_PesquisaGlobal5Report through its Open call, with real key
 * and mouse input on the product table from LookupData. Each test fills parametrosPesquisa, queues
 * an answer that ModalScript runs once the dialog's modal loop is up, then checks what Open
 * returned, that the parameters went back to their defaults, and the SQL and bound values the
 * session trace callback recorded. ScriptedDialogs records every message box, and any box or
 * window a test did not expect is a failure. One TApplication serves the whole suite, while each
 * test gets fresh data, a fresh dialog and an empty trace.
 */
#include "lookup/pesquisa_global5_report.h"

#include "forms/custom_db_grid.h"
#include "forms/cx_grid.h"
#include "lookup_data.h"
#include "lookup_input.h"
#include "platform/app/application.h"
#include "platform/app/modal_script.h"
#include "platform/app/scripted_dialogs.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "tests/support/snapshot.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace vorna;

namespace {

using test::column;
using test::key;
using test::keys;
using test::type;

void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

QRect cellRect(TCustomDBGrid* grid, int row, int column) {
    return grid->visualRect(grid->model()->index(row, column));
}
void clickCell(TCustomDBGrid* grid, int row, int column) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cellRect(grid, row, column).center());
}
// A double click as the window system delivers it: press, release, press,
// double click, release.
void doubleClickCell(TCustomDBGrid* grid, int row, int column) {
    const QPoint at = cellRect(grid, row, column).center();
    QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // The second press comes before the double-click event, as in a real double click, so the grid
    // sees the same order of events as with a real mouse.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// The ticks as the query holds them, in query order.
QList<int> ticks(TQuery& q) {
    QList<int> values;
    // Rows are fetched 256 at a time until none are left, so the list covers every row rather than
    // only those fetched so far; column 0 is SEL.
    while (!q.allFetched())
        q.fetchMore(256);
    for (int row = 0; row < q.fetchedCount(); ++row)
        values << q.cell(row, 0).toInt();
    return values;
}

// The state the dialog returns to after each Open, confirmed, cancelled or failed: no statement,
// result field 1, search field 2, operator 3, word search and single choice.
void expectDefaults(const TParametrosPesquisa& p) {
    EXPECT_TRUE(p.Sql.isEmpty());
    EXPECT_EQ(p.ResultField, QVariant(1));
    EXPECT_EQ(p.DefaultField, QVariant(2));
    EXPECT_EQ(p.DefaultOperator, QVariant(3));
    EXPECT_TRUE(p.nomeCampoAtivo.isEmpty());
    EXPECT_EQ(p.Style, pgStyle::pgWordSearch);
    EXPECT_FALSE(p.utilizaMultiplasSelecao);
}

// The products with a tick column first, as a multiple choice caller writes
// its statement. It names ATIVO, so the situation boxes are shown.
const QString kTicks =
    QStringLiteral("select 0 SEL, CODIGO, DESCRICAO, PRECO, ATIVO from vorna.produto order by CODIGO");
// The same rows without SEL, for single choice, where the first column is CODIGO.
const QString kSingle = QStringLiteral("select CODIGO, DESCRICAO, PRECO, ATIVO from vorna.produto order by CODIGO");
// The codes with ATIVO = 1 among the eight fixed rows; 3 and 6 are the inactive ones.
const QStringList kActive = {"1", "2", "4", "5", "7", "8"};

class ReportLookupTest : public testing::Test {
protected:
    ReportLookupTest() {
        modal.setOnUnexpected(
            [](QWidget* w) { ADD_FAILURE() << "unexpected window " << w->objectName().toStdString(); });
        dialogs.setOnUnexpected([](const QString& d) { ADD_FAILURE() << "unexpected dialog: " << d.toStdString(); });
        // Every statement the default session runs is appended with its bound parameters. The
        // callback is removed in the destructor because the session outlives the fixture.
        TSession::Default().setTraceCallback([this](const TTraceEvent& e) { trace.push_back(e); });
    }
    ~ReportLookupTest() override { TSession::Default().setTraceCallback(nullptr); }

    // Created once, before the first fixture of the suite, and deleted after the last.
    static void SetUpTestSuite() { app = new TApplication(); }
    static void TearDownTestSuite() {
        delete app;
        app = nullptr;
    }

    // The search text stays in the reused window from one Open to the next
    // and the first search runs with it: every case starts without one.
    void multipleChoice(const QString& sql = kTicks) {
        dialog.Word_Search->clear();
        // Open resets the parameters, so the statement and the multiple choice flag must be set
        // again before every Open.
        dialog.parametrosPesquisa.Sql = sql;
        dialog.parametrosPesquisa.utilizaMultiplasSelecao = true;
    }

    // Answers the next modal window once the window system has made it the
    // active one, as a desktop does when a dialog opens.
    void answer(std::function<void(QWidget*)> steps) {
        modal.expect([steps = std::move(steps)](QWidget* w) {
            w->activateWindow();
            QApplication::setActiveWindow(w);
            // Activating the window and processing its events before the steps puts the keyboard
            // focus where a desktop would.
            QApplication::processEvents();
            steps(w);
        });
    }

    std::optional<QStringList> open() {
        // The delayed check in failIfStillOpenLater reads this to tell whether Open is still
        // running.
        inOpen = true;
        std::optional<QStringList> chosen = dialog.Open();
        inOpen = false;
        return chosen;
    }

    // Fails, and ends the dialog's loop, if that loop still runs once
    // whatever it already holds has run.
    void failIfStillOpenLater(const char* why) {
        // The count of showings is taken now; if Open has returned, or a later showing has begun,
        // by the time the timer fires, there is nothing to check.
        const int showing = modal.shown();
        QTimer::singleShot(0, &dialog, [this, why, showing] {
            if (!inOpen || modal.shown() != showing)
                return;  // that showing is over
            ADD_FAILURE() << why;
            // A loop under a hidden dialog would never end otherwise.
            if (!dialog.isVisible())
                dialog.show();
            dialog.reject();
        });
    }

    // The last statement the search ran, with the value it bound.
    const TTraceEvent* lastSearch() const {
        // Searches from the newest entry back for a statement whose first bound parameter is
        // pesquisa_valor, the search statement; it returns null if none ran.
        for (auto e = trace.rbegin(); e != trace.rend(); ++e)
            if (!e->params.isEmpty() && e->params[0].name == QStringLiteral("pesquisa_valor"))
                return &*e;
        return nullptr;
    }

    // The grid's focus on the first row's tick, as a user gets it: a click on
    // the row, then Home.
    void focusFirstTick() {
        TCustomDBGrid* grid = dialog.cxGrid1DBTableView1;
        // A click on row 0's description gives the grid the focus, and Home then moves to column
        // 0, the tick column.
        clickCell(grid, 0, 2);
        ASSERT_TRUE(grid->hasFocus());
        key(Qt::Key_Home);
        ASSERT_EQ(grid->currentIndex().column(), 0);
    }
    // Ticks the rows (in the order given) with the space bar, moving with the
    // arrow keys from the grid's current row.
    void tickRows(const QList<int>& rows) {
        TCustomDBGrid* grid = dialog.cxGrid1DBTableView1;
        for (int row : rows) {
            // Moves by the difference from the grid's current row, so the order matters. For
            // example, {3, 1, 5} starting at row 0 is Down 3, Up 2, Down 4, each followed by
            // Space.
            const int from = grid->currentIndex().row();
            if (row > from)
                keys(Qt::Key_Down, row - from);
            else
                keys(Qt::Key_Up, from - row);
            key(Qt::Key_Space);
        }
    }

    static TApplication* app;
    bool inOpen = false;
    // Declared before the dialog, so the table exists when the dialog is built and is still there
    // when it is destroyed.
    std::unique_ptr<test::LookupData> data = std::make_unique<test::LookupData>();
    std::vector<TTraceEvent> trace;
    ScriptedDialogs dialogs;
    ScopedDialogs scope{dialogs};
    ModalScript modal;
    // Declared last, so the dialog is destroyed first, before the scripts and the data it uses.
    TF_PesquisaGlobal5Report dialog;
};
TApplication* ReportLookupTest::app = nullptr;

} // namespace

TEST_F(ReportLookupTest, MultipleChoiceShowsTicksSituationsAndTheSelectionButtons) {
    // The defaults are checked before any Open, so they hold from construction and not only after
    // a reset.
    expectDefaults(dialog.parametrosPesquisa);  // as created
    multipleChoice();
    answer([&](QWidget* w) {
        EXPECT_EQ(w, &dialog);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Pesquisa "));
        EXPECT_EQ(dialog.size(), QSize(526, 380));
        EXPECT_TRUE(dialog.Word_Search->hasFocus());
        EXPECT_TRUE(dialog.Panel1->isVisible());
        EXPECT_TRUE(dialog.B_Localiza->isVisible());
        EXPECT_FALSE(dialog.B_Localiza->isEnabled());  // nothing typed
        EXPECT_EQ(dialog.B_Localiza->toolTip(), QStringLiteral("Localiza um registro"));
        EXPECT_TRUE(dialog.pnlAtivo->isVisible());
        EXPECT_TRUE(dialog.chkAtivos->isChecked());
        EXPECT_FALSE(dialog.chkInativos->isChecked());
        EXPECT_TRUE(dialog.pnlMultiplasSelecao->isVisible());
        EXPECT_EQ(dialog.btnSelecionarTodos->toolTip(), QStringLiteral("Selecionar Todos"));
        EXPECT_EQ(dialog.btnDesmarcarTodos->toolTip(), QStringLiteral("Desmarcar Todos"));
        EXPECT_EQ(dialog.btnInverterSelecao->toolTip(), QStringLiteral("Inverter Seleção"));
        EXPECT_FALSE(dialog.btnSelecionarTodos->icon().isNull());

        QStringList operators;
        for (int i = 0; i < dialog.ComboBox2->count(); ++i)
            operators << dialog.ComboBox2->itemText(i);
        EXPECT_EQ(operators, (QStringList{"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"}));
        EXPECT_EQ(dialog.ComboBox2->currentText(), QStringLiteral("Contendo"));
        QStringList searchable;
        for (int i = 0; i < dialog.ComboBox1->count(); ++i)
            searchable << dialog.ComboBox1->itemText(i);
        // Neither the tick column nor the situation flag is offered as a column to search by.
        EXPECT_EQ(searchable, (QStringList{"CODIGO", "DESCRICAO", "PRECO"}));  // neither SEL nor the flag
        EXPECT_EQ(dialog.ComboBox1->currentText(), QStringLiteral("DESCRICAO"));

        TCustomDBGrid* grid = dialog.cxGrid1DBTableView1;
        QHeaderView* header = grid->horizontalHeader();
        EXPECT_FALSE(grid->isColumnHidden(0));
        EXPECT_EQ(header->sectionSize(0), 41);
        EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), QString());
        EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("DESCRICAO"));
        EXPECT_EQ(header->defaultAlignment(), Qt::AlignCenter);
        EXPECT_TRUE(grid->isColumnHidden(4));  // ATIVO
        EXPECT_TRUE(grid->model()->flags(grid->model()->index(0, 0)) & Qt::ItemIsUserCheckable);
        EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, 2)) & Qt::ItemIsEditable);
        // Shown at once, the active rows only.
        EXPECT_EQ(column(*dialog.Query, QStringLiteral("CODIGO")), kActive);
        test::saveSnapshot(&dialog, QStringLiteral("pesquisa_global5_report"));
        key(Qt::Key_Escape);
    });
    // Escape cancels, so Open gives no list, after exactly one showing.
    EXPECT_FALSE(dialog.Open().has_value());
    EXPECT_EQ(modal.shown(), 1);
}

TEST_F(ReportLookupTest, SingleChoiceReturnsTheCurrentRowsColumn) {
    const struct {
        int resultField;
        QString expected;
    } cases[] = {{1, "4"}, {2, "LINGUIÇA TOSCANA"}, {3, "18"}};
    for (const auto& c : cases) {
        dialog.parametrosPesquisa.Sql = kSingle;
        dialog.parametrosPesquisa.ResultField = c.resultField;
        answer([&](QWidget*) {
            EXPECT_FALSE(dialog.pnlMultiplasSelecao->isVisible());
            EXPECT_TRUE(dialog.pnlAtivo->isVisible());
            TCustomDBGrid* grid = dialog.cxGrid1DBTableView1;
            EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("CODIGO"));
            EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, 0)) & Qt::ItemIsUserCheckable);
            EXPECT_TRUE(grid->isColumnHidden(3));  // ATIVO
            QStringList searchable;
            for (int i = 0; i < dialog.ComboBox1->count(); ++i)
                searchable << dialog.ComboBox1->itemText(i);
            EXPECT_EQ(searchable, (QStringList{"CODIGO", "DESCRICAO", "PRECO"}));
            EXPECT_EQ(dialog.ComboBox1->currentText(), QStringLiteral("DESCRICAO"));
            if (c.resultField == 1)
                test::saveSnapshot(&dialog, QStringLiteral("pesquisa_global5_report_single"));
            // Row 0 is clicked, then two Down presses reach row index 2, and Return confirms it.
            clickCell(grid, 0, 1);
            keys(Qt::Key_Down, 2);  // the third active row: 4
            key(Qt::Key_Return);
        });
        const std::optional<QStringList> chosen = dialog.Open();
        ASSERT_TRUE(chosen.has_value()) << c.resultField;
        EXPECT_EQ(*chosen, QStringList{c.expected}) << c.resultField;
        // The parameters are back to their defaults after a confirmed choice, which is why each
        // case sets them again.
        expectDefaults(dialog.parametrosPesquisa);
    }
}

TEST_F(ReportLookupTest, ThreeTickedRowsComeBackInQueryOrder) {
    multipleChoice();
    QList<int> ticked;
    answer([&](QWidget*) {
        focusFirstTick();
        // Rows 3, 1 and 5 of the active list are codes 5, 2 and 8, ticked out of query order.
        tickRows({3, 1, 5});  // 5, 2 and 8, not in query order
        ticked = ticks(*dialog.Query);
        key(Qt::Key_Return);
    });
    const std::optional<QStringList> chosen = dialog.Open();
    // The tick snapshot follows the query's rows, 1, 2, 4, 5, 7 and 8, so 2, 5 and 8 read as 1 at
    // positions 1, 3 and 5.
    EXPECT_EQ(ticked, (QList<int>{0, 1, 0, 1, 0, 1}));
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, (QStringList{"2", "5", "8"}));
    expectDefaults(dialog.parametrosPesquisa);  // after a confirmed choice
    // After a confirmed choice the query is closed.
    EXPECT_FALSE(dialog.Query->Active());
}

TEST_F(ReportLookupTest, ASearchLeavingOneRowReturnsItUnticked) {
    const struct {
        const char* name;
        std::vector<QCheckBox* TF_PesquisaGlobal5Report::*> clicks;
        QStringList rowsAfterClicks;
        const char* typed;
        QString expected;
    } cases[] = {
        {"active", {}, kActive, "picanha", "1"},
        // Inativos ticked, then Ativos unticked: each click searches again.
        {"inactive", {&TF_PesquisaGlobal5Report::chkInativos, &TF_PesquisaGlobal5Report::chkAtivos}, {"3", "6"},
         "costela", "3"},
    };
    for (const auto& c : cases) {
        multipleChoice();
        QStringList rows;
        answer([&](QWidget*) {
            for (auto box : c.clicks)
                click(dialog.*box);
            rows = column(*dialog.Query, QStringLiteral("CODIGO"));
            dialog.Word_Search->setFocus();
            type(QString::fromUtf8(c.typed));
            // Return in the search text runs the search; a result of one row is returned at once
            // even though it was never ticked.
            key(Qt::Key_Return);  // one row: confirmed at once, unticked
            if (dialog.isVisible()) {
                ADD_FAILURE() << c.name << ": still open after a search leaving one row";
                dialog.reject();
            }
        });
        const std::optional<QStringList> chosen = dialog.Open();
        EXPECT_EQ(rows, c.rowsAfterClicks) << c.name;
        ASSERT_TRUE(chosen.has_value()) << c.name;
        EXPECT_EQ(*chosen, QStringList{c.expected}) << c.name;
    }
}

TEST_F(ReportLookupTest, CancelReturnsNoListAndResetsTheParameters) {
    TParametrosPesquisa& p = dialog.parametrosPesquisa;
    p.Sql = kTicks;
    p.ResultField = 2;
    // Field 1 of the searchable list is CODIGO and operator 1 is "Iniciado", which the answer
    // checks.
    p.DefaultField = 1;
    p.DefaultOperator = 1;
    p.nomeCampoAtivo = QStringLiteral("ATIVO");
    p.Style = pgStyle::pgSingle;
    p.utilizaMultiplasSelecao = true;
    answer([&](QWidget*) {
        EXPECT_EQ(dialog.ComboBox1->currentText(), QStringLiteral("CODIGO"));
        EXPECT_EQ(dialog.ComboBox2->currentText(), QStringLiteral("Iniciado"));
        EXPECT_TRUE(dialog.Panel1->isVisible());  // whatever the style
        key(Qt::Key_Escape);
    });
    EXPECT_FALSE(dialog.Open().has_value());
    // A cancel resets the parameters just as a confirmation does.
    expectDefaults(p);

    // Opened again without filling them: the empty statement fails, quietly.
    trace.clear();
    // The empty statement makes the single query fail, so no window shows, no message box appears
    // and Open gives no list.
    EXPECT_FALSE(dialog.Open().has_value());
    EXPECT_EQ(modal.shown(), 1);
    ASSERT_EQ(trace.size(), 1u);
    // The dialog wraps the caller's statement; an empty one leaves only the wrapper, with the
    // WHERE and ORDER BY markers.
    EXPECT_EQ(trace[0].sql,
              QStringLiteral("SELECT T.*  FROM (\n\n) T \n/* Clausula WHERE */\n/* Clausula ORDER BY */"));
    EXPECT_TRUE(dialogs.calls().isEmpty());
}

TEST_F(ReportLookupTest, NeitherSituationTickedShowsTheMessageAndKeepsTheRows) {
    multipleChoice();
    QStringList before, after;
    size_t statementsBefore = 0, statementsAfter = 0;
    answer([&](QWidget*) {
        before = column(*dialog.Query, QStringLiteral("CODIGO"));
        statementsBefore = trace.size();
        // The information box is expected before the click that raises it, and is answered with
        // Ok.
        dialogs.expectMessage(Button::Ok);
        click(dialog.chkAtivos);  // unticked: neither is
        EXPECT_FALSE(dialog.chkAtivos->isChecked());
        statementsAfter = trace.size();
        after = column(*dialog.Query, QStringLiteral("CODIGO"));
        key(Qt::Key_Escape);
    });
    dialog.Open();
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"));
    EXPECT_EQ(dialogs.calls()[0].kind, MessageKind::Information);
    EXPECT_EQ(dialogs.calls()[0].buttons, Buttons(Button::Ok));
    // Leaving neither situation ticked keeps the rows shown and runs no new statement.
    EXPECT_EQ(after, before);
    EXPECT_EQ(statementsAfter, statementsBefore);  // no search ran
}

TEST_F(ReportLookupTest, TheSituationBoxesChooseTheRows) {
    const struct {
        const char* name;
        std::vector<QCheckBox* TF_PesquisaGlobal5Report::*> clicks;
        QStringList rows;
        QString situationLine;
    } cases[] = {
        {"active", {}, kActive, " AND \"ATIVO\" = 1 "},
        {"both", {&TF_PesquisaGlobal5Report::chkInativos}, {"1", "2", "3", "4", "5", "6", "7", "8"}, ""},
        {"inactive",
         {&TF_PesquisaGlobal5Report::chkInativos, &TF_PesquisaGlobal5Report::chkAtivos},
         {"3", "6"},
         " AND \"ATIVO\" = 0 "},
    };
    for (const auto& c : cases) {
        multipleChoice();
        QStringList rows, lines;
        answer([&](QWidget*) {
            for (auto box : c.clicks)
                click(dialog.*box);
            rows = column(*dialog.Query, QStringLiteral("CODIGO"));
            lines = dialog.Query->SQL().lines();
            key(Qt::Key_Escape);
        });
        dialog.Open();
        EXPECT_EQ(rows, c.rows) << c.name;
        // The DESCRICAO search condition is present even though no text has been typed.
        EXPECT_EQ(lines, (QStringList{"SELECT T.*  FROM (", kTicks, ") T ", "/* Clausula WHERE */",
                                      "WHERE Upper(\"DESCRICAO\") LIKE :pesquisa_valor", "/* Clausula ORDER BY */",
                                      c.situationLine}))
            << c.name;
    }
}

namespace {

// How much of a cell is drawn in red, in dark ink, or in a given colour.
struct Ink {
    int red = 0;
    int dark = 0;
    int light = 0;
    int of = 0;  // pixels of `colour`
};
// Counts pixels in the rectangle, edges included, into each class they fall in; one pixel can
// count in several. For example (10, 36, 106) counts in `of` for that colour but not as dark,
// since its blue value exceeds 90.
Ink inkIn(const QImage& image, const QRect& rect, const QColor& colour) {
    Ink ink;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() >= 200 && c.green() <= 90 && c.blue() <= 90)
                ++ink.red;
            if (c.red() <= 90 && c.green() <= 90 && c.blue() <= 90)
                ++ink.dark;
            if (c.red() >= 220 && c.green() >= 220 && c.blue() >= 220)
                ++ink.light;
            if (c == colour)
                ++ink.of;
        }
    return ink;
}

} // namespace

TEST_F(ReportLookupTest, BothSituationsListEveryRowTheInactiveOnesInRed) {
    multipleChoice();
    QImage picture;
    QRect current, active, inactive;
    answer([&](QWidget*) {
        click(dialog.chkInativos);
        EXPECT_EQ(column(*dialog.Query, QStringLiteral("CODIGO")),
                  (QStringList{"1", "2", "3", "4", "5", "6", "7", "8"}));
        TCustomDBGrid* grid = dialog.cxGrid1DBTableView1;
        EXPECT_EQ(grid->currentIndex().row(), 0);
        current = cellRect(grid, 0, 2);   // PICANHA BOVINA, the current row
        active = cellRect(grid, 1, 2);    // ALCATRA BOVINA
        inactive = cellRect(grid, 2, 2);  // COSTELA SUÍNA
        test::saveSnapshot(&dialog, QStringLiteral("pesquisa_global5_report_situacoes"));
        // The grid is grabbed while the dialog is still showing, for analysis after Open returns.
        picture = grid->viewport()->grab().toImage();
        key(Qt::Key_Escape);
    });
    dialog.Open();
    ASSERT_FALSE(picture.isNull());
    // The ground drawn behind the current row.
    const QColor selected(10, 36, 106);
    const Ink onCurrent = inkIn(picture, current, selected);
    // More than half of the current cell must be that colour, with light text and no red.
    EXPECT_GT(onCurrent.of, current.width() * current.height() / 2);  // the dark blue ground
    EXPECT_GT(onCurrent.light, 0);                                    // white text
    EXPECT_EQ(onCurrent.red, 0);
    const Ink onActive = inkIn(picture, active, selected);
    EXPECT_EQ(onActive.red, 0);
    EXPECT_GT(onActive.dark, 0);
    EXPECT_EQ(onActive.of, 0);
    const Ink onInactive = inkIn(picture, inactive, selected);
    // The inactive row is drawn in red with no dark ink, while the active row has dark ink and no
    // red.
    EXPECT_GT(onInactive.red, 0);
    EXPECT_EQ(onInactive.dark, 0);
}

TEST_F(ReportLookupTest, AStatementMentioningInativoTurnsTheSituationsOn) {
    const struct {
        const char* name;
        QString sql;
        QString nomeCampoAtivo;
        bool panel;
        QString nameDuringOpen;
        QString flagColumn;
        QStringList rows;
        QString situationLine;  // null: no such line
    } cases[] = {
        // p.* brings the flag column as the table declares it.
        {"mentioned", "select p.* from vorna.produto p where p.descricao <> 'INATIVO'", "", true, "ATIVO", "ATIVO",
         kActive, " AND \"ATIVO\" = 1 "},
        // The caller's name matches the column without regard to case; the
        // condition names the column as the statement does.
        {"named", "select codigo, descricao, ativo \"Ativo\" from vorna.produto", "ATIVO", true, "ATIVO", "Ativo",
         kActive, " AND \"Ativo\" = 1 "},
        // No such column: nothing to filter on, so no boxes that would do nothing.
        {"no flag column", "select codigo, descricao from vorna.produto where descricao <> 'INATIVO'", "", false,
         "ATIVO", "", {"1", "2", "3", "4", "5", "6", "7", "8"}, QString()},
        // A caller's name that is none of the statement's columns never reaches the SQL text.
        {"foreign name", "select codigo, descricao from vorna.produto", "ATIVO = 1 OR 1", false, "ATIVO = 1 OR 1", "",
         {"1", "2", "3", "4", "5", "6", "7", "8"}, QString()},
        {"not mentioned", "select codigo, descricao from vorna.produto", "", false, "", "",
         {"1", "2", "3", "4", "5", "6", "7", "8"}, QString()},
    };
    for (const auto& c : cases) {
        dialog.parametrosPesquisa.Sql = c.sql;
        dialog.parametrosPesquisa.nomeCampoAtivo = c.nomeCampoAtivo;
        bool panel = false;
        QString name, flag;
        QStringList rows, lines, searchable;
        int hiddenColumns = 0;
        answer([&](QWidget*) {
            panel = dialog.pnlAtivo->isVisible();
            name = dialog.parametrosPesquisa.nomeCampoAtivo;
            // ActiveColumn gives the flag column as the statement names it, or an empty string
            // when there is none.
            flag = dialog.ActiveColumn();
            rows = column(*dialog.Query, QStringLiteral("CODIGO"));
            lines = dialog.Query->SQL().lines();
            for (int i = 0; i < dialog.ComboBox1->count(); ++i)
                searchable << dialog.ComboBox1->itemText(i);
            for (int i = 0; i < dialog.cxGrid1DBTableView1->ColumnCount(); ++i)
                hiddenColumns += dialog.cxGrid1DBTableView1->isColumnHidden(i) ? 1 : 0;
            key(Qt::Key_Escape);
        });
        dialog.Open();
        EXPECT_EQ(panel, c.panel) << c.name;
        EXPECT_EQ(name, c.nameDuringOpen) << c.name;
        EXPECT_EQ(flag, c.flagColumn) << c.name;
        EXPECT_EQ(rows, c.rows) << c.name;
        // Exactly one column is hidden when a flag column is found, and none otherwise.
        EXPECT_EQ(hiddenColumns, c.flagColumn.isEmpty() ? 0 : 1) << c.name;
        // Whatever its case, the flag column is never offered as a column to search by.
        EXPECT_EQ(searchable.contains(QStringLiteral("ativo"), Qt::CaseInsensitive), false) << c.name;
        // The wrapper always has six lines; a seventh appears only when the situations filter the
        // rows.
        ASSERT_GE(lines.size(), 6) << c.name;
        if (c.situationLine.isNull())
            EXPECT_EQ(lines.size(), 6) << c.name;
        else
            EXPECT_EQ(lines.value(6), c.situationLine) << c.name;
        // Every statement run in the case is checked, so the caller's name in "foreign name" never
        // appears in any SQL text; the trace is cleared before the next case.
        for (const TTraceEvent& e : trace)
            EXPECT_FALSE(e.sql.contains(QStringLiteral("OR 1"))) << e.sql.toStdString();
        trace.clear();
    }
}

TEST_F(ReportLookupTest, ASearchFindingOneRowClosesTheDialogOnItsFirstShowing) {
    const struct {
        const char* name;
        bool multiple;
        QString sql;
        int resultField;
        QString expected;
    } cases[] = {
        {"multiple", true, "select 0 SEL, CODIGO, DESCRICAO from vorna.produto where CODIGO = 4", 2,
         "LINGUIÇA TOSCANA"},
        {"single", false, "select CODIGO, DESCRICAO from vorna.produto where CODIGO = 4", 1, "4"},
    };
    for (const auto& c : cases) {
        dialog.parametrosPesquisa.Sql = c.sql;
        dialog.parametrosPesquisa.utilizaMultiplasSelecao = c.multiple;
        dialog.parametrosPesquisa.ResultField = c.resultField;
        const int shownBefore = modal.shown();
        bool upWhenItsLoopRan = false;
        // Answered as soon as the loop runs, before anything else it holds.
        modal.expect([&](QWidget*) {
            upWhenItsLoopRan = dialog.isVisible();
            failIfStillOpenLater("the single row was not confirmed");
        });
        const std::optional<QStringList> chosen = open();
        EXPECT_EQ(modal.shown(), shownBefore + 1) << c.name;
        EXPECT_TRUE(upWhenItsLoopRan) << c.name;
        ASSERT_TRUE(chosen.has_value()) << c.name;
        EXPECT_EQ(*chosen, QStringList{c.expected}) << c.name;
        expectDefaults(dialog.parametrosPesquisa);
    }
}

TEST_F(ReportLookupTest, WhatTheUserTypesOnlyEverTravelsAsAParameter) {
    using Case_ = QRadioButton* TF_PesquisaGlobal5Report::*;
    const struct {
        // Operator 1 is "Iniciado" (value%), 3 is "Contendo" (%value%) and 4 is "=" (the value as
        // typed). The case button chooses Upper, Lower or none for both the column and the value,
        // so "o'brien" is bound as "%O'BRIEN%".
        int op;  // entry of the operator list, from 1
        Case_ letterCase;
        const char* typed;
        QStringList chosen;
        QString condition;
        QString value;
    } cases[] = {
        {3, &TF_PesquisaGlobal5Report::RB_Maiusculas, "o'brien", {"7"},
         "WHERE Upper(\"DESCRICAO\") LIKE :pesquisa_valor",
         "%O'BRIEN%"},
        // % is a pattern character of LIKE, as typed.
        {3, &TF_PesquisaGlobal5Report::RB_Maiusculas, "100%", {"7", "8"},
         "WHERE Upper(\"DESCRICAO\") LIKE :pesquisa_valor", "%100%%"},
        {4, &TF_PesquisaGlobal5Report::RB_Identico, "CORTE O'BRIEN 100% MAGRO", {"7"},
         "WHERE \"DESCRICAO\" = :pesquisa_valor", "CORTE O'BRIEN 100% MAGRO"},
        {3, &TF_PesquisaGlobal5Report::RB_Maiusculas, "x' OR '1'='1", {},
         "WHERE Upper(\"DESCRICAO\") LIKE :pesquisa_valor", "%X' OR '1'='1%"},
        {4, &TF_PesquisaGlobal5Report::RB_Identico, "PICANHA BOVINA'); DROP TABLE vorna.produto; --", {},
         "WHERE \"DESCRICAO\" = :pesquisa_valor", "PICANHA BOVINA'); DROP TABLE vorna.produto; --"},
        {1, &TF_PesquisaGlobal5Report::RB_Minusculas, "frango", {"5"},
         "WHERE Lower(\"DESCRICAO\") LIKE :pesquisa_valor",
         "frango%"},
    };
    for (const auto& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        multipleChoice();
        dialog.parametrosPesquisa.DefaultOperator = c.op;
        trace.clear();
        answer([&](QWidget*) {
            click(dialog.*(c.letterCase));
            dialog.Word_Search->setFocus();
            dialog.Word_Search->selectAll();
            type(typed);
            key(Qt::Key_Return);
            // The search found one row and the dialog already closed with it.
            if (!dialog.isVisible())
                return;  // one row: chosen at once
            // With rows found, all are ticked so Return gives every match; with none, Return
            // confirms an empty list.
            if (!dialog.Query->IsEmpty())
                click(dialog.btnSelecionarTodos);
            key(Qt::Key_Return);  // the grid has the focus after a search from the text
            if (dialog.isVisible()) {
                ADD_FAILURE() << c.typed << ": Enter in the grid did not confirm";
                dialog.reject();
            }
        });
        const std::optional<QStringList> chosen = dialog.Open();
        ASSERT_TRUE(chosen.has_value()) << c.typed;
        EXPECT_EQ(*chosen, c.chosen) << c.typed;
        const TTraceEvent* search = lastSearch();
        ASSERT_NE(search, nullptr) << c.typed;
        EXPECT_EQ(search->sql, QStringList({"SELECT T.*  FROM (", kTicks, ") T ", "/* Clausula WHERE */", c.condition,
                                            "/* Clausula ORDER BY */", " AND \"ATIVO\" = 1 "})
                                   .join(QLatin1Char('\n')))
            << c.typed;
        EXPECT_EQ(search->params[0].value.toString(), c.value) << c.typed;
        // The typed text, in any case, appears in no traced SQL text; it reaches the database only
        // as the bound value.
        for (const TTraceEvent& e : trace)
            EXPECT_FALSE(e.sql.contains(typed, Qt::CaseInsensitive)) << e.sql.toStdString();
    }
    // Every product still there.
    TQuery count;
    count.setDatabaseName(QStringLiteral("Data_Base"));
    count.SQL().Add(QStringLiteral("select count(*) N from vorna.produto"));
    count.Open();
    // Eight rows after every case: none of the typed texts changed the table.
    EXPECT_EQ(count.FieldByName(QStringLiteral("N")).AsInteger(), test::LookupData::kFixedRows);
}

TEST_F(ReportLookupTest, TheSelectionButtonsTickEveryRowAndKeepTheCurrentOne) {
    enum ButtonId { All, None, Invert };
    const struct {
        QList<int> ticked;
        std::vector<ButtonId> buttons;
        QStringList chosen;
    } cases[] = {
        {{1}, {Invert}, {"1", "4", "5", "7", "8"}},
        {{0, 2}, {All}, kActive},
        {{0, 2}, {None}, {}},
        {{}, {All, Invert}, {}},
        {{3}, {None, Invert}, kActive},
    };
    int n = 0;
    for (const auto& c : cases) {
        ++n;
        multipleChoice();
        int currentBefore = -1, currentAfter = -2, recNoAfter = -2;
        answer([&](QWidget*) {
            focusFirstTick();
            tickRows(c.ticked);
            TCustomDBGrid* grid = dialog.cxGrid1DBTableView1;
            currentBefore = grid->currentIndex().row();
            for (ButtonId b : c.buttons)
                click(b == All ? dialog.btnSelecionarTodos : b == None ? dialog.btnDesmarcarTodos
                                                                        : dialog.btnInverterSelecao);
            currentAfter = grid->currentIndex().row();
            recNoAfter = dialog.Query->RecNo();
            EXPECT_TRUE(grid->hasFocus());
            key(Qt::Key_Return);
        });
        const std::optional<QStringList> chosen = dialog.Open();
        ASSERT_TRUE(chosen.has_value()) << n;
        EXPECT_EQ(*chosen, c.chosen) << n;
        EXPECT_EQ(currentAfter, currentBefore) << n;
        // RecNo counts from 1, so the query's record must be the grid's current row plus one after
        // the buttons.
        EXPECT_EQ(recNoAfter, currentBefore + 1) << n;
    }
}

TEST_F(ReportLookupTest, SelectingAllReachesRowsTheGridHasNotFetchedYet) {
    data.reset();
    // 500 more products make 508 rows in all, coded 1 to 8 and 101 to 600.
    data = std::make_unique<test::LookupData>(500);
    // The statement has no ATIVO column, so no situation filter applies and all 508 rows are
    // listed.
    multipleChoice(QStringLiteral("select 0 SEL, CODIGO, DESCRICAO from vorna.produto order by CODIGO"));
    int rowsInGrid = 0;
    answer([&](QWidget*) {
        EXPECT_FALSE(dialog.pnlAtivo->isVisible());
        rowsInGrid = dialog.cxGrid1DBTableView1->model()->rowCount();
        click(dialog.btnSelecionarTodos);
        click(dialog.B_OK);
    });
    const std::optional<QStringList> chosen = dialog.Open();
    // Fewer rows than the total reached the grid, so "select all" must fetch the rest before
    // ticking.
    EXPECT_LT(rowsInGrid, 508);
    QStringList expected = {"1", "2", "3", "4", "5", "6", "7", "8"};
    for (int x = 1; x <= 500; ++x)
        expected << QString::number(100 + x);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, expected);
}

TEST_F(ReportLookupTest, ADoubleClickTicksTheRowAndConfirms) {
    multipleChoice();
    answer([&](QWidget*) {
        focusFirstTick();
        key(Qt::Key_Space);  // 1
        TCustomDBGrid* grid = dialog.cxGrid1DBTableView1;
        // Space ticked row 0, code 1; the double click on row 3, code 5, ticks it and confirms.
        doubleClickCell(grid, 3, 2);  // 5
        if (dialog.isVisible()) {
            ADD_FAILURE() << "the double click did not confirm";
            dialog.reject();
        }
    });
    const std::optional<QStringList> chosen = dialog.Open();
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, (QStringList{"1", "5"}));
}

TEST_F(ReportLookupTest, AFailureInsideOpenReturnsNoListAndResetsTheParametersSilently) {
    const struct {
        const char* name;
        QString sql;
        int resultField;
        int defaultField;
        int defaultOperator;
        // The cases fail before the window shows; in each, LastFailure must start with the given
        // text.
        QString failure;  // LastFailure starts with it
    } cases[] = {
        {"a statement the database refuses", "select nada from vorna.tabela_que_nao_existe", 1, 1, 1,
         "no such table"},
        {"no tick column first", "select CODIGO, 0 SEL from vorna.produto", 1, 1, 1,
         "The multiple choice lookup needs SEL"},
        // Found before the window shows, not after the user has ticked rows.
        {"no such result column", kTicks, 9, 1, 1,
         "The lookup has no result column 9; there are 4: 1 CODIGO, 2 DESCRICAO, 3 PRECO, 4 ATIVO"},
        {"no such search column", kTicks, 1, 4, 1,
         "The lookup has no column to search by 4; there are 3: 1 CODIGO, 2 DESCRICAO, 3 PRECO"},
        {"no such operator", kTicks, 1, 1, 10, "The lookup has no operator 10; there are 9: 1 Iniciado, 2 Finalizado"},
    };
    for (const auto& c : cases) {
        TParametrosPesquisa& p = dialog.parametrosPesquisa;
        p.Sql = c.sql;
        p.ResultField = c.resultField;
        p.DefaultField = c.defaultField;
        p.DefaultOperator = c.defaultOperator;
        p.nomeCampoAtivo = QStringLiteral("ATIVO");
        p.utilizaMultiplasSelecao = true;
        const int shownBefore = modal.shown();
        // Open gives no list and no showing, and no message box tells the user of the failure.
        EXPECT_FALSE(dialog.Open().has_value()) << c.name;
        EXPECT_EQ(modal.shown(), shownBefore) << c.name;
        EXPECT_TRUE(dialog.LastFailure().startsWith(c.failure)) << c.name << ": " << dialog.LastFailure().toStdString();
        expectDefaults(p);
        EXPECT_FALSE(dialog.Query->Active()) << c.name;
        EXPECT_TRUE(dialogs.calls().isEmpty()) << c.name;
    }
    // A cancel is no failure.
    multipleChoice();
    answer([&](QWidget*) { key(Qt::Key_Escape); });
    EXPECT_FALSE(dialog.Open().has_value());
    // A cancel leaves LastFailure empty, even right after failed Opens.
    EXPECT_TRUE(dialog.LastFailure().isEmpty());
}

TEST_F(ReportLookupTest, TicksAreKeptByValueAcrossSearchesAndSorts) {
    // The search text, typed and searched with Enter; the grid then has the
    // focus, on the first row.
    const auto search = [this](const QString& text) {
        dialog.Word_Search->setFocus();
        dialog.Word_Search->selectAll();
        // Backspace after selecting everything empties the field before typing, so
        // search(QString()) searches with no text.
        key(Qt::Key_Backspace);
        type(text);
        key(Qt::Key_Return);
    };
    const QStringList sortedByPrice = {"SELECT T.*  FROM (", kTicks, ") T ", "/* Clausula WHERE */",
                                       "WHERE Upper(\"DESCRICAO\") LIKE :pesquisa_valor", "/* Clausula ORDER BY */",
                                       " AND \"ATIVO\" = 1 ", "ORDER BY \"PRECO\""};
    const struct {
        const char* name;
        QString sql;
        std::function<void()> steps;  // ends in a confirmation
        QStringList chosen;
    } cases[] = {
        {"three ticked, another word searched", kTicks,
         [&] {
             focusFirstTick();
             // Codes 2, 5 and 8 are ticked. "bovina" then shows only 1 and 2, with 2 still ticked,
             // while 5 and 8 are kept though hidden.
             tickRows({1, 3, 5});  // 2, 5 and 8
             search(QStringLiteral("bovina"));
             EXPECT_EQ(column(*dialog.Query, QStringLiteral("CODIGO")), (QStringList{"1", "2"}));
             EXPECT_EQ(ticks(*dialog.Query), (QList<int>{0, 1}));  // 2 shown ticked again
             key(Qt::Key_Return);
         },
         {"2", "5", "8"}},
        {"a search leaving one row adds it", kTicks,
         [&] {
             focusFirstTick();
             tickRows({1, 3});  // 2 and 5
             // A one-row search returns at once, adding that row, code 1, to the kept ticks 2 and
             // 5.
             search(QStringLiteral("picanha"));  // 1, chosen at once
         },
         {"1", "2", "5"}},
        {"unticked after a search", kTicks,
         [&] {
             focusFirstTick();
             tickRows({1, 3});  // 2 and 5
             search(QStringLiteral("bovina"));
             focusFirstTick();
             tickRows({1});  // 2 unticked
             search(QString());
             // Unticking 2 while it is shown removes it; the empty search shows all six active
             // rows with only 5, at row 3, ticked.
             EXPECT_EQ(ticks(*dialog.Query), (QList<int>{0, 0, 0, 1, 0, 0}));
             key(Qt::Key_Return);
         },
         {"5"}},
        {"sorted by a title", kTicks,
         [&] {
             focusFirstTick();
             tickRows({0});  // 1
             TCustomDBGrid* grid = dialog.cxGrid1DBTableView1;
             test::clickTitle(grid, 3);  // by price
             // Ordered by PRECO: 7 (1), 8 (2), 5 (12), 4 (18), 2 (39.9), 1 (59.9); the tick on 1
             // moves with it to the last row.
             EXPECT_EQ(column(*dialog.Query, QStringLiteral("CODIGO")), (QStringList{"7", "8", "5", "4", "2", "1"}));
             EXPECT_EQ(ticks(*dialog.Query), (QList<int>{0, 0, 0, 0, 0, 1}));
             EXPECT_EQ(dialog.Query->SQL().lines(), sortedByPrice);
             // A click on the tick column's title leaves the statement and its order as they were.
             test::clickTitle(grid, 0);  // the ticks: no order of the statement's own
             EXPECT_EQ(dialog.Query->SQL().lines(), sortedByPrice);
             focusFirstTick();
             tickRows({0});  // 7
             search(QStringLiteral("corte"));  // the search keeps the order
             EXPECT_EQ(column(*dialog.Query, QStringLiteral("CODIGO")), (QStringList{"7", "8"}));
             EXPECT_EQ(ticks(*dialog.Query), (QList<int>{1, 0}));
             EXPECT_EQ(dialog.Query->SQL().lines().last(), QStringLiteral("ORDER BY \"PRECO\""));
             key(Qt::Key_Return);
         },
         {"1", "7"}},
        {"the statement's own ticks, shown or not",
         "select case when CODIGO in (3, 4) then 1 else 0 end SEL, CODIGO, DESCRICAO, PRECO, ATIVO "
         "from vorna.produto order by CODIGO",
         [&] {
             search(QStringLiteral("bovina"));
             EXPECT_EQ(ticks(*dialog.Query), (QList<int>{0, 0}));
             key(Qt::Key_Return);
         },
         {"3", "4"}},
        {"all selected, then another search", kTicks,
         [&] {
             click(dialog.btnSelecionarTodos);
             // Every active row was ticked, so the one-row search adds nothing new to the result.
             search(QStringLiteral("alcatra"));  // one row: chosen at once
         },
         kActive},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        multipleChoice(c.sql);
        answer([&](QWidget*) {
            c.steps();
            if (dialog.isVisible()) {
                ADD_FAILURE() << "still open";
                dialog.reject();
            }
        });
        const std::optional<QStringList> chosen = dialog.Open();
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(*chosen, c.chosen);
    }
}
