/*
 * Provides the run's single application object and helpers that drive widgets with synthetic
 * events. The global environment sets the Brazilian Portuguese default locale before creating the
 * application, and destroys it after the last test. Every helper here relies on that application.
 * Events go through QApplication::sendEvent, so they are handled before the helper returns.
 */
#include "forms_test_support.h"

#include "platform/app/application.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace vorna::test {

namespace {

// One application object for the whole run: windows, fonts and the form
// factory need it.
class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // The cases are written with Brazilian separators, whatever locale
        // the runner passes on.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        app_ = std::make_unique<TApplication>();
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<TApplication> app_;
};

// Registering from a static initialiser makes the environment part of every test binary that links
// this file, with no main of its own. gtest owns the object.
[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

} // namespace

void pressKey(int key, const QString& text, Qt::KeyboardModifiers mods, QWidget* target) {
    // Without a target, the key goes to whatever has the focus, and the assertion ends the helper
    // if nothing does.
    QWidget* receiver = target ? target : QApplication::focusWidget();
    ASSERT_NE(receiver, nullptr) << "no widget has the focus";
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(receiver, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(receiver, &release);
}

void typeText(const QString& text) {
    for (const QChar c : text) {
        // The key code is the upper-cased character's code point, with comma, period and minus set
        // to their named keys. The event's text keeps the character as typed.
        int key = c.toUpper().unicode();
        if (c == QLatin1Char(','))
            key = Qt::Key_Comma;
        else if (c == QLatin1Char('.'))
            key = Qt::Key_Period;
        else if (c == QLatin1Char('-'))
            key = Qt::Key_Minus;
        pressKey(key, QString(c));
    }
}

void click(QWidget* widget, const QPoint& pos) {
    // Focus is given first, as a real click would, so a widget that reacts to gaining focus does
    // so before it sees the press.
    if (widget->focusPolicy() & Qt::ClickFocus)
        widget->setFocus(Qt::MouseFocusReason);
    const QPointF local(pos);
    const QPointF global(widget->mapToGlobal(pos));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

void showActive(QWidget* window) {
    window->show();
    window->activateWindow();
    // Setting the active window directly and processing messages lets focus work at once, without
    // waiting for the window system.
    QApplication::setActiveWindow(window);
    TApplication::ProcessMessages();
}

} // namespace vorna::test
