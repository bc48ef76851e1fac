#pragma once

#include "platform/core/platform_export.h"

#include <QObject>
#include <deque>
#include <functional>

class QWidget;

namespace vorna {

// Answers modal windows in tests. While it lives, every window shown modally
// (a dialog's exec(), a form shown modally) takes the next queued answer,
// which runs inside the window's own event loop once it is up: it can read
// the window, fill it in, and must end it (accept, reject, a button's click,
// close). A modal window with no answer queued is a test failure; the
// default reaction aborts the process naming the window, and after a
// replaced reaction returns the window is closed, so a test never hangs.
class VORNA_PLATFORM_API ModalScript : public QObject {
public:
    using Answer = std::function<void(QWidget* window)>;
    using UnexpectedHook = std::function<void(QWidget* window)>;

    // Needs the Qt application to exist (an application object, for one).
    ModalScript();
    ~ModalScript() override;

    void expect(Answer answer);
    int pendingAnswers() const { return static_cast<int>(answers_.size()); }
    // Modal windows seen so far, answered or not.
    int shown() const { return shown_; }

    void setOnUnexpected(UnexpectedHook hook) { onUnexpected_ = std::move(hook); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::deque<Answer> answers_;
    UnexpectedHook onUnexpected_;
    int shown_ = 0;
};

} // namespace vorna
