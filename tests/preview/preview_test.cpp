/*
 * Tests the preview window against a fixed report built from a 300-row query, with a header label,
 * two detail fields and a footer system variable. The fixture counts report generations through
 * BeforePrint, so each test can tell an action that regenerates from one that only moves through
 * pages already made. Most tests call showActive first; after it the tests expect exactly one
 * generation. Keys go in two ways: key() goes straight to the page field, and pressFocused() goes
 * to whatever has the focus, so the window's menu shortcuts take part. The tests check the
 * designed captions, generation per Execute, paging and scrolling keys, zoom choices, typed page
 * numbers with clamping, menu shortcuts and the toolbar caption layout.
 */
#include "forms/num_edit.h"
#include "forms/preview.h"
#include "platform/app/modal_script.h"
#include "platform/app/scripted_dialogs.h"
#include "platform/report/db_pipeline.h"
#include "platform/report/report.h"
#include "platform/report/report_viewer.h"
#include "caption_ink.h"
#include "report_fixture.h"
#include "tests/support/snapshot.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace vorna {
namespace {

// A report of 300 rows of 8 mm on A4: ten pages, each taller than the
// window, so the viewer scrolls within a page.
class PreviewTest : public testing::Test {
protected:
    PreviewTest()
    {
        report.setDataPipeline(&pipeline);
        report.Header().Height = 12;
        report.Header().AddLabel(QStringLiteral("Relatório Múltiplas Tabelas Preço"), {0, 1, 197, 8},
                                 ReportFont(16, true), TppTextAlignment::taRightJustified);
        report.Detail().Height = 8;
        report.Detail().AddDBText(QStringLiteral("DESCRICAO"), {0, 1, 80, 5});
        // The format puts thousands separators and four decimals on the price, for positive and
        // negative values alike.
        report.Detail().AddDBText(QStringLiteral("PRECO"), {100, 1, 40, 5}, ReportFont(10),
                                  TppTextAlignment::taRightJustified, QStringLiteral("#,0.0000;-#,0.0000"));
        report.Footer().Height = 6;
        // At x 150 with width 47 the variable ends at 197, the same right edge as the header label
        // (0 + 197).
        auto& number = report.Footer().Add<TppSystemVariable>();
        number.Alignment = TppTextAlignment::taRightJustified;
        number.setBounds(150, 1, 47, 5);
        // Each generation bumps the counter, so a test that pages, zooms or types a page number
        // can assert that nothing was generated again.
        report.BeforePrint = [this] { ++generated; };
        // A fixed window size keeps scroll ranges, zoom widths and snapshots the same from run to
        // run.
        window.resize(1000, 700);
    }

    // Shows the window as the active one and lets it settle.
    void showActive()
    {
        // The report is attached before the window is shown, and showing it generates the report
        // once.
        window.ppViewer1->setReport(&report);
        window.show();
        // Activation puts keyboard focus and shortcuts in this window. processEvents lets the
        // pending show and activate events run before the test acts.
        QApplication::setActiveWindow(&window);
        window.activateWindow();
        QApplication::processEvents();
    }

    // Value 0 is the top of the current page and maximum() is its bottom; each test below reads
    // positions this way.
    QScrollBar& vertical() const { return *window.ppViewer1->verticalScrollBar(); }
    void selectZoom(const QString& entry)
    {
        const int index = window.AdrockComboBox1->findText(entry);
        // A failed ASSERT inside this void helper only leaves the helper, so the calling test
        // reports the failure and then goes on.
        ASSERT_GE(index, 0) << entry.toStdString();
        window.AdrockComboBox1->setCurrentIndex(index);
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // This always targets the page field, whichever widget has the focus.
        QTest::keyClick(window.NumEdit1, static_cast<Qt::Key>(k), mods);
    }
    // A keystroke to whatever has the focus, delivered as the window system
    // delivers it (the window's shortcuts get their chance first).
    static void pressFocused(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {})
    {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << "no widget has the focus";
        // Press and release are both sent, as a keyboard would send them. sendEvent is
        // synchronous, so the effects are visible when this returns.
        QKeyEvent press(QEvent::KeyPress, k, mods, text);
        QApplication::sendEvent(focused, &press);
        QKeyEvent release(QEvent::KeyRelease, k, mods, text);
        QApplication::sendEvent(focused, &release);
    }

    // Members are built in this order: data, then the query over it, then the pipeline over the
    // query, then the report and the window. They are destroyed in reverse order, so the window
    // goes before the report it shows.
    test::ReportData data{300};
    std::unique_ptr<TQuery> query = data.query(QStringLiteral("select * from produto order by codigo"));
    TppDBPipeline pipeline{query.get()};
    TppReport report;
    TF_Preview window;
    int generated = 0;
};

// Checks the designed state before any showing, with no report attached yet.
TEST_F(PreviewTest, WindowAsDesigned)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Visualização"));
    EXPECT_EQ(window.L_Status->text(), QStringLiteral("..."));
    EXPECT_TRUE(window.L_Status->font().bold());
    EXPECT_EQ(window.B_Sair->text(), QStringLiteral("&Sair"));
    EXPECT_EQ(window.B_Sair->toolTip(), QStringLiteral("Fechar a janela"));
    EXPECT_EQ(window.B_Imprime->text(), QStringLiteral("&Imprime"));
    EXPECT_EQ(window.B_Imprime->toolTip(), QStringLiteral("Imprimir o relatório"));
    EXPECT_EQ(window.B_Sair->height(), 50);
    const QStringList hints = {window.B_Primeira->toolTip(), window.B_Anterior->toolTip(),
                               window.B_Proxima->toolTip(), window.B_Ultima->toolTip()};
    EXPECT_EQ(hints, (QStringList{QStringLiteral("Primeira página"), QStringLiteral("Página anterior"),
                                  QStringLiteral("Próxima página"), QStringLiteral("Última página")}));
    EXPECT_EQ(window.NumEdit1->toolTip(), QStringLiteral("Ir para a página ..."));
    EXPECT_EQ(window.NumEdit1->Value(), 1.0);
    EXPECT_EQ(window.NumEdit1->Decimals(), 0);
    EXPECT_EQ(window.NumEdit1->Alignment(), TAlignment::taCenter);
    EXPECT_TRUE(window.NumEdit1->font().bold());
    EXPECT_EQ(window.AdrockComboBox1->toolTip(), QStringLiteral("Zoom"));
    QStringList zoom;
    for (int i = 0; i < window.AdrockComboBox1->count(); ++i)
        zoom << window.AdrockComboBox1->itemText(i);
    EXPECT_EQ(zoom, (QStringList{QStringLiteral("Largura da Página"), QStringLiteral("Página Inteira"),
                                 QStringLiteral("Tamanho Normal"), QStringLiteral("10%"), QStringLiteral("25%"),
                                 QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                                 QStringLiteral("150%")}));
    QStringList menu;
    for (const QAction* a : window.PopupMenu1->actions())
        menu << (a->isSeparator() ? QStringLiteral("-") : a->text() + QLatin1Char('|') + a->shortcut().toString());
    EXPECT_EQ(menu, (QStringList{QStringLiteral("Imprime|Ctrl+P"), QStringLiteral("-"),
                                 QStringLiteral("Ir para página ...|Ctrl+G"), QStringLiteral("Zoom|Ctrl+Z"),
                                 QStringLiteral("-"), QStringLiteral("Sair|Esc")}));
}

TEST_F(PreviewTest, ExecuteGeneratesOncePerShowing)
{
    // The script's callback runs while the modal window is up. Execute blocks until B_Sair closes
    // the window.
    ModalScript script;
    for (int showing = 1; showing <= 2; ++showing) {
        // showing is captured by value, so the callback for the second Execute expects a count of
        // 2, not the loop's final value.
        script.expect([&, showing](QWidget* shown) {
            ASSERT_EQ(shown, &window);
            QApplication::processEvents();
            EXPECT_TRUE(window.isMaximized());
            EXPECT_TRUE(window.NumEdit1->hasFocus());
            EXPECT_TRUE(window.Executed);
            EXPECT_EQ(generated, showing);
            EXPECT_EQ(window.AdrockComboBox1->currentIndex(), 0);
            // Tabbing between the zoom list and the page field, choosing a zoom.
            for (int i = 0; i < 3; ++i) {
                window.AdrockComboBox1->setFocus(Qt::TabFocusReason);
                window.NumEdit1->setFocus(Qt::TabFocusReason);
            }
            window.AdrockComboBox1->setFocus(Qt::TabFocusReason);
            window.AdrockComboBox1->setCurrentIndex(2);
            EXPECT_TRUE(window.NumEdit1->hasFocus());
            EXPECT_EQ(generated, showing);
            EXPECT_EQ(window.L_Status->text(), QStringLiteral("Página 1 de 10"));
            test::saveSnapshot(&window, QStringLiteral("preview_window_%1").arg(showing));
            window.B_Sair->click();
        });
        window.Execute(&report);
        // No pending answers means the callback actually ran for this showing.
        EXPECT_EQ(script.pendingAnswers(), 0);
    }
    EXPECT_EQ(generated, 2);
}

TEST_F(PreviewTest, PageDownAtTheBottomOfPage2ShowsPage3AtItsTop)
{
    showActive();
    ASSERT_EQ(generated, 1);
    window.ppViewer1->GotoPage(2);
    // A positive maximum means page 2 is taller than the viewport, so "bottom" differs from "top".
    ASSERT_GT(vertical().maximum(), 0);
    vertical().setValue(vertical().maximum());
    key(Qt::Key_PageDown);
    EXPECT_EQ(window.ppViewer1->AbsolutePageNo(), 3);
    EXPECT_EQ(vertical().value(), 0);
    EXPECT_EQ(window.NumEdit1->Value(), 3.0);

    // The reverse move: PageUp at the top of page 3 lands at the bottom of page 2.
    key(Qt::Key_PageUp);
    EXPECT_EQ(window.ppViewer1->AbsolutePageNo(), 2);
    EXPECT_EQ(vertical().value(), vertical().maximum());
    EXPECT_EQ(window.NumEdit1->Value(), 2.0);
}

// Start on page 3 at the top, middle or bottom; press a key in the page field.
enum class At { Top, Middle, Bottom };

// One row of the key table. start and end name scroll positions on the page, and page is the page
// expected after the key.
struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
    At start;
    int page;  // expected page
    At end;
    int steps = 0;  // for Middle: increments away from the middle (vertical)
};

// gtest prints a parameter with this in failure messages, so only the case name shows.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class PreviewKeys : public PreviewTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(PreviewKeys, ScrollOrTurnThePage)
{
    const KeyCase& c = GetParam();
    showActive();
    window.ppViewer1->GotoPage(3);
    QScrollBar& v = vertical();
    const int middle = v.maximum() / 2;
    // The middle must be more than ten single steps from both ends, so the ±10-step cases stay on
    // the page. For example, maximum 2000 and step 20 give middle 1000, which is more than 200.
    ASSERT_GT(middle, 10 * v.singleStep());
    v.setValue(c.start == At::Top ? 0 : c.start == At::Bottom ? v.maximum() : middle);
    key(c.key, c.mods);
    EXPECT_EQ(window.ppViewer1->AbsolutePageNo(), c.page);
    // For Middle the expectation is middle + steps × singleStep. With steps 0, as for Ctrl+End and
    // Ctrl+Home, the page changes but the scroll offset is kept.
    const int expected = c.end == At::Top ? 0 : c.end == At::Bottom ? v.maximum() : middle + c.steps * v.singleStep();
    EXPECT_EQ(v.value(), expected);
    EXPECT_EQ(window.NumEdit1->Value(), c.page);
}

// The lambda makes each case's name the test-name suffix, so names must be unique and contain only
// identifier characters.
INSTANTIATE_TEST_SUITE_P(
    Keys, PreviewKeys,
    testing::Values(
        KeyCase{"PageUpAtTheTop", Qt::Key_PageUp, Qt::NoModifier, At::Top, 2, At::Bottom},
        KeyCase{"PageUpInside", Qt::Key_PageUp, Qt::NoModifier, At::Middle, 3, At::Middle, -10},
        KeyCase{"PageDownInside", Qt::Key_PageDown, Qt::NoModifier, At::Middle, 3, At::Middle, 10},
        KeyCase{"PageDownAtTheBottom", Qt::Key_PageDown, Qt::NoModifier, At::Bottom, 4, At::Top},
        KeyCase{"CtrlEnd", Qt::Key_End, Qt::ControlModifier, At::Middle, 10, At::Middle},
        KeyCase{"CtrlShiftEnd", Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier, At::Middle, 3, At::Bottom},
        KeyCase{"End", Qt::Key_End, Qt::NoModifier, At::Top, 3, At::Bottom},
        KeyCase{"CtrlHome", Qt::Key_Home, Qt::ControlModifier, At::Middle, 1, At::Middle},
        KeyCase{"ShiftHome", Qt::Key_Home, Qt::ShiftModifier, At::Bottom, 3, At::Top},
        KeyCase{"Up", Qt::Key_Up, Qt::NoModifier, At::Middle, 3, At::Middle, -1},
        KeyCase{"Down", Qt::Key_Down, Qt::NoModifier, At::Middle, 3, At::Middle, 1}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(PreviewTest, LeftAndRightScrollAcross)
{
    showActive();
    // At 150% the page is wider than the viewport, so the horizontal bar has a range to step
    // through.
    selectZoom(QStringLiteral("150%"));
    QScrollBar& h = *window.ppViewer1->horizontalScrollBar();
    ASSERT_GT(h.maximum(), 0);
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    EXPECT_EQ(h.value(), 2 * h.singleStep());
    key(Qt::Key_Left);
    EXPECT_EQ(h.value(), h.singleStep());
}

TEST_F(PreviewTest, TamanhoNormalIsOneHundredPercent)
{
    showActive();
    // Logical DPI over 25.4 gives screen pixels per millimetre. At 96 DPI that is about 3.78, and
    // 50% should give half of it.
    const double real = window.ppViewer1->logicalDpiX() / 25.4;
    selectZoom(QStringLiteral("Tamanho Normal"));
    const double normal = window.ppViewer1->PixelsPerMm();
    const int normalWidth = window.ppViewer1->widget()->width();
    EXPECT_TRUE(window.NumEdit1->hasFocus());
    selectZoom(QStringLiteral("50%"));
    EXPECT_DOUBLE_EQ(window.ppViewer1->PixelsPerMm(), real / 2);
    selectZoom(QStringLiteral("100%"));
    EXPECT_DOUBLE_EQ(window.ppViewer1->PixelsPerMm(), normal);
    EXPECT_DOUBLE_EQ(normal, real);
    // Tamanho Normal and 100% must give the same scale and the same page width.
    EXPECT_EQ(window.ppViewer1->widget()->width(), normalWidth);

    selectZoom(QStringLiteral("150%"));  // both scroll bars up before
    selectZoom(QStringLiteral("Página Inteira"));
    QApplication::processEvents();  // the scroll box shows or hides its bars on the next round
    EXPECT_EQ(window.ppViewer1->ZoomSetting(), TppZoomSetting::zsWholePage);
    EXPECT_FALSE(window.ppViewer1->verticalScrollBar()->isVisible());
    EXPECT_FALSE(window.ppViewer1->horizontalScrollBar()->isVisible());
    // At whole-page zoom the page fits within the viewport height, which is why neither bar is
    // shown.
    EXPECT_LE(window.ppViewer1->widget()->height(), window.ppViewer1->viewport()->height());
    test::saveSnapshot(&window, QStringLiteral("preview_whole_page"));
    selectZoom(QStringLiteral("Largura da Página"));
    EXPECT_EQ(window.ppViewer1->ZoomSetting(), TppZoomSetting::zsPageWidth);
}

TEST_F(PreviewTest, TypingAPageNumberGoesThereAndTheFieldFollowsTheViewer)
{
    showActive();
    ASSERT_TRUE(window.NumEdit1->hasFocus());
    QTest::keyClicks(window.NumEdit1, QStringLiteral("5"));  // the field selects all on entry
    key(Qt::Key_Return);
    EXPECT_EQ(window.ppViewer1->AbsolutePageNo(), 5);
    EXPECT_EQ(window.L_Status->text(), QStringLiteral("Página 5 de 10"));
    window.B_Proxima->click();
    EXPECT_EQ(window.NumEdit1->Value(), 6.0);
    window.B_Primeira->click();
    EXPECT_EQ(window.NumEdit1->Value(), 1.0);
    window.B_Ultima->click();
    EXPECT_EQ(window.NumEdit1->Value(), 10.0);
    window.B_Anterior->click();
    EXPECT_EQ(window.NumEdit1->Value(), 9.0);

    // Leaving the field goes to its page too; a page past the end goes to the last.
    window.NumEdit1->setFocus();
    window.NumEdit1->selectAll();
    // Page 40 is past the ten pages, so the viewer and the field both end on page 10.
    QTest::keyClicks(window.NumEdit1, QStringLiteral("40"));
    window.AdrockComboBox1->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(window.ppViewer1->AbsolutePageNo(), 10);
    EXPECT_EQ(window.NumEdit1->Value(), 10.0);
    // None of the paging above generates the report again.
    EXPECT_EQ(generated, 1);
}

// The window's menu shortcuts, typed where the focus is, as a user types
// them: the page field has the focus whenever the window is up.
TEST_F(PreviewTest, MenuShortcutsWorkFromThePageField)
{
    // prints is how many print dialogs the shortcut should open, and also the number of calls
    // expected in the dialog log.
    struct Case {
        const char* name;
        Qt::Key key;
        QWidget* startIn;
        QWidget* focusAfter;
        int prints;
    };
    const Case cases[] = {
        {"Ctrl+Z focuses the zoom list", Qt::Key_Z, window.NumEdit1, window.AdrockComboBox1, 0},
        {"Ctrl+G focuses the page field", Qt::Key_G, window.AdrockComboBox1, window.NumEdit1, 0},
        {"Ctrl+G in the page field keeps it there", Qt::Key_G, window.NumEdit1, window.NumEdit1, 0},
        {"Ctrl+P prints", Qt::Key_P, window.NumEdit1, window.NumEdit1, 1},
    };
    ScriptedDialogs dialogs;
    ScopedDialogs scope(dialogs);
    int beeps = 0;
    QObject::connect(window.NumEdit1, &TNumEdit::beeped, [&] { ++beeps; });
    showActive();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        if (c.prints)
            dialogs.expectPrint({false, 0, 0, 1, {}});  // the user cancels the print dialog
        c.startIn->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(c.startIn->hasFocus());
        // The field is reset to 3 before each key. Finding 3 afterwards shows that the shortcut
        // letter was neither typed into the field nor reverted it.
        window.NumEdit1->setValue(3);
        beeps = 0;
        pressFocused(c.key, Qt::ControlModifier);
        EXPECT_TRUE(c.focusAfter->hasFocus()) << QApplication::focusWidget()->objectName().toStdString();
        EXPECT_EQ(dialogs.calls().size(), c.prints);
        EXPECT_EQ(dialogs.pendingAnswers(), 0);
        EXPECT_EQ(window.NumEdit1->Value(), 3.0);  // not undone, not typed into
        EXPECT_EQ(beeps, 0);
    }
    // Esc is the Sair shortcut, so the window hides.
    pressFocused(Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

// A page the report does not have, typed into the page field: the viewer
// stays on the nearest page there is, and the field shows that page.
TEST_F(PreviewTest, ThePageFieldShowsThePageTheViewerShows)
{
    enum class Leave { Enter, Tab };
    struct Case {
        int from;
        const char* typed;
        Leave leave;
        int page;
    };
    // Each case gives the starting page, the text typed, how the field is left, and the page
    // expected. 0 clamps to 1, and 40 or 99 clamp to 10.
    const Case cases[] = {
        {10, "40", Leave::Enter, 10}, {10, "40", Leave::Tab, 10}, {1, "0", Leave::Enter, 1},
        {1, "0", Leave::Tab, 1},      {4, "0", Leave::Enter, 1},  {4, "99", Leave::Enter, 10},
        {4, "7", Leave::Tab, 7},
    };
    showActive();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "on page " << c.from << " typing " << c.typed
                                        << (c.leave == Leave::Enter ? " and Enter" : " and Tab"));
        window.ppViewer1->GotoPage(c.from);
        window.NumEdit1->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(window.NumEdit1->hasFocus());
        for (const char* digit = c.typed; *digit; ++digit)
            pressFocused(static_cast<Qt::Key>(*digit), Qt::NoModifier, QString(QLatin1Char(*digit)));
        if (c.leave == Leave::Enter)
            pressFocused(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        else
            pressFocused(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        EXPECT_EQ(window.ppViewer1->AbsolutePageNo(), c.page);
        EXPECT_EQ(window.NumEdit1->Value(), c.page);
        // The text is checked as well as the value, so a clamped page must also show in the field
        // as its digits.
        EXPECT_EQ(window.NumEdit1->text(), QString::number(c.page));
        EXPECT_EQ(window.L_Status->text(), QStringLiteral("Página %1 de 10").arg(c.page));
    }
    EXPECT_EQ(generated, 1);
}

TEST_F(PreviewTest, ToolbarCaptionsAreWholeBelowTheirPictures)
{
    showActive();
    test::saveSnapshot(window.ToolBar1, QStringLiteral("preview_toolbar"));
    for (QToolButton* button : {window.B_Sair, window.B_Imprime}) {
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_EQ(button->height(), 50);
        // The measure returns the ink rectangles of the caption and of the picture, along with the
        // size the whole caption would need.
        const test::ButtonInk ink = test::measureButtonInk(button);
        ASSERT_FALSE(ink.caption.isEmpty());
        ASSERT_FALSE(ink.glyph.isEmpty());
        // The caption ink must sit inside the button with a 1-pixel margin. Matching the whole
        // caption's size within 1 pixel means the caption is not clipped, and the picture must end
        // above where the caption starts.
        EXPECT_TRUE(button->rect().adjusted(1, 1, -1, -1).contains(ink.caption));
        EXPECT_NEAR(ink.caption.width(), ink.wholeCaption.width(), 1);
        EXPECT_NEAR(ink.caption.height(), ink.wholeCaption.height(), 1);
        EXPECT_LT(ink.glyph.bottom(), ink.caption.top());
    }
}

} // namespace
} // namespace vorna
