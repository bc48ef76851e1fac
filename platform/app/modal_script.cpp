/*
 * A test helper that answers modal windows in order. An application-wide event filter sees the
 * Show of each modal top-level window and queues the next expected answer, which then runs inside
 * that window's own event loop. When no answer is left, the unexpected-window hook runs and the
 * window is closed. The filter returns false in every case, so each show goes ahead.
 */
#include "platform/app/modal_script.h"

#include "platform/core/exception.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace vorna {

ModalScript::ModalScript()
    : onUnexpected_([](QWidget* window) {
          qFatal("ModalScript: unexpected modal window %s \"%s\"",
                 window->metaObject()->className(), qPrintable(window->windowTitle()));
      })
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        throw Exception(QStringLiteral("ModalScript needs a Qt application"));
    // Because the filter is installed on the application object, it sees the events of every
    // object.
    app->installEventFilter(this);
}

ModalScript::~ModalScript() = default;

void ModalScript::expect(Answer answer) { answers_.push_back(std::move(answer)); }

bool ModalScript::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto* window = static_cast<QWidget*>(watched);
    if (!window->isWindow() || !window->isModal())
        return false;
    // This counts every modal window shown, whether answered or not.
    ++shown_;
    if (answers_.empty()) {
        // Reported from inside the loop like an answer, then ended there.
        QTimer::singleShot(0, window, [hook = onUnexpected_, window] {
            hook(window);
            window->close();
        });
        return false;
    }
    Answer answer = std::move(answers_.front());
    answers_.pop_front();
    // The window's event loop starts after show() returns; the answer runs in it.
    QTimer::singleShot(0, window, [window, answer = std::move(answer)] { answer(window); });
    return false;
}

} // namespace vorna
