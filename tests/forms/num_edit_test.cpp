/*
 * Tests the numeric edit's key filter, value parsing, formatting, focus events and range check.
 * The edit sits in a small window between two plain edits, so Tab and focus moves have somewhere
 * to go. Table cases set decimals, text and caret through prepare, send one key with pressKey,
 * then compare text, caret and the number of beeped signals. The setup asserts comma decimals and
 * point grouping, from the test environment's locale, because every expected string is written
 * with them.
 */
#include "forms/num_edit.h"
#include "forms_test_support.h"

#include "platform/core/format_settings.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <functional>
#include <QImage>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace vorna;
using vorna::test::pressKey;
using vorna::test::showActive;

namespace {

// A window with the numeric edit between two plain edits, as on a form.
class NumEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(FormatSettings().DecimalSeparator, QLatin1Char(','));
        ASSERT_EQ(FormatSettings().ThousandSeparator, QLatin1Char('.'));
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        before = new QLineEdit(window.get());
        edit = new TNumEdit(window.get());
        after = new QLineEdit(window.get());
        layout->addWidget(before);
        layout->addWidget(edit);
        layout->addWidget(after);
        window->resize(240, 120);
        // Counts each beeped signal. prepare resets the count, so a case counts only the beeps of
        // its own keys.
        QObject::connect(edit, &TNumEdit::beeped, [this] { ++beeps; });
        showActive(window.get());
    }

    // Puts the edit in the state a case starts from: focused, `text` with the
    // caret at `caret`, or all of it selected when caret is -1.
    void prepare(int decimals, const QString& text, int caret) {
        edit->setDecimals(decimals);
        // Focus comes before setText and the caret, because the edit rewrites and selects its text
        // when it gains focus.
        edit->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(edit->hasFocus());
        edit->setText(text);
        if (caret < 0)
            edit->selectAll();
        else
            edit->setCursorPosition(caret);
        beeps = 0;
    }

    std::unique_ptr<QWidget> window;
    QLineEdit* before = nullptr;
    TNumEdit* edit = nullptr;
    QLineEdit* after = nullptr;
    int beeps = 0;
};

// One keystroke and its result: the starting decimals, text and caret, the key with the text its
// event carries, then the expected text, caret and whether it beeps.
struct KeyCase {
    const char* name;
    int decimals;
    const char* text;
    int caret;  // -1: all text selected
    int key;
    const char* typed;
    const char* expectedText;
    int expectedCaret;
    bool beep;
};

// Worked example: with two decimals already full, "12,34" with the caret after the 3 and a 5 typed
// becomes "12,354" and drops its last digit, giving "12,35" with the caret at 5. At the very end
// there is nothing to push out, so the key beeps. In the same way, a comma at 1 in "1234" gives
// "1,234", cut to "1,23".
const KeyCase kKeyCases[] = {
    {"comma_without_decimals", 0, "12", 2, Qt::Key_Comma, ",", "12", 2, true},
    {"point_without_decimals", 0, "12", 2, Qt::Key_Period, ".", "12", 2, true},
    {"point_becomes_decimal_comma", 2, "12", 2, Qt::Key_Period, ".", "12,", 3, false},
    {"digit_in_full_decimals_pushes_last_out", 2, "12,34", 4, Qt::Key_5, "5", "12,35", 5, false},
    {"digit_at_end_of_full_decimals", 2, "12,34", 5, Qt::Key_5, "5", "12,34", 5, true},
    {"digit_after_comma_pushes_both_along", 2, "12,34", 3, Qt::Key_9, "9", "12,93", 4, false},
    {"digit_in_decimals_not_yet_full", 2, "12,3", 4, Qt::Key_4, "4", "12,34", 5, false},
    {"digit_in_whole_part_with_full_decimals", 2, "12,34", 1, Qt::Key_9, "9", "192,34", 2, false},
    {"digit_replaces_selected_text", 2, "12,34", -1, Qt::Key_7, "7", "7", 1, false},
    {"second_separator_jumps_behind_first", 2, "12,34", 1, Qt::Key_Comma, ",", "12,34", 3, false},
    {"separator_cuts_to_decimals", 2, "1234", 1, Qt::Key_Comma, ",", "1,23", 2, false},
    {"separator_replaces_selected_text", 2, "12,34", -1, Qt::Key_Comma, ",", ",", 1, false},
    {"minus_makes_negative", 0, "15", 1, Qt::Key_Minus, "-", "-15", 2, false},
    {"minus_makes_positive", 0, "-15", 2, Qt::Key_Minus, "-", "15", 1, false},
    {"minus_on_zero", 2, "0,00", 2, Qt::Key_Minus, "-", "0,00", 2, false},
    {"minus_replaces_selected_text", 0, "15", -1, Qt::Key_Minus, "-", "-", 1, false},
    {"minus_at_start_of_negative", 0, "-15", 0, Qt::Key_Minus, "-", "15", 0, false},
    {"digit_at_start_of_negative", 0, "-15", 0, Qt::Key_5, "5", "-15", 0, true},
    {"letter", 2, "12", 2, Qt::Key_A, "a", "12", 2, true},
    {"blank", 2, "12", 2, Qt::Key_Space, " ", "12", 2, true},
    {"enter", 2, "12", 2, Qt::Key_Return, "\r", "12", 2, true},
    {"backspace_in_full_decimals", 2, "12,34", 5, Qt::Key_Backspace, "\b", "12,3", 4, false},
};

// Each table row runs as its own test, named after its name field by the lambda in the
// instantiation.
class NumEditKeys : public NumEditTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(NumEditKeys, TypingFollowsTheKeyFilter) {
    const KeyCase& c = GetParam();
    prepare(c.decimals, QString::fromUtf8(c.text), c.caret);
    pressKey(c.key, QString::fromUtf8(c.typed));
    EXPECT_EQ(edit->text(), QString::fromUtf8(c.expectedText));
    EXPECT_EQ(edit->cursorPosition(), c.expectedCaret);
    EXPECT_EQ(beeps, c.beep ? 1 : 0);
    EXPECT_TRUE(edit->hasFocus());
}

INSTANTIATE_TEST_SUITE_P(BrazilianSeparators, NumEditKeys, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NumEditTest, ClipboardKeysPassTheFilter) {
    // Ctrl+C copies without a beep, and Ctrl+X with nothing selected does nothing, also without a
    // beep. Ctrl+Z beeps both when its text holds a control character and when it is empty, so the
    // filter rejects it however the text is spelled.
    prepare(2, QStringLiteral("12,34"), -1);
    pressKey(Qt::Key_C, QStringLiteral("c"), Qt::ControlModifier);
    edit->setCursorPosition(5);
    pressKey(Qt::Key_X, QStringLiteral("x"), Qt::ControlModifier);  // nothing selected: no-op
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(edit->text(), QStringLiteral("12,34"));
    pressKey(Qt::Key_Z, QStringLiteral("\x1a"), Qt::ControlModifier);  // not one of the accepted keys
    EXPECT_EQ(beeps, 1);
    pressKey(Qt::Key_Z, QString(), Qt::ControlModifier);  // however the system spells it
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(edit->text(), QStringLiteral("12,34"));
}

// A read-only field: its number can be read and copied, never changed.
struct ReadOnlyCase {
    const char* name;
    int caret;  // -1: all text selected
    int key;
    const char* typed;
    Qt::KeyboardModifiers mods;
    bool beep;
};

class NumEditReadOnly : public NumEditTest, public ::testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(NumEditReadOnly, KeysChangeNothing) {
    const ReadOnlyCase& c = GetParam();
    // The clipboard is primed with a known value, so a cut or paste that slipped through would
    // show as a change.
    QApplication::clipboard()->setText(QStringLiteral("99"));
    edit->setReadOnly(true);
    prepare(2, QStringLiteral("12,34"), c.caret);
    pressKey(c.key, QString::fromUtf8(c.typed), c.mods);
    EXPECT_EQ(edit->text(), QStringLiteral("12,34"));
    EXPECT_DOUBLE_EQ(edit->Value(), 12.34);
    EXPECT_EQ(beeps, c.beep ? 1 : 0);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("99"));
}

// Every key that would edit beeps and changes nothing, except Delete, which passes silently. The
// clipboard stays untouched in every case.
INSTANTIATE_TEST_SUITE_P(
    Keys, NumEditReadOnly,
    ::testing::Values(ReadOnlyCase{"digit", 2, Qt::Key_5, "5", Qt::NoModifier, true},
                      ReadOnlyCase{"digit_over_selection", -1, Qt::Key_5, "5", Qt::NoModifier, true},
                      ReadOnlyCase{"minus", 2, Qt::Key_Minus, "-", Qt::NoModifier, true},
                      ReadOnlyCase{"comma", 1, Qt::Key_Comma, ",", Qt::NoModifier, true},
                      ReadOnlyCase{"backspace", 2, Qt::Key_Backspace, "\b", Qt::NoModifier, true},
                      ReadOnlyCase{"delete", 2, Qt::Key_Delete, "", Qt::NoModifier, false},
                      ReadOnlyCase{"paste", 2, Qt::Key_V, "\x16", Qt::ControlModifier, true},
                      ReadOnlyCase{"cut", -1, Qt::Key_X, "\x18", Qt::ControlModifier, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NumEditTest, ReadOnlyFieldCanBeCopied) {
    edit->setReadOnly(true);
    prepare(2, QStringLiteral("12,34"), -1);
    // Copying is the one clipboard key the read-only field honours, and it does so without a beep.
    pressKey(Qt::Key_C, QStringLiteral("\x03"), Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("12,34"));
    EXPECT_EQ(beeps, 0);
}

// Counts the focus events a widget receives.
struct FocusEvents : QObject {
    int outs = 0;
    int ins = 0;
    // Returning false only watches; the focus events still reach the edit.
    bool eventFilter(QObject*, QEvent* event) override {
        outs += event->type() == QEvent::FocusOut;
        ins += event->type() == QEvent::FocusIn;
        return false;
    }
};

// OnEnter and OnExit pair up: leaving the window for another one, or opening
// a menu, is not leaving the field.
TEST_F(NumEditTest, EnterAndExitComeInPairs) {
    QStringList seen;
    edit->OnEnter = [&](QObject*) { seen << QStringLiteral("enter"); };
    edit->OnExit = [&](QObject*) { seen << QStringLiteral("exit"); };
    QWidget other;
    other.resize(100, 50);
    QMenu menu;
    menu.addAction(QStringLiteral("Sair"));
    // Each interruption takes the focus from the edit and gives it back without the user moving to
    // another field. FocusOut and FocusIn arrive, but OnEnter and OnExit must not.
    const std::pair<const char*, std::function<void()>> interruptions[] = {
        {"another window active, then this one again",
         [&] {
             showActive(&other);
             showActive(window.get());
         }},
        {"a menu opened and closed",
         [&] {
             menu.popup(window->mapToGlobal(QPoint(10, 10)));
             // Processing events after popup and after close lets the menu take the focus and hand
             // it back before the counts are read.
             QApplication::processEvents();
             menu.close();
             QApplication::processEvents();
         }},
    };
    // The field really loses the focus and gets it back in each.
    FocusEvents focus;
    edit->installEventFilter(&focus);
    before->setFocus();
    // Tab from the first edit enters the field, the single OnEnter checked before the loop.
    pressKey(Qt::Key_Tab, QStringLiteral("\t"));
    ASSERT_TRUE(edit->hasFocus());
    ASSERT_EQ(seen, QStringList{QStringLiteral("enter")});
    for (const auto& [name, interrupt] : interruptions) {
        SCOPED_TRACE(name);
        seen.clear();
        focus.outs = focus.ins = 0;
        interrupt();
        EXPECT_EQ(focus.outs, 1);
        EXPECT_EQ(focus.ins, 1);
        EXPECT_TRUE(edit->hasFocus());
        EXPECT_EQ(seen, QStringList());
        pressKey(Qt::Key_Tab, QStringLiteral("\t"));
        EXPECT_TRUE(after->hasFocus());
        // Backtab returns from the last edit. The exit-then-enter pair shows the handlers still
        // fire for real moves after each interruption.
        pressKey(Qt::Key_Backtab, QString(), Qt::ShiftModifier);
        EXPECT_TRUE(edit->hasFocus());
        EXPECT_EQ(seen, (QStringList{QStringLiteral("exit"), QStringLiteral("enter")}));
    }
    // Hidden and shown again, the window starts a new visit.
    seen.clear();
    // Hiding fires no OnExit, and showing again fires one OnEnter, so the window starts a new
    // visit.
    window->hide();
    showActive(window.get());
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(seen, QStringList{QStringLiteral("enter")});
}

TEST_F(NumEditTest, KeyPressEventSeesTheCharacterFirst) {
    prepare(2, QStringLiteral("1"), 1);
    // The handler gets the character by reference. Replacing it types the new character, and the
    // null QChar drops the keystroke with no beep: "x" adds a 7, "q" adds nothing, so "1" becomes
    // "17".
    edit->OnKeyPress = [](QObject*, QChar& key) {
        if (key == QLatin1Char('x'))
            key = QLatin1Char('7');
        else if (key == QLatin1Char('q'))
            key = QChar();
    };
    pressKey(Qt::Key_X, QStringLiteral("x"));
    pressKey(Qt::Key_Q, QStringLiteral("q"));
    EXPECT_EQ(edit->text(), QStringLiteral("17"));
    EXPECT_EQ(beeps, 0);
}

TEST_F(NumEditTest, KeyDownEventCanConsumeTheKeystroke) {
    prepare(0, QStringLiteral("3"), 1);
    int enters = 0;
    // Setting key to 0 consumes the Return, so it draws no beep, unlike the plain "enter" case in
    // the table.
    edit->OnKeyDown = [&](QObject*, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return) {
            ++enters;
            key = 0;
        }
    };
    pressKey(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(beeps, 0);
}

TEST_F(NumEditTest, TypingStopsWhenTheFieldIsFull) {
    // At 60 pixels the field fills well before 30 keystrokes. Each digit that no longer fits is
    // refused with a beep, so the beeps equal the keystrokes not taken, and the text still fits
    // the width.
    edit->setFixedWidth(60);
    prepare(0, QString(), 0);
    for (int i = 0; i < 30; ++i)
        pressKey(Qt::Key_8, QStringLiteral("8"));
    EXPECT_GT(edit->text().size(), 2);
    EXPECT_LT(edit->text().size(), 30);
    EXPECT_EQ(beeps, 30 - edit->text().size());
    EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()), edit->width());
}

struct ReadCase {
    const char* text;
    double value;
};

class NumEditRead : public NumEditTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(NumEditRead, ValueTakesDigitsAndTheFirstSeparator) {
    edit->setText(QString::fromUtf8(GetParam().text));
    EXPECT_DOUBLE_EQ(edit->Value(), GetParam().value);
}

// Only digits, a leading minus and the first comma count; other characters and later commas are
// dropped. So "1,2,3" reads 1.23, "1.5" reads 15, "12-3" reads 123, and an empty text or a lone
// minus reads 0.
INSTANTIATE_TEST_SUITE_P(BrazilianSeparators, NumEditRead,
                         ::testing::Values(ReadCase{"1.234,56", 1234.56}, ReadCase{"-1.234,56", -1234.56},
                                           ReadCase{"12-3", 123}, ReadCase{" 1 2 ", 12},
                                           ReadCase{"1,2,3", 1.23}, ReadCase{"", 0}, ReadCase{"-", 0},
                                           ReadCase{"-0,5", -0.5}, ReadCase{",5", 0.5},
                                           ReadCase{"1.5", 15}));

// editing is the expected text() both unfocused and focused, and display is the expected
// DisplayText() once the value is set.
struct FormatCase {
    double value;
    int decimals;
    bool separator;
    const char* editing;
    const char* display;
};

class NumEditFormat : public NumEditTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(NumEditFormat, EditingAndDisplayForms) {
    const FormatCase& c = GetParam();
    edit->setDecimals(c.decimals);
    edit->setShowSeparator(c.separator);
    edit->setValue(c.value);
    EXPECT_FALSE(edit->hasFocus());
    EXPECT_EQ(edit->text(), QString::fromUtf8(c.editing));
    EXPECT_EQ(edit->DisplayText(), QString::fromUtf8(c.display));
    edit->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(edit->text(), QString::fromUtf8(c.editing));
}

// 999.999 at two decimals rounds to 1000,00 and groups to 1.000,00. -0.001 rounds to zero and
// loses its sign. Without the separator the display form stays ungrouped, and the editing form is
// never grouped.
INSTANTIATE_TEST_SUITE_P(
    BrazilianSeparators, NumEditFormat,
    ::testing::Values(FormatCase{1234.5, 2, true, "1234,50", "1.234,50"},
                      FormatCase{1234.5, 2, false, "1234,50", "1234,50"},
                      FormatCase{-1234567.891, 2, true, "-1234567,89", "-1.234.567,89"},
                      FormatCase{1234.5, 0, true, "1235", "1.235"},
                      FormatCase{999.999, 2, true, "1000,00", "1.000,00"},
                      FormatCase{-0.001, 2, true, "0,00", "0,00"},
                      FormatCase{0, 3, true, "0,000", "0,000"},
                      FormatCase{123, 0, true, "123", "123"}));

// The text is rebuilt from the value held after rounding to two decimals, 12.35, so three decimals
// give 12,350, not 12,345.
TEST_F(NumEditTest, DecimalsRewriteTheTextFromTheValue) {
    edit->setValue(12.345);
    EXPECT_EQ(edit->text(), QStringLiteral("12,35"));
    edit->setDecimals(3);
    EXPECT_EQ(edit->text(), QStringLiteral("12,350"));
    edit->setDecimals(0);
    EXPECT_EQ(edit->text(), QStringLiteral("12"));
}

TEST_F(NumEditTest, FocusEntryRewritesAndSelectsAll) {
    // Text set unfocused in grouped form is read as 1234.5, and on entry it is rewritten in
    // editing form with two decimals, then all selected.
    edit->setText(QStringLiteral("1.234,5"));
    int enters = 0;
    edit->OnEnter = [&](QObject* sender) {
        EXPECT_EQ(sender, edit);
        ++enters;
    };
    before->setFocus();
    pressKey(Qt::Key_Tab, QStringLiteral("\t"));
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->text(), QStringLiteral("1234,50"));
    EXPECT_EQ(edit->selectedText(), edit->text());
    EXPECT_EQ(enters, 1);
}

// The first click, on an unfocused edit, selects all. The second, on the focused edit, places the
// caret and drops the selection.
TEST_F(NumEditTest, ClickWithoutFocusSelectsAllAndClickWithFocusPlacesTheCaret) {
    edit->setValue(1234.5);
    before->setFocus();
    vorna::test::click(edit, QPoint(edit->width() - 8, edit->height() / 2));
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText(), QStringLiteral("1234,50"));
    vorna::test::click(edit, QPoint(edit->width() - 8, edit->height() / 2));
    EXPECT_FALSE(edit->hasSelectedText());
}

TEST_F(NumEditTest, SettingTheValueWhileFocusedSelectsAll) {
    prepare(2, QStringLiteral("1"), 1);
    edit->setValue(7);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("7,00"));
}

// leaves says whether moving focus away should succeed for that value.
struct RangeCase {
    const char* name;
    double min;
    double max;
    double value;
    bool leaves;
};

class NumEditRange : public NumEditTest, public ::testing::WithParamInterface<RangeCase> {};

// prepare writes the value as the text, and moving focus to the last edit runs the range check.
// Out of range, the edit keeps the focus, beeps once, selects its text and fires no OnExit.
TEST_P(NumEditRange, LeavingTheFieldChecksTheRange) {
    const RangeCase& c = GetParam();
    edit->setMinValue(c.min);
    edit->setMaxValue(c.max);
    int exits = 0;
    edit->OnExit = [&](QObject*) { ++exits; };
    prepare(0, QString::number(c.value), 0);
    after->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(after->hasFocus(), c.leaves);
    EXPECT_EQ(edit->hasFocus(), !c.leaves);
    EXPECT_EQ(exits, c.leaves ? 1 : 0);
    EXPECT_EQ(beeps, c.leaves ? 0 : 1);
    if (!c.leaves) {
        EXPECT_EQ(edit->selectedText(), edit->text());
    }
}

// The bounds are inclusive: 1 and 10 pass, while 0 and 11 are held. Min and max both 0 act as no
// range, so 99 leaves.
INSTANTIATE_TEST_SUITE_P(MinOneMaxTen, NumEditRange,
                         ::testing::Values(RangeCase{"above", 1, 10, 11, false},
                                           RangeCase{"below", 1, 10, 0, false},
                                           RangeCase{"lower_bound", 1, 10, 1, true},
                                           RangeCase{"upper_bound", 1, 10, 10, true},
                                           RangeCase{"no_range", 0, 0, 99, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// With a handler set, it is raised once instead of the beep, and the edit still keeps the focus
// until the value is corrected.
TEST_F(NumEditTest, OutOfRangeHandlerReplacesTheBeep) {
    edit->setMinValue(1);
    edit->setMaxValue(10);
    int raised = 0;
    edit->OnOutOfRange = [&](QObject* sender) {
        EXPECT_EQ(sender, edit);
        ++raised;
    };
    prepare(0, QStringLiteral("11"), 2);
    pressKey(Qt::Key_Tab, QStringLiteral("\t"));
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(beeps, 0);
    // Corrected, the field lets the focus go.
    edit->setValue(5);
    pressKey(Qt::Key_Tab, QStringLiteral("\t"));
    EXPECT_TRUE(after->hasFocus());
}

// Where the display form's text lands: the columns of the field that hold
// text-coloured pixels.
std::pair<int, int> inkColumns(TNumEdit* edit) {
    // Walks column by column and stops at a column's first close pixel, so each column counts
    // once. It returns -1, -1 when no pixel comes within 120 of the text colour, summed over the
    // three channels, a margin that admits anti-aliased edges.
    const QImage image = edit->grab().toImage();
    const QColor ink = edit->palette().color(QPalette::Active, QPalette::Text);
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) +
                    std::abs(c.blue() - ink.blue()) < 120) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    return {first, last};
}

TEST_F(NumEditTest, DisplayFormIsPaintedWithItsAlignment) {
    edit->setFixedWidth(200);
    edit->setFrame(false);  // no frame, no inset: only text-coloured pixels are the text
    edit->setValue(1234567.5);
    before->setFocus();
    // The grouped display form's width, which the right-justified ink span must match within 4
    // pixels.
    const int textWidth = edit->fontMetrics().horizontalAdvance(QStringLiteral("1.234.567,50"));

    edit->setAlignment(TAlignment::taLeftJustify);
    auto [left, leftEnd] = inkColumns(edit);
    EXPECT_NEAR(left, 2, 3);

    edit->setAlignment(TAlignment::taRightJustify);
    auto [right, rightEnd] = inkColumns(edit);
    EXPECT_NEAR(rightEnd, 200 - 2 - 1, 3);
    EXPECT_NEAR(rightEnd - right, textWidth, 4);  // the grouped form is what is shown

    edit->setAlignment(TAlignment::taCenter);
    auto [centre, centreEnd] = inkColumns(edit);
    // The midpoint of the ink must sit near 100, half the fixed width of 200.
    EXPECT_NEAR((centre + centreEnd) / 2, 100, 3);
    vorna::test::saveSnapshot(window.get(), QStringLiteral("num_edit_display"));

    edit->setEnabled(false);
    const auto disabled = inkColumns(edit);
    // Disabled text is painted far from the active text colour, so no column matches and first
    // stays -1.
    EXPECT_EQ(disabled.first, -1);  // grey, not the text colour
}

TEST_F(NumEditTest, FocusedFieldShowsTheEditingForm) {
    edit->setValue(1234567.5);
    edit->setFocus();
    vorna::test::saveSnapshot(window.get(), QStringLiteral("num_edit_focused"));
    // Once focused, both text() and Qt's displayText() give the ungrouped editing form, while the
    // unfocused field paints the grouped display form.
    EXPECT_EQ(edit->text(), QStringLiteral("1234567,50"));
    EXPECT_EQ(edit->displayText(), QStringLiteral("1234567,50"));
}

} // namespace
