/*
 * Tests the data-aware grid against a query over a generated product table. It covers lazy
 * fetching in batches as the user scrolls, the link between the grid's current row and the query's
 * record, and hidden, editable and check columns. It also covers title clicks and titles, and the
 * cx grid's footer summaries and custom cell colours. Each fixture builds its own GridData, binds
 * the query and shows the grid as the active window, so focus and keystrokes reach it. Expected
 * formatted numbers use the Brazilian separators set by the test environment.
 */
#include "forms/cx_grid.h"
#include "forms/db_grid.h"
#include "forms_test_support.h"
#include "grid_data.h"

#include "platform/app/application.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <memory>

using namespace vorna;
using vorna::test::GridData;

namespace {

// The column order fixes the indexes used in the cases below: 0 is CODIGO, 1 NOME, 2 PRECO, 3
// ATIVO and 4 SEL.
const QString kProdutos = QStringLiteral("select codigo, nome, preco, ativo, sel from vorna.produtos order by codigo");

class DBGridTest : public ::testing::Test {
protected:
    // The default of 1000 rows is the count the scrolling case expects to reach in the end.
    explicit DBGridTest(int rows = 1000) : data(rows) {}

    void SetUp() override {
        query = data.query(kProdutos);
        query->Open();
        grid = std::make_unique<TDBGrid>();
        grid->resize(420, 240);
        // A batch of 50 is why the first view holds fewer than 1000 rows, and why each scroll to
        // the bottom adds only one more batch.
        grid->setFetchBatch(50);
        grid->setDataSet(query.get());
        vorna::test::showActive(grid.get());
    }

    // Reads the display role through the grid's model, so it returns what the grid shows, and only
    // for rows already fetched.
    QString cellText(int row, int column) const {
        return grid->model()->index(row, column).data().toString();
    }

    GridData data;
    std::unique_ptr<TQuery> query;
    std::unique_ptr<TDBGrid> grid;
};

TEST_F(DBGridTest, FetchesRowsAsTheUserScrolls) {
    const int shown = grid->model()->rowCount();
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, 1000);
    EXPECT_LT(query->fetchedCount(), 1000);
    EXPECT_EQ(cellText(0, 1), QStringLiteral("Produto 1"));

    QScrollBar* bar = grid->verticalScrollBar();
    // Moving the bar to its maximum is what asks for the next batch. ProcessMessages lets that
    // fetch run before the row count is read.
    bar->setValue(bar->maximum());
    TApplication::ProcessMessages();
    EXPECT_GT(grid->model()->rowCount(), shown);
    EXPECT_LT(grid->model()->rowCount(), 1000);  // one batch more, not everything

    // At 50 rows a batch, 1000 rows take about 20 scrolls. The cap of 100 ends the loop if
    // fetching stops growing, and the ASSERT then fails instead of looping forever.
    for (int i = 0; i < 100 && grid->model()->rowCount() < 1000; ++i) {
        bar->setValue(bar->maximum());
        TApplication::ProcessMessages();
    }
    ASSERT_EQ(grid->model()->rowCount(), 1000);
    // CODIGO runs from 1 to rows, so the last of 1000 rows holds 1000.
    EXPECT_EQ(cellText(999, 0), QStringLiteral("1000"));
}

TEST_F(DBGridTest, CurrentRowIsTheQueryRow) {
    EXPECT_EQ(grid->currentIndex().row(), 0);
    // Row 5 is the sixth record, whose CODIGO is 6. Column 1 becomes the selected column index.
    grid->setCurrentIndex(grid->model()->index(5, 1));
    EXPECT_EQ(query->FieldByName(QStringLiteral("codigo")).AsInteger(), 6);
    EXPECT_EQ(grid->SelectedIndex(), 1);
    // setSelectedIndex moves only the column; the current row stays 5.
    grid->setSelectedIndex(3);
    EXPECT_EQ(grid->currentIndex().row(), 5);
    EXPECT_EQ(grid->SelectedIndex(), 3);
}

TEST_F(DBGridTest, HiddenColumnsStayHiddenAcrossReopens) {
    // The field is named in upper case here and in lower case further down, and both reach the
    // same column.
    grid->setFieldHidden(QStringLiteral("ATIVO"), true);
    EXPECT_TRUE(grid->isColumnHidden(3));
    // Closing empties the model. The hidden flag is kept by field and applied again when the
    // reopened query's columns come back.
    query->Close();
    EXPECT_EQ(grid->model()->rowCount(), 0);
    query->Open();
    EXPECT_TRUE(grid->isColumnHidden(3));
    EXPECT_FALSE(grid->isColumnHidden(1));

    // A field made invisible after the query opened hides once the grid
    // re-reads the fields.
    query->FieldByName(QStringLiteral("sel")).setVisible(false);
    // A visibility change made on the field after opening shows only once RefreshColumns reads the
    // fields again.
    grid->RefreshColumns();
    EXPECT_TRUE(grid->isColumnHidden(4));

    grid->setFieldHidden(QStringLiteral("ativo"), false);
    EXPECT_FALSE(grid->isColumnHidden(3));
}

TEST_F(DBGridTest, HidingTheSelectedColumnMovesTheUserOff) {
    grid->setSelectedIndex(0);
    // Hiding the column the user is on moves the selection to the next shown column, and a reopen
    // lands on that same first shown column.
    grid->setFieldHidden(QStringLiteral("codigo"), true);
    EXPECT_EQ(grid->SelectedIndex(), 1);
    query->Close();
    query->Open();
    EXPECT_EQ(grid->SelectedIndex(), 1);  // the first shown column after a reopen
}

TEST_F(DBGridTest, TitleClickReportsTheColumnWhenEnabled) {
    int clicked = -1;
    QObject::connect(grid.get(), &TCustomDBGrid::titleClicked, [&](int column) { clicked = column; });
    QHeaderView* header = grid->horizontalHeader();
    // A point 5 pixels inside NOME's header section, at half the header's height, in viewport
    // coordinates.
    const QPoint onNome(header->sectionViewportPosition(1) + 5, header->height() / 2);

    vorna::test::click(header->viewport(), onNome);
    // Title clicks are off until setTitleClickEnabled, so the signal stays silent at first.
    EXPECT_EQ(clicked, -1);

    grid->setTitleClickEnabled(true);
    vorna::test::click(header->viewport(), onNome);
    EXPECT_EQ(clicked, 1);
    // FieldName maps the reported column back to its field, in the upper-case form the header
    // shows.
    EXPECT_EQ(grid->FieldName(clicked), QStringLiteral("NOME"));
}

TEST_F(DBGridTest, TitlesInBoldWithTheFieldsDisplayLabels) {
    grid->setTitleBold(true);
    EXPECT_TRUE(grid->horizontalHeader()->font().bold());
    // Until a display label is set, the header shows the field name in upper case. Setting the
    // label on the field changes the header at once.
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("NOME"));
    query->FieldByName(QStringLiteral("nome")).setDisplayLabel(QStringLiteral("Descrição"));
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Descrição"));
    vorna::test::saveSnapshot(grid.get(), QStringLiteral("db_grid"));
}

TEST_F(DBGridTest, ReadOnlyUntilColumnsAreMadeEditable) {
    QAbstractItemModel* model = grid->model();
    // A freshly bound grid is read-only: setData refuses and no cell carries the editable flag.
    EXPECT_FALSE(model->setData(model->index(2, 1), QStringLiteral("Novo")));
    EXPECT_FALSE(model->flags(model->index(2, 1)) & Qt::ItemIsEditable);

    grid->setReadOnly(false);
    // Only listed fields become editable, and only after setReadOnly(false). CODIGO in column 0
    // keeps refusing setData.
    grid->setEditableFields({QStringLiteral("nome")});
    EXPECT_TRUE(model->flags(model->index(2, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->flags(model->index(2, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->setData(model->index(2, 0), 99));

    // Typed into the cell's editor, committed by moving on.
    grid->setCurrentIndex(model->index(2, 1));
    grid->edit(model->index(2, 1));
    // edit() opens the cell's editor and gives it the focus, which is how the editor is found
    // here.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Novo"));
    // Moving the current index commits the editor's text, both to the model and through to the
    // query.
    grid->setCurrentIndex(model->index(3, 1));
    EXPECT_EQ(cellText(2, 1), QStringLiteral("Novo"));
    // The query's record number for model row 2 is 3 here.
    query->setRecNo(3);
    EXPECT_EQ(query->FieldByName(QStringLiteral("nome")).AsString(), QStringLiteral("Novo"));
}

TEST_F(DBGridTest, CheckColumnTicksWithSpaceWhenEditable) {
    // A check column shows its value as a check state with no text. SEL is 0 in every row, so it
    // starts unchecked.
    grid->setCheckFields({QStringLiteral("sel")});
    QAbstractItemModel* model = grid->model();
    const QModelIndex sel = model->index(1, 4);
    EXPECT_EQ(sel.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(sel.data(Qt::DisplayRole).toString().isEmpty());

    grid->setFocus();
    grid->setCurrentIndex(sel);
    vorna::test::pressKey(Qt::Key_Space, QStringLiteral(" "));
    // Space on the current check cell of a read-only grid leaves its state unchanged.
    EXPECT_EQ(sel.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);  // read-only grid

    grid->setReadOnly(false);
    vorna::test::pressKey(Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(sel.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // The tick is written through to the query's cell as 1, and the next Space writes 0 back.
    EXPECT_EQ(query->cell(1, 4).toInt(), 1);
    vorna::test::pressKey(Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(query->cell(1, 4).toInt(), 0);
}

class CxGridTest : public ::testing::Test {
protected:
    // 1500 rows, far more than one fetch batch, so the footer's totals cannot come from the
    // fetched rows alone.
    CxGridTest() : data(1500) {}

    void SetUp() override {
        query = data.query(kProdutos);
        grid = std::make_unique<TcxGrid>();
        grid->resize(460, 260);
        grid->TableView()->setFetchBatch(50);
        grid->TableView()->setDataSet(query.get());
        grid->setFooterVisible(true);
        // The summaries are added before the query opens. Each format string holds a literal
        // prefix and a digit pattern, rendered with point grouping and comma decimals in the test
        // locale.
        grid->Footer()->addSummary(QStringLiteral("CODIGO"), TSummaryKind::skCount, QStringLiteral("Total:,0"));
        grid->Footer()->addSummary(QStringLiteral("PRECO"), TSummaryKind::skSum, QStringLiteral(",0.00"));
        query->Open();
        vorna::test::showActive(grid.get());
    }

    GridData data;
    std::unique_ptr<TQuery> query;
    std::unique_ptr<TcxGrid> grid;
};

TEST_F(CxGridTest, FooterSummarisesEveryRowWithItsFormat) {
    // The count covers all 1500 rows, even though the view has fetched fewer, and shows grouped as
    // 1.500 after the prefix.
    EXPECT_EQ(grid->Footer()->SummaryText(QStringLiteral("codigo")), QStringLiteral("Total:1.500"));
    // 1.5 * (1 + ... + 1500)
    EXPECT_EQ(grid->Footer()->SummaryText(QStringLiteral("preco")), QStringLiteral("1.688.625,00"));
    EXPECT_LT(grid->TableView()->model()->rowCount(), 1500);  // the grid still fetches lazily
    vorna::test::saveSnapshot(grid.get(), QStringLiteral("cx_grid_footer"));

    TCustomDBGrid* view = grid->TableView();
    view->setReadOnly(false);
    view->setEditableFields({QStringLiteral("preco")});
    ASSERT_TRUE(view->model()->setData(view->model()->index(0, 2), 101.5));
    // Row 0's PRECO goes from 1.5 to 101.5, adding 100, so the sum moves from 1.688.625,00 to
    // 1.688.725,00. The footer follows edits at once.
    EXPECT_EQ(grid->Footer()->SummaryText(QStringLiteral("preco")), QStringLiteral("1.688.725,00"));

    query->Close();
    // With the query closed there is nothing to summarise, and the summary text is empty.
    EXPECT_EQ(grid->Footer()->SummaryText(QStringLiteral("codigo")), QString());
}

TEST_F(CxGridTest, FooterOfAnEmptyResult) {
    query->Close();
    query->SQL().Clear();
    query->SQL().Add(QStringLiteral("select codigo, preco from vorna.produtos where codigo < 0"));
    query->Open();
    // An empty result still formats: the count shows 0 after its prefix and the sum shows 0 with
    // two decimals.
    EXPECT_EQ(grid->Footer()->SummaryText(QStringLiteral("codigo")), QStringLiteral("Total:0"));
    EXPECT_EQ(grid->Footer()->SummaryText(QStringLiteral("preco")), QStringLiteral("0,00"));
}

// The colours of the inconsistent and the selected rows, as the lookups draw them.
TEST_F(CxGridTest, CustomCellColours) {
    // The colour is compared pixel for pixel below, so it must be an exact opaque colour.
    const QColor selectedBrush(10, 36, 106);
    TCustomDBGrid* view = grid->TableView();
    // Called for painted cells. Column 3 is ATIVO: rows where it is not "1" get red text, and the
    // selected cell gets white text on the brush colour.
    view->OnCustomDrawCell = [&](TCustomDBGrid* sender, int row, int, bool selected, TCellStyle& style) {
        EXPECT_EQ(sender, view);
        if (selected) {
            style.TextColor = Qt::white;
            style.BrushColor = selectedBrush;
        } else if (sender->model()->index(row, 3).data().toString() != QStringLiteral("1")) {
            style.TextColor = Qt::red;
        } else {
            style.TextColor = Qt::black;
        }
    };
    // Focus, a forced repaint and ProcessMessages make sure the handler has painted row 2 as
    // selected before the viewport is grabbed.
    view->setCurrentIndex(view->model()->index(2, 1));
    view->setFocus();
    view->viewport()->update();
    TApplication::ProcessMessages();
    vorna::test::saveSnapshot(grid.get(), QStringLiteral("cx_grid_colours"));

    const QImage image = view->viewport()->grab().toImage();
    const QRect selectedCell = view->visualRect(view->model()->index(2, 1));
    int filled = 0;
    for (int x = selectedCell.left(); x <= selectedCell.right(); ++x)
        for (int y = selectedCell.top(); y <= selectedCell.bottom(); ++y)
            filled += image.pixelColor(x, y) == selectedBrush;
    // More than half the cell's pixels must carry the brush colour, which leaves room for the text
    // and grid lines.
    EXPECT_GT(filled, selectedCell.width() * selectedCell.height() / 2);

    // The second row (CODIGO 2, ATIVO 0) is written in red, the first (ATIVO 1) is not.
    const auto hasRed = [&](int row) {
        const QRect cell = view->visualRect(view->model()->index(row, 1));
        for (int x = cell.left(); x <= cell.right(); ++x)
            for (int y = cell.top(); y <= cell.bottom(); ++y) {
                const QColor c = image.pixelColor(x, y);
                // The loose bounds accept anti-aliased text edges, which are seldom pure red.
                if (c.red() > 150 && c.green() < 90 && c.blue() < 90)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(hasRed(1));
    EXPECT_FALSE(hasRed(0));
}

} // namespace
