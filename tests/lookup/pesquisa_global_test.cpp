/*
 * Drives the three lookup dialogs (TF_PesquisaGlobal, TF_PesquisaGlobal2, TF_PesquisaGlobal5)
 * against the fixture's product rows, scripting each modal window instead of a user. A test queues
 * the steps for the next window with answer() and then calls the dialog's Open. Open blocks while
 * those steps type, click and press keys, and returns once the steps close the window. Values
 * captured inside the steps are checked after Open returns. One TApplication serves the whole
 * suite, and any window or message box that no test scripted is reported as a failure.
 */
#include "lookup/pesquisa_global.h"
#include "lookup/pesquisa_global2.h"
#include "lookup/pesquisa_global5.h"
#include "forms/db_grid.h"
#include "forms/tool_bar_strip.h"
#include "platform/core/exception.h"
#include "lookup_data.h"
#include "lookup_input.h"
#include "platform/app/application.h"
#include "platform/app/modal_script.h"
#include "platform/app/scripted_dialogs.h"
#include "platform/db/query.h"
#include "tests/support/snapshot.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <cstdlib>
#include <functional>

using namespace vorna;

namespace {

using test::clickTitle;
using test::column;
using test::key;
using test::type;

// QTest::mouseClick with no position clicks the centre of the widget.
void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

class LookupTest : public testing::Test {
protected:
    // Both handlers turn anything that appears without a script into a test failure, so a stray
    // confirmation box cannot pass unnoticed.
    LookupTest() {
        modal.setOnUnexpected([](QWidget* w) { ADD_FAILURE() << "unexpected window " << w->objectName().toStdString(); });
        dialogs.setOnUnexpected([](const QString& d) { ADD_FAILURE() << "unexpected dialog: " << d.toStdString(); });
    }

    // One application object lives for the whole suite, and every dialog in every test is built
    // while it exists.
    static void SetUpTestSuite() { app = new TApplication(); }
    static void TearDownTestSuite() {
        delete app;
        app = nullptr;
    }

    // Answers the next modal window once the window system has made it the
    // active one, as a desktop does when a dialog opens.
    void answer(std::function<void(QWidget*)> steps) {
        // Activating the window and processing events before the steps run lets the hasFocus
        // checks and the sent keys reach the dialog as they would on a desktop.
        modal.expect([steps = std::move(steps)](QWidget* w) {
            w->activateWindow();
            QApplication::setActiveWindow(w);
            QApplication::processEvents();
            steps(w);
        });
    }

    static TApplication* app;
    // The rows every lookup here queries; the expectations rely on them, for example code 1 is
    // PICANHA BOVINA and codes 5 and 6 are the two FRANGO products.
    test::LookupData data;
    ScriptedDialogs dialogs;
    // Declared after dialogs, so it is built after it and destroyed before it, and the scripted
    // dialogs stay installed for exactly one test.
    ScopedDialogs scope{dialogs};
    ModalScript modal;
};
TApplication* LookupTest::app = nullptr;

// Three aliased columns and ROWID as the fourth, which is why the counts of columns below include
// ROWID and indexes run from 1 to 4.
const QString kProducts = QStringLiteral("select codigo \"Código\", descricao \"Descrição\", preco \"Preço\", rowid "
                                         "from vorna.produto");

} // namespace

// ---- The predicate lookups ------------------------------------------------

TEST_F(LookupTest, ATypedWordAndEnterNarrowTheListAndASingleRowConfirmsAtOnce) {
    TF_PesquisaGlobal5 dialog;
    QStringList shown;
    answer([&](QWidget* w) {
        EXPECT_EQ(w, &dialog);
        EXPECT_TRUE(dialog.Word_Search->hasFocus());
        EXPECT_EQ(dialog.ComboBox1->currentText(), QStringLiteral("Descrição"));
        EXPECT_EQ(dialog.ComboBox2->currentText(), QStringLiteral("Contendo"));
        EXPECT_FALSE(dialog.B_Localiza->isEnabled());  // nothing typed yet
        test::saveSnapshot(&dialog, QStringLiteral("pesquisa_global5"));
        type(QStringLiteral("bovina"));
        EXPECT_TRUE(dialog.B_Localiza->isEnabled());
        key(Qt::Key_Return);  // two rows: the dialog stays, on the first one
        ASSERT_TRUE(dialog.isVisible());
        // Captured before the second search replaces the rows, so both matches are seen in their
        // first order.
        shown = column(*dialog.Query, 1);
        EXPECT_TRUE(dialog.DBGrid1->hasFocus());
        dialog.Word_Search->setFocus();
        dialog.Word_Search->selectAll();
        type(QStringLiteral("picanha"));
        key(Qt::Key_Return);  // one row: chosen at once
    });
    // Result column 1 is the code and search column 2 is Descrição; PICANHA BOVINA carries code 1.
    const QVariant chosen = dialog.Open(kProducts, 1, 2, 3, pgStyle::pgWordSearch, QString());
    EXPECT_EQ(modal.shown(), 1);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("PICANHA BOVINA"), QStringLiteral("ALCATRA BOVINA")}));
    EXPECT_EQ(chosen.toInt(), 1);
    // Open closes the query before returning, so no cursor outlives the dialog.
    EXPECT_FALSE(dialog.Query->Active());
}

// Unlike TF_PesquisaGlobal5, this dialog stays open after a search that finds a single row, and
// only Enter in the grid confirms.
TEST_F(LookupTest, TheOlderTwinStaysOpenOnASingleRow) {
    TF_PesquisaGlobal2 dialog;
    answer([&](QWidget*) {
        EXPECT_TRUE(dialog.B_Localiza->isEnabled());  // always enabled
        EXPECT_EQ(dialog.ComboBox2->currentText(), QStringLiteral("Contendo"));
        // Every column searchable, ROWID included.
        EXPECT_EQ(dialog.ComboBox1->count(), 4);
        type(QStringLiteral("picanha"));
        key(Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible());
        // Column 0 of the query is the code, so the single row left is code 1.
        EXPECT_EQ(column(*dialog.Query, 0), QStringList{QStringLiteral("1")});
        test::saveSnapshot(&dialog, QStringLiteral("pesquisa_global2"));
        key(Qt::Key_Return);  // Enter in the grid confirms
    });
    // Result column 2 makes Open return the description instead of the code.
    EXPECT_EQ(dialog.Open(kProducts, 2, 2, 1, pgStyle::pgWordSearch).toString(), QStringLiteral("PICANHA BOVINA"));
}

TEST_F(LookupTest, SearchesReplaceEachOtherAndKeepTheSort) {
    TF_PesquisaGlobal5 dialog;
    QStringList afterSort, afterSecondSearch, afterSortAgain;
    QStringList lines;
    answer([&](QWidget*) {
        dialog.ComboBox2->setCurrentIndex(0);  // "Iniciado"
        type(QStringLiteral("CO"));
        key(Qt::Key_F3);
        // Title 2 is Preço, so the three rows starting with CO come back in price order.
        clickTitle(dialog.DBGrid1, 2);  // by price
        afterSort = column(*dialog.Query, 1);
        dialog.Word_Search->setFocus();
        dialog.Word_Search->selectAll();
        type(QStringLiteral("P"));
        dialog.B_Localiza->click();
        afterSecondSearch = column(*dialog.Query, 1);
        // Sorting by another title reopens the query and keeps the WHERE of the last search.
        clickTitle(dialog.DBGrid1, 1);  // by description: the search stays
        afterSortAgain = column(*dialog.Query, 1);
        // The caller's statement is wrapped as a subquery; the condition and the order are
        // separate lines, and the typed word is bound as :pesquisa_valor.
        lines = dialog.Query->SQL().lines();
        dialog.B_Cancela->click();
    });
    // Cancelling returns a null variant.
    EXPECT_TRUE(dialog.Open(kProducts, 1, 2, 3, pgStyle::pgWordSearch, QString()).isNull());
    EXPECT_EQ(afterSort, (QStringList{"CORTE O'BRIEN 100% MAGRO", "CORTE O BRIEN 100 MAGRO", "COSTELA SUÍNA"}));
    EXPECT_EQ(afterSecondSearch, (QStringList{"PEITO DE FRANGO", "PICANHA BOVINA"}));  // still by price
    EXPECT_EQ(afterSortAgain, (QStringList{"PEITO DE FRANGO", "PICANHA BOVINA"}));
    EXPECT_EQ(lines, (QStringList{"SELECT * FROM (", kProducts, ")", "/* Clausula WHERE */",
                                  "WHERE Upper(\"Descrição\") LIKE :pesquisa_valor", "/* Clausula ORDER BY */",
                                  "ORDER BY \"Descrição\""}));
}

TEST_F(LookupTest, RowIdIsNeverShownNorOffered) {
    TF_PesquisaGlobal5 dialog;
    answer([&](QWidget*) {
        QStringList offered;
        for (int i = 0; i < dialog.ComboBox1->count(); ++i)
            offered << dialog.ComboBox1->itemText(i);
        EXPECT_EQ(offered, (QStringList{"Código", "Descrição", "Preço"}));
        // ROWID is found by its upper-case name to get its index in the grid.
        const int rowid = dialog.Query->FieldByName(QStringLiteral("ROWID")).Index();
        EXPECT_TRUE(dialog.DBGrid1->isColumnHidden(rowid));
        // The sort reopens the query and rebuilds the grid's columns, so the hidden flag is
        // checked again afterwards.
        clickTitle(dialog.DBGrid1, 0);  // the sort reopens: still hidden
        EXPECT_TRUE(dialog.DBGrid1->isColumnHidden(rowid));
        dialog.B_Cancela->click();
    });
    // The preselected search column counts over all columns, ROWID included.
    dialog.Open(QStringLiteral("select rowid, codigo \"Código\", descricao \"Descrição\", preco \"Preço\" from vorna.produto"),
                1, 3, 3, pgStyle::pgWordSearch, QStringLiteral(" Preço "));
    // Index 3 counted over rowid, Código and Descrição lands on Descrição, and the padded name
    // passed last does not change that.
    EXPECT_EQ(dialog.ComboBox1->currentText(), QStringLiteral("Descrição"));
}

TEST_F(LookupTest, TheTypedWordIsCaseMappedAsTheDatabaseMapsTheColumn) {
    // The database's Upper and Lower map accented letters too: the typed
    // word must be mapped by the same rules, or a word typed in small
    // letters never finds itself stored in capitals.
    struct Case {
        const char* typed;
        // A member pointer to the radio button that picks the letter case, applied to each fresh
        // dialog.
        QRadioButton* TF_PesquisaGlobal5::*letterCase;
        int rows;
        const char* bound;
    };
    // Worked case: "suína" with Maiúsculas binds "%SUÍNA%", because the accented í is upper-cased
    // as the database does. With Idêntico there is no mapping, so "costela" in small letters finds
    // nothing stored in capitals.
    const Case cases[] = {
        {"suína", &TF_PesquisaGlobal5::RB_Maiusculas, 1, "%SUÍNA%"},
        {"SUÍNA", &TF_PesquisaGlobal5::RB_Maiusculas, 1, "%SUÍNA%"},
        {"linguiça", &TF_PesquisaGlobal5::RB_Maiusculas, 1, "%LINGUIÇA%"},
        {"COSTELA SUÍNA", &TF_PesquisaGlobal5::RB_Minusculas, 1, "%costela suína%"},
        {"costela", &TF_PesquisaGlobal5::RB_Identico, 0, "%costela%"},
        {"suína", &TF_PesquisaGlobal5::RB_Identico, 0, "%suína%"},
        {"COSTELA SUÍNA", &TF_PesquisaGlobal5::RB_Identico, 1, "%COSTELA SUÍNA%"},
    };
    for (const Case& c : cases) {
        // A new dialog for each case, so every case starts from the default letter case and
        // operator.
        TF_PesquisaGlobal5 dialog;
        int rows = -1;
        QString bound;
        answer([&](QWidget*) {
            click((dialog.*(c.letterCase)));
            dialog.Word_Search->setFocus();
            type(QString::fromUtf8(c.typed));
            // The menu action runs the same search as the Localiza button.
            dialog.Localizar1->trigger();
            bound = dialog.Query->ParamByName(SearchParamName()).AsString();
            // If the dialog already closed, a single row confirmed it, so one row is recorded.
            // Otherwise up to 10 rows are counted.
            rows = dialog.isVisible() ? CountRowsUpTo(*dialog.Query, 10) : 1;
            if (dialog.isVisible())
                dialog.B_Cancela->click();
        });
        dialog.Open(kProducts, 1, 2, 3, pgStyle::pgWordSearch, QString());
        EXPECT_EQ(rows, c.rows) << c.typed;
        EXPECT_EQ(bound, QString::fromUtf8(c.bound)) << c.typed;
    }
}

TEST_F(LookupTest, WhatTheUserTypesIsAValueNeverSql) {
    struct Case {
        const char* typed;
        const char* op;
        QStringList found;
    } cases[] = {
        {"O'BRIEN", "Contendo", {"7"}},
        {"100%", "Contendo", {"7", "8"}},  // % is a pattern character of LIKE, as typed
        {"' OR 1=1 --", "Contendo", {}},
        {"') OR (1=1", "=", {}},
        {"x\" OR \"1\"=\"1", "Iniciado", {}},
    };
    for (const Case& c : cases) {
        TF_PesquisaGlobal2 dialog;  // stays open on one row, so every search can be read
        QStringList found;
        QString condition;
        answer([&](QWidget*) {
            // The operator is picked by its label, as the combo lists it.
            dialog.ComboBox2->setCurrentText(QLatin1String(c.op));
            type(QString::fromUtf8(c.typed));
            key(Qt::Key_Return);
            found = column(*dialog.Query, 0);
            // Entry 4 of the statement's lines is the WHERE line, as the sort test's expected
            // lines show.
            condition = dialog.Query->SQL()[4];
            dialog.B_Cancela->click();
        });
        dialog.Open(kProducts, 1, 2, 1, pgStyle::pgWordSearch);
        // Only the stored descriptions that contain the literal text match, and text shaped like
        // SQL matches none.
        EXPECT_EQ(found, c.found) << c.typed;
        // The condition ends with the parameter name and never contains the typed text itself.
        EXPECT_FALSE(condition.contains(QString::fromUtf8(c.typed))) << condition.toStdString();
        EXPECT_TRUE(condition.endsWith(QStringLiteral(":pesquisa_valor"))) << condition.toStdString();
    }
}

TEST_F(LookupTest, TheListStyleHasNoSearchAndFocusesTheGrid) {
    TF_PesquisaGlobal5 dialog;
    answer([&](QWidget*) {
        // pgSingle hides the search panel and the search button, and the focus starts in the grid.
        EXPECT_FALSE(dialog.Panel1->isVisible());
        EXPECT_FALSE(dialog.B_Localiza->isVisible());
        EXPECT_TRUE(dialog.DBGrid1->hasFocus());
        key(Qt::Key_Down);
        key(Qt::Key_Return);
    });
    // Down then Enter confirms the second row, whose code, result column 1, is 2.
    EXPECT_EQ(dialog.Open(kProducts, 1, 2, 3, pgStyle::pgSingle, QStringLiteral("Código")).toInt(), 2);
}

TEST_F(LookupTest, EscapeCancelsFromTheSearchText) {
    TF_PesquisaGlobal5 dialog;
    // Escape pressed while the focus is still in the search text closes the dialog with no choice.
    answer([&](QWidget*) { key(Qt::Key_Escape); });
    EXPECT_TRUE(dialog.Open(kProducts, 1, 2, 3, pgStyle::pgWordSearch, QString()).isNull());
}

// ---- The simple lookup ----------------------------------------------------

namespace {

// The simple lookup is configured through fields rather than Open's arguments: the statement is
// replaced, the result is column 2 (the description), and the word search is on.
void prepare(TF_PesquisaGlobal& dialog, const QString& sql) {
    dialog.Query->SQL().Clear();
    dialog.Query->SQL().Add(sql);
    dialog.ResultField = 2;
    dialog.WordSearch = true;
}

// The simple lookup binds the typed word to :WordSearch inside the caller's own condition.
const QString kWordSearch = QStringLiteral(
    "select codigo, descricao, preco from vorna.produto where upper(descricao) like :WordSearch");

} // namespace

TEST_F(LookupTest, TheSimpleLookupSearchesByTheStartTheEndOrAnywhere) {
    TF_PesquisaGlobal dialog;
    prepare(dialog, kWordSearch);
    struct Step {
        QRadioButton* TF_PesquisaGlobal::*mode;
        const char* typed;
        QStringList codes;
    };
    // Worked steps: empty text lists all eight codes. "frango" anywhere finds 5 and 6. "Iniciado
    // por" keeps 5, FRANGO INTEIRO. "Finalizado por" keeps 6, PEITO DE FRANGO.
    const Step steps[] = {
        {&TF_PesquisaGlobal::RB_Conteudo, "", {"1", "2", "3", "4", "5", "6", "7", "8"}},
        {&TF_PesquisaGlobal::RB_Conteudo, "frango", {"5", "6"}},
        {&TF_PesquisaGlobal::RB_IniciadoPor, "frango", {"5"}},
        {&TF_PesquisaGlobal::RB_FinalizadoPor, "frango", {"6"}},
    };
    answer([&](QWidget*) {
        EXPECT_TRUE(dialog.Word_Search->hasFocus());
        test::saveSnapshot(&dialog, QStringLiteral("pesquisa_global"));
        for (const Step& s : steps) {
            (dialog.*(s.mode))->setChecked(true);
            dialog.Word_Search->setFocus();
            dialog.Word_Search->selectAll();
            // An empty step clears the field instead of typing nothing, so the previous word does
            // not linger in the search.
            if (*s.typed)
                type(QString::fromUtf8(s.typed));
            else
                dialog.Word_Search->clear();
            key(Qt::Key_Return);
            EXPECT_EQ(column(*dialog.Query, 0), s.codes) << s.typed;
        }
        EXPECT_TRUE(dialog.DBGrid1->hasFocus());
        // After the last step the grid holds code 6 alone, and Enter confirms it.
        key(Qt::Key_Return);
    });
    EXPECT_EQ(dialog.Open().toString(), QStringLiteral("PEITO DE FRANGO"));
    // GetResults reads other columns of the confirmed row by 1-based index: 1 is code 6 and 3 is
    // price 15.0.
    EXPECT_EQ(dialog.GetResults(1).toInt(), 6);
    EXPECT_EQ(dialog.GetResults(3).toDouble(), 15.0);
    EXPECT_FALSE(dialog.Query->Active());

    // Cancelled: null, and the last choice is still there.
    answer([&](QWidget*) { dialog.B_Cancela->click(); });
    // A cancelled Open returns null but leaves the previous row's results readable.
    EXPECT_TRUE(dialog.Open().isNull());
    EXPECT_EQ(dialog.GetResults(2).toString(), QStringLiteral("PEITO DE FRANGO"));
}

TEST_F(LookupTest, ThreeClicksOnATitleSortUpDownUp) {
    TF_PesquisaGlobal dialog;
    prepare(dialog, kWordSearch);
    QList<QStringList> orders;
    QString text;
    answer([&](QWidget*) {
        // Each click on the Preço title toggles the order. The first three codes are recorded
        // after each click: ascending, then descending, then ascending again.
        for (int i = 0; i < 3; ++i) {
            clickTitle(dialog.DBGrid1, 2);
            orders << column(*dialog.Query, 0).mid(0, 3);
        }
        text = dialog.Query->SQL().joined();
        dialog.B_Cancela->click();
    });
    dialog.Open();
    ASSERT_EQ(orders.size(), 3);
    EXPECT_EQ(orders[0], (QStringList{"7", "8", "5"}));
    EXPECT_EQ(orders[1], (QStringList{"1", "2", "3"}));
    EXPECT_EQ(orders[2], orders[0]);
    // The condition stayed, the parameter with it.
    EXPECT_TRUE(text.startsWith(QStringLiteral("select codigo, descricao, preco from vorna.produto ")));
    // The statement is split at "where", and the condition is put back after the first part,
    // followed by the order clause and its marker comment.
    EXPECT_TRUE(text.endsWith(QStringLiteral(" where upper(descricao) like :WordSearch order by \"PRECO\" ASC "
                                             "/* ORDER ASC */")))
        << text.toStdString();
}

TEST_F(LookupTest, TitleSortTextTable) {
    const struct {
        const char* text;
        const char* field;
        const char* sorted;
    } cases[] = {
        {"select a from t\r\n", "A", "select a from t\r\n order by \"A\" ASC /* ORDER ASC */"},
        {"select a from t order by \"A\" ASC /* ORDER ASC */\r\n", "A",
         "select a from t  order by \"A\" DESC /* ORDER DESC */"},
        // Ordered by the bare field already: the order goes and none comes.
        {"select a from t order by \"A\"\r\n", "A", "select a from t "},
        {"select a from t where a > 1 order by b\r\n", "A",
         "select a from t  where a > 1 order by \"A\" ASC /* ORDER ASC */"},
        {"select a from t\r\n", "X\"Y", "select a from t\r\n order by \"X\"\"Y\" ASC /* ORDER ASC */"},
    };
    // Worked rows: no order appends ASC with its marker; an ASC marker turns into DESC; a bare
    // order on the same field is removed and none is added; an order on another column gives way
    // to ASC on this one; a quote in the field name is doubled.
    for (const auto& c : cases)
        EXPECT_EQ(SortedByTitle(QString::fromUtf8(c.text), QString::fromUtf8(c.field)), QString::fromUtf8(c.sorted))
            << c.text;
}

TEST_F(LookupTest, ASortTheStatementCannotTakeRestoresIt) {
    TF_PesquisaGlobal dialog;
    // The sort splits the text at the first "where", here inside a literal.
    prepare(dialog, QStringLiteral("select codigo, descricao, 'somewhere' onde from vorna.produto "
                                   "where upper(descricao) like :WordSearch"));
    QString before, after;
    int rows = 0;
    answer([&](QWidget*) {
        before = dialog.Query->SQL().Text();
        // The failed sort raises one error box, answered with OK; without this expectation the box
        // would count as unexpected.
        dialogs.expectMessage(Button::Ok);
        clickTitle(dialog.DBGrid1, 0);
        after = dialog.Query->SQL().Text();
        rows = CountRowsUpTo(*dialog.Query, 100);
        dialog.B_Cancela->click();
    });
    dialog.Open();
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("Erro no filtro!"));
    EXPECT_EQ(dialogs.calls()[0].kind, MessageKind::Error);
    // The statement text is back as it was, and the query still returns every fixture row.
    EXPECT_EQ(after, before);
    EXPECT_EQ(rows, test::LookupData::kFixedRows);
}

// ---- Keys, looks and what Open checks ----------------------------------------

TEST_F(LookupTest, EnterSearchesFromTheSearchPanelAndConfirmsFromTheGrid) {
    // Before this, OK was Enter for the whole window: a mode clicked, then
    // Enter, closed the dialog on the first row without searching.
    const struct {
        const char* name;
        QRadioButton* TF_PesquisaGlobal::*mode;  // clicked after typing; null: the focus stays in the text
        Qt::Key enter;
        QStringList found;
        QString chosen;
    } cases[] = {
        {"from the search text", nullptr, Qt::Key_Return, {"5", "6"}, "FRANGO INTEIRO"},
        {"after clicking Iniciado por", &TF_PesquisaGlobal::RB_IniciadoPor, Qt::Key_Return, {"5"}, "FRANGO INTEIRO"},
        {"after clicking Finalizado por, number pad Enter", &TF_PesquisaGlobal::RB_FinalizadoPor, Qt::Key_Enter, {"6"},
         "PEITO DE FRANGO"},
    };
    // A fresh dialog for each case, so the mode clicked in one case does not carry into the next.
    for (const auto& c : cases) {
        TF_PesquisaGlobal dialog;
        prepare(dialog, kWordSearch);
        QStringList found;
        bool openAfterEnter = false, gridFocused = false;
        answer([&](QWidget*) {
            type(QStringLiteral("frango"));
            if (c.mode) {
                // Clicking a radio button moves the focus onto it, and Enter pressed there must
                // still search rather than confirm.
                click(dialog.*(c.mode));
                EXPECT_TRUE((dialog.*(c.mode))->hasFocus()) << c.name;
            }
            key(c.enter);
            openAfterEnter = dialog.isVisible();
            // Returning here leaves found empty and gridFocused false, so the checks after Open
            // report the case.
            if (!openAfterEnter)
                return;  // confirmed without searching
            found = column(*dialog.Query, 0);
            gridFocused = dialog.DBGrid1->hasFocus();
            key(c.enter);  // in the grid: confirms on the first row found
        });
        EXPECT_EQ(dialog.Open().toString().toStdString(), c.chosen.toStdString()) << c.name;
        EXPECT_TRUE(openAfterEnter) << c.name;
        EXPECT_EQ(found, c.found) << c.name;
        EXPECT_TRUE(gridFocused) << c.name;
    }
}

TEST_F(LookupTest, TheGridsKeysAreTheGrids) {
    TF_PesquisaGlobal dialog;
    prepare(dialog, kWordSearch);
    QStringList afterF3;
    answer([&](QWidget*) {
        type(QStringLiteral("bovina"));
        // With the focus in the grid, F3 and Escape act as the grid's own search and cancel, not
        // the panel's.
        dialog.DBGrid1->setFocus();
        key(Qt::Key_F3);  // the grid's "&Pesquisar"
        afterF3 = column(*dialog.Query, 0);
        key(Qt::Key_Escape);  // the grid's "Cancela"
    });
    EXPECT_TRUE(dialog.Open().isNull());
    // The grid's search still uses the typed word, "bovina", which matches codes 1 and 2.
    EXPECT_EQ(afterF3, (QStringList{"1", "2"}));
}

TEST_F(LookupTest, TheTwinsSearchPanelSearchesOnEnterWhereverItsFocusIs) {
    const struct {
        const char* name;
        std::function<void(TF_PesquisaGlobal2&)> beforeEnter;
        QString condition;
        QStringList found;
    } cases[] = {
        {"from the search text", [](TF_PesquisaGlobal2&) {}, "WHERE Upper(\"Descrição\") LIKE :pesquisa_valor",
         {"5", "6"}},
        {"after changing the operator",
         [](TF_PesquisaGlobal2& d) {
             d.ComboBox2->setFocus();
             // Moving the operator to "Iniciado" leaves only code 5, which starts with FRANGO.
             key(Qt::Key_Down);  // "Contendo" to "Iniciado"
         },
         "WHERE Upper(\"Descrição\") LIKE :pesquisa_valor", {"5"}},
        {"after clicking a letter case", [](TF_PesquisaGlobal2& d) { click(d.RB_Identico); },
         "WHERE \"Descrição\" LIKE :pesquisa_valor", {}},
    };
    for (const auto& c : cases) {
        TF_PesquisaGlobal2 dialog;
        bool openAfterEnter = false;
        QString condition;
        QStringList found;
        answer([&](QWidget*) {
            EXPECT_EQ(dialog.Localizar2->text(), QStringLiteral("&Localizar"));
            type(QStringLiteral("frango"));
            c.beforeEnter(dialog);
            key(Qt::Key_Return);
            openAfterEnter = dialog.isVisible();
            // value(4) gives an empty string rather than failing if the statement has fewer lines.
            condition = dialog.Query->SQL().lines().value(4);
            found = column(*dialog.Query, 0);
            if (openAfterEnter)
                dialog.B_Cancela->click();
        });
        dialog.Open(kProducts, 1, 2, 1, pgStyle::pgWordSearch);
        EXPECT_TRUE(openAfterEnter) << c.name;
        EXPECT_EQ(condition, c.condition) << c.name;
        EXPECT_EQ(found, c.found) << c.name;
    }
}

namespace {

// Pixels of a caption drawn in the toolbar's navy, and in grey.
struct CaptionInk {
    int navy = 0;
    int grey = 0;
};
// Counts pixels inside the caption rectangle of the button's layout. Navy means blue at least 90
// with red and green at most 70. Grey means the three channels lie within 12 of each other and red
// lies between 60 and 225. For example, (40,40,120) is navy, (128,128,128) is grey, and white or
// black is neither.
CaptionInk captionInk(QToolButton* button) {
    const QImage image = button->grab().toImage();
    const QRect caption = GlyphAboveCaptionLayout(button).caption;
    CaptionInk ink;
    for (int y = caption.top(); y <= caption.bottom(); ++y)
        for (int x = caption.left(); x <= caption.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() >= 90 && c.red() <= 70 && c.green() <= 70)
                ++ink.navy;
            else if (std::abs(c.red() - c.green()) < 12 && std::abs(c.green() - c.blue()) < 12 && c.red() > 60 &&
                     c.red() < 225)
                ++ink.grey;
        }
    return ink;
}

} // namespace

TEST_F(LookupTest, ADisabledSearchButtonGreysItsCaption) {
    TF_PesquisaGlobal5 dialog;
    CaptionInk disabled, enabled;
    answer([&](QWidget*) {
        ASSERT_FALSE(dialog.B_Localiza->isEnabled());
        disabled = captionInk(dialog.B_Localiza);
        type(QStringLiteral("x"));
        ASSERT_TRUE(dialog.B_Localiza->isEnabled());
        enabled = captionInk(dialog.B_Localiza);
        dialog.B_Cancela->click();
    });
    dialog.Open(kProducts, 1, 2, 3, pgStyle::pgWordSearch, QString());
    // A threshold of 20 pixels keeps a few stray anti-aliased pixels from deciding the check
    // either way.
    EXPECT_GT(enabled.navy, 20);
    EXPECT_EQ(disabled.navy, 0);
    EXPECT_GT(disabled.grey, 20);
}

TEST_F(LookupTest, AColumnOrOperatorTheStatementLacksIsSaidBeforeTheDialogOpens) {
    const struct {
        const char* name;
        std::function<QVariant()> open;
        QString message;  // empty: the dialog opens
    } cases[] = {
        {"simple lookup, result column",
         [] {
             TF_PesquisaGlobal d;
             prepare(d, kWordSearch);
             // Column 4 is one past the three columns of kWordSearch.
             d.ResultField = 4;
             return d.Open();
         },
         "The lookup has no result column 4; there are 3: 1 CODIGO, 2 DESCRICAO, 3 PRECO"},
        {"result column",
         [] { return TF_PesquisaGlobal5().Open(kProducts, 5, 2, 3, pgStyle::pgWordSearch, QString()); },
         "The lookup has no result column 5; there are 4: 1 Código, 2 Descrição, 3 Preço, 4 ROWID"},
        {"search column",
         [] { return TF_PesquisaGlobal5().Open(kProducts, 1, 7, 3, pgStyle::pgWordSearch, QString()); },
         "The lookup has no column to search by 7; there are 4: 1 Código, 2 Descrição, 3 Preço, 4 ROWID"},
        {"operator", [] { return TF_PesquisaGlobal2().Open(kProducts, 1, 2, 10, pgStyle::pgWordSearch); },
         "The lookup has no operator 10; there are 9: 1 Contendo, 2 Iniciado, 3 Finalizado, 4 =, 5 <, 6 <=, 7 >, "
         "8 >=, 9 <>"},
        {"search column 0", [] { return TF_PesquisaGlobal2().Open(kProducts, 1, 0, 1, pgStyle::pgWordSearch); },
         "The lookup has no column to search by 0; there are 4"},
        // Without the search panel nothing is searched by: only the result counts.
        {"list style",
         [] { return TF_PesquisaGlobal5().Open(kProducts, 1, 9, 99, pgStyle::pgSingle, QString()); }, ""},
    };
    for (const auto& c : cases) {
        // Remembered so the test can prove that a failed check shows no window at all.
        const int shownBefore = modal.shown();
        if (c.message.isEmpty())
            answer([](QWidget*) { key(Qt::Key_Escape); });
        QString said;
        // Open reports a bad column or operator as an Exception before any window is shown.
        try {
            c.open();
        } catch (const Exception& e) {
            said = e.message();
        }
        // The expected message is matched as a prefix, so the "search column 0" case checks only
        // the count and not the list of columns that follows it.
        EXPECT_TRUE(c.message.isEmpty() ? said.isEmpty() : said.startsWith(c.message)) << c.name << ": "
                                                                                         << said.toStdString();
        // The window count grows by one only for the case that opens, so a failed check shows no
        // dialog.
        EXPECT_EQ(modal.shown(), shownBefore + (c.message.isEmpty() ? 1 : 0)) << c.name;
    }
}
