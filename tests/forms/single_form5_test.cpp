/*
 * Tests a sizeable single-form window base: how it looks, and how it handles Enter, character keys
 * and Escape across the kinds of controls it hosts. Before each test the fixture opens a product
 * query from a GridData source and builds TF_Teste over it. TF_Teste adds one control of each kind
 * and counters in its overrides that record what reached the window and its controls. Each key
 * test shows the window active, focuses one control, sends keys with pressKey, then checks the
 * focus, the text, the grid's selected column or the counters.
 */
#include "forms/cx_grid.h"
#include "forms/db_grid.h"
#include "forms/num_edit.h"
#include "forms/single_form5.h"
#include "forms_test_support.h"
#include "grid_data.h"

#include "platform/app/application.h"
#include "platform/app/modal_script.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QMenu>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

using namespace vorna;
using vorna::test::pressKey;

namespace {

// A window as the library's windows are made: a base single form with its
// own controls, one of each kind the Enter rule tells apart, in tab order.
class TF_Teste : public TF_Single_Form5 {
public:
    // The controls go into ClientArea in this order, which becomes the tab order the Enter tests
    // rely on: edit1, memo, numEdit, dbGrid, cxGrid, edit2. Both grids read the same open query.
    explicit TF_Teste(TQuery* query) {
        setWindowTitle(QStringLiteral("Teste"));
        resize(520, 460);
        auto* layout = new QVBoxLayout(ClientArea);
        edit1 = new QLineEdit(ClientArea);
        memo = new QPlainTextEdit(ClientArea);
        numEdit = new TNumEdit(ClientArea);
        dbGrid = new TDBGrid(ClientArea);
        dbGrid->setDataSet(query);
        cxGrid = new TcxGrid(ClientArea);
        cxGrid->TableView()->setDataSet(query);
        edit2 = new QLineEdit(ClientArea);
        for (QWidget* w : {static_cast<QWidget*>(edit1), static_cast<QWidget*>(memo),
                           static_cast<QWidget*>(numEdit), static_cast<QWidget*>(dbGrid),
                           static_cast<QWidget*>(cxGrid), static_cast<QWidget*>(edit2)})
            layout->addWidget(w);
        // These counters let a test show that a key never reached a control. For example,
        // returnsInEdit staying 0 means the window took the Enter before the edit did.
        QObject::connect(edit1, &QLineEdit::returnPressed, [this] { ++returnsInEdit; });
        QObject::connect(numEdit, &TNumEdit::beeped, [this] { ++beeps; });
    }

    // Counts first and then delegates, so exits is 1 whenever Escape closes the window through the
    // exit button's handler.
    void B_SairClick(QObject* Sender) override {
        ++exits;
        TF_Single_Form5::B_SairClick(Sender);
    }
    void FormShow(QObject* Sender) override {
        TF_Single_Form5::FormShow(Sender);
        ++shows;
    }
    // The base handler runs first, then '#' is cleared. In WindowSeesCharacterKeysFirst, typing a,
    // #, b into edit2 leaves "ab", which shows the window sees a key before the focused control
    // and that a null Key drops it.
    void FormKeyPress(QObject* Sender, QChar& Key) override {
        TF_Single_Form5::FormKeyPress(Sender, Key);
        if (Key == QLatin1Char('#'))
            Key = QChar();  // this window keeps the key from every control
    }

    QLineEdit* edit1;
    QPlainTextEdit* memo;
    TNumEdit* numEdit;
    TDBGrid* dbGrid;
    TcxGrid* cxGrid;
    QLineEdit* edit2;
    int exits = 0;
    int shows = 0;
    int returnsInEdit = 0;
    int beeps = 0;
};

class SingleForm5Test : public ::testing::Test {
protected:
    SingleForm5Test() : data(20) {}

    // The query is opened before the form is built, so both grids are bound to an open dataset.
    void SetUp() override {
        query = data.query(QStringLiteral("select codigo, nome, preco from vorna.produtos order by codigo"));
        query->Open();
        form = std::make_unique<TF_Teste>(query.get());
    }

    void show() { vorna::test::showActive(form.get()); }

    // Members are destroyed in reverse order: form goes before query, so the grids never outlive
    // the dataset they point at.
    vorna::test::GridData data;
    std::unique_ptr<TQuery> query;
    std::unique_ptr<TF_Teste> form;
};

TEST_F(SingleForm5Test, LooksAsTheBaseWindowsDo) {
    TF_Global_Form5 plain;
    EXPECT_EQ(plain.windowTitle(), QStringLiteral("<Inserir um Título>"));
    EXPECT_EQ(plain.size(), QSize(398, 210));
    // Equal minimum and maximum sizes are how the fixed border shows. The single form below checks
    // the opposite.
    EXPECT_EQ(plain.minimumSize(), plain.maximumSize());  // fixed border
    EXPECT_EQ(plain.palette().color(QPalette::WindowText), QColor(Qt::white));

    TF_Single_Form5 single;
    EXPECT_EQ(single.size(), QSize(398, 210));
    EXPECT_NE(single.minimumSize(), single.maximumSize());  // sizeable
    EXPECT_EQ(single.palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(single.font().pixelSize(), 11);
    EXPECT_TRUE(single.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(single.windowFlags() & Qt::WindowMaximizeButtonHint);
    // The toolbar geometry is only checked after the window is shown and active.
    vorna::test::showActive(&single);
    EXPECT_EQ(single.Panel_ToolBar->height(), 37);
    // The stacked heights add up to 37: a 5 px top panel, then a 30 px toolbar at y 5, then a 3 px
    // bevel at y 34 that overlaps the toolbar's last pixel row (34 + 3 = 37).
    EXPECT_EQ(single.Panel_TopToolBar->geometry(), QRect(0, 0, 398, 5));
    EXPECT_EQ(single.ToolBar1->geometry(), QRect(0, 5, 398, 30));
    EXPECT_EQ(single.Bevel_Panel->geometry(), QRect(0, 34, 398, 3));
    EXPECT_EQ(single.Panel_Separator_1->width(), 1);
    EXPECT_EQ(single.B_Sair->size(), QSize(65, 26));
    EXPECT_EQ(single.B_Sair->text(), QStringLiteral("&Sair"));
    EXPECT_EQ(single.B_Sair->toolTip(), QStringLiteral("Fechar a tela"));
    EXPECT_TRUE(single.B_Sair->font().bold());
    EXPECT_EQ(single.B_Sair->palette().color(QPalette::ButtonText), QColor(0, 0, 128));
    EXPECT_LT(single.B_Sair->x(), 10);  // at the left end of the toolbar
    EXPECT_EQ(single.Sair1->shortcut(), QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(single.PopupMenu3->actions(), QList<QAction*>{single.Sair1});
    vorna::test::saveSnapshot(&single, QStringLiteral("single_form5"));
}

TEST_F(SingleForm5Test, EnterInAnEditMovesToTheNextControlAndTheEditGetsNoKey) {
    show();
    form->edit1->setFocus();
    form->edit1->setText(QStringLiteral("abc"));
    pressKey(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_TRUE(form->memo->hasFocus());
    EXPECT_EQ(form->returnsInEdit, 0);
    EXPECT_EQ(form->edit1->text(), QStringLiteral("abc"));
}

TEST_F(SingleForm5Test, EnterInAMemoStartsANewLine) {
    show();
    form->memo->setFocus();
    form->memo->setPlainText(QStringLiteral("linha"));
    form->memo->moveCursor(QTextCursor::End);
    pressKey(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_TRUE(form->memo->hasFocus());
    EXPECT_EQ(form->memo->toPlainText(), QStringLiteral("linha\n"));
}

// The start is row 4, column 1. Enter moves to column 2. A second Enter from the last of the three
// columns wraps to column 0 on the same row 4, and focus stays in the grid.
TEST_F(SingleForm5Test, EnterInADBGridMovesToTheNextColumnAndWrapsOnTheSameRow) {
    show();
    form->dbGrid->setFocus();
    form->dbGrid->setCurrentIndex(form->dbGrid->model()->index(4, 1));
    pressKey(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_TRUE(form->dbGrid->hasFocus());
    EXPECT_EQ(form->dbGrid->SelectedIndex(), 2);
    pressKey(Qt::Key_Return, QStringLiteral("\r"));  // from the last column
    EXPECT_EQ(form->dbGrid->SelectedIndex(), 0);
    EXPECT_EQ(form->dbGrid->currentIndex().row(), 4);
    EXPECT_TRUE(form->dbGrid->hasFocus());
}

// With codigo hidden, Enter from the last column wraps past the hidden column 0 and lands on
// column 1.
TEST_F(SingleForm5Test, EnterInADBGridSkipsHiddenColumns) {
    show();
    form->dbGrid->setFieldHidden(QStringLiteral("codigo"), true);
    form->dbGrid->setFocus();
    form->dbGrid->setSelectedIndex(2);
    pressKey(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(form->dbGrid->SelectedIndex(), 1);
}

TEST_F(SingleForm5Test, EnterInTheRicherGridMovesToTheNextControl) {
    show();
    form->cxGrid->setFocus();
    // Focusing the richer grid puts focus on its table view, which is where the key is delivered.
    ASSERT_TRUE(form->cxGrid->TableView()->hasFocus());
    pressKey(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_TRUE(form->edit2->hasFocus());
}

// Focus jumps from numEdit straight to dbGrid and beeps stays 0, so the window acted on Enter
// before the numeric field saw it.
TEST_F(SingleForm5Test, EnterInTheNumericEditIsTakenByTheWindowBeforeTheField) {
    show();
    form->numEdit->setFocus();
    pressKey(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_TRUE(form->dbGrid->hasFocus());
    EXPECT_EQ(form->beeps, 0);
}

TEST_F(SingleForm5Test, WindowSeesCharacterKeysFirst) {
    show();
    form->edit2->setFocus();
    pressKey(Qt::Key_A, QStringLiteral("a"));
    pressKey(Qt::Key_NumberSign, QStringLiteral("#"));
    pressKey(Qt::Key_B, QStringLiteral("b"));
    EXPECT_EQ(form->edit2->text(), QStringLiteral("ab"));
}

TEST_F(SingleForm5Test, EscapeClosesTheWindowThroughTheExitButton) {
    show();
    EXPECT_EQ(form->shows, 1);
    form->edit1->setFocus();
    // Escape is sent with its character 0x1B, as the shortcut on Sair1 expects.
    pressKey(Qt::Key_Escape, QString(QChar(0x1B)));
    EXPECT_EQ(form->exits, 1);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(SingleForm5Test, EscapeEndsTheModalWindowThroughTheExitButton) {
    int hooked = 0;
    QObject::connect(form->B_Sair, &QToolButton::clicked, [&] { ++hooked; });
    ModalScript script;
    // The script runs once exec has shown the window modally. It activates the window and presses
    // Escape there, which is what ends exec with Rejected.
    script.expect([](QWidget* window) {
        auto* shown = qobject_cast<TF_Single_Form5*>(window);
        ASSERT_NE(shown, nullptr);
        QApplication::setActiveWindow(shown);
        vorna::test::saveSnapshot(shown, QStringLiteral("single_form5_modal"));
        pressKey(Qt::Key_Escape, QString(QChar(0x1B)), Qt::NoModifier, shown);
    });
    EXPECT_EQ(form->exec(), QDialog::Rejected);
    EXPECT_EQ(script.shown(), 1);
    EXPECT_EQ(form->exits, 1);
    // Both counters reaching 1 shows that the Escape path fires the button's clicked signal as
    // well as calling B_SairClick.
    EXPECT_EQ(hooked, 1);  // a derived window's own hook on the button runs too
}

} // namespace
