/*
 * Implements the single application object. The constructor refuses a second live object, then
 * either adopts the host's widget QApplication or builds its own, whose argv points into this
 * object's fields. The destructor frees the owned components, the last inserted first, then the
 * hidden window and any QApplication it created. Each owned component is tracked in a list, and a
 * connection to its destroyed signal takes it out of the list when it is freed elsewhere. Errors
 * go to HandleException, which routes them to OnException or the default box and lets nothing
 * escape.
 */
#include "platform/app/application.h"

#include "platform/app/dialogs.h"
#include "platform/app/dispatch.h"
#include "platform/app/program_folder.h"
#include "platform/core/exception.h"

#include <QApplication>
#include <QFileInfo>
#include <QWidget>
#include <algorithm>

namespace vorna {

namespace {

// The object that instance() and Application() return. It is set as the constructor's last step,
// so a constructor that throws leaves no live object.
TApplication* live = nullptr;

} // namespace

TApplication::TApplication()
{
    if (live)
        throw Exception(QStringLiteral("An application object already exists"));

    QCoreApplication* existing = QCoreApplication::instance();
    if (!existing) {
        // A host without Qt: the library brings its own widget application.
        // It must not quit when the library's last window closes, since that
        // would end every event loop running in the host's call.
        programName_ = ProgramPath().toLocal8Bit();
        // With an empty program path a fallback name is used, so argv[0] is never an empty text.
        if (programName_.isEmpty())
            programName_ = QByteArrayLiteral("vorna");
        // argv_[0] points into programName_, which lives as long as this object and so outlives
        // the QApplication; argv_[1] stays null and ends the array.
        argv_[0] = programName_.data();
        ownQApplication_ = std::make_unique<QApplication>(argc_, argv_);
        QApplication::setQuitOnLastWindowClosed(false);
    } else if (!qobject_cast<QApplication*>(existing)) {
        throw Exception(QStringLiteral("The host's Qt application cannot show windows"));
    }
    live = this;
}

TApplication::~TApplication()
{
    // This always takes the back element instead of iterating, because deleting one component can
    // free others, and those erase themselves from the list through their destroyed connections.
    // Calling forget before delete keeps this component's own destroyed handler from running.
    while (!components_.empty()) {
        QObject* component = components_.back();
        forget(component);
        delete component;  // may free other owned objects, which forget themselves
    }
    // handle_ is a QPointer, so data() is null if the window was already freed, and deleting null
    // does nothing.
    delete handle_.data();
    ownQApplication_.reset();
    live = nullptr;
}

TApplication* TApplication::instance() { return live; }

void TApplication::CreateHandle()
{
    if (handle_)
        return;
    handle_ = new QWidget(nullptr, Qt::Tool);
    handle_->setAttribute(Qt::WA_QuitOnClose, false);
    handle_->setWindowTitle(Title());
}

QString TApplication::Title() const
{
    // The fallback is worked out on every call, so setting an empty title restores it. For
    // example, a program file "report.exe" gives "report".
    return title_.isEmpty() ? QFileInfo(ProgramPath()).completeBaseName() : title_;
}

void TApplication::setTitle(const QString& title)
{
    title_ = title;
    if (handle_)
        handle_->setWindowTitle(Title());
}

void TApplication::HandleException(QObject* sender, const std::exception& e) noexcept
{
    // The silent abort is dropped before anything else; neither the hook nor the box sees it.
    if (dynamic_cast<const EAbort*>(&e))
        return;
    try {
        if (!OnException) {
            ShowException(e);
            return;
        }
        // This inner try tells a failing hook apart from a failing box: the hook's own error is
        // shown with the default box and is never handed back to the hook.
        try {
            OnException(sender, e);
        } catch (const EAbort&) {
        } catch (const std::exception& failure) {
            ShowException(failure);
        } catch (...) {
            ShowException(Exception(QStringLiteral("Unknown exception")));
        }
    } catch (const std::exception& last) {
        // Even the error box failed: nothing is left to tell the user with.
        qCritical("Unreported error: %s (while reporting: %s)", last.what(), e.what());
    } catch (...) {
        qCritical("Unreported error: %s", e.what());
    }
}

void TApplication::ShowException(const std::exception& e)
{
    Dialogs().message(ExceptionMessage(e), MessageKind::Error, Button::Ok, Title());
}

void TApplication::InsertComponent(QObject* component)
{
    // Null and an object already in the list are ignored, so each component appears once and has
    // exactly one destroyed connection.
    if (!component || std::find(components_.begin(), components_.end(), component) !=
                          components_.end())
        return;
    components_.push_back(component);
    connect(component, &QObject::destroyed, this, [this, component] { forget(component); });
}

void TApplication::RemoveComponent(QObject* component)
{
    if (component)
        forget(component);
}

void TApplication::forget(QObject* component)
{
    // Disconnecting here means a component that was removed and later destroyed no longer touches
    // the list.
    std::erase(components_, component);
    disconnect(component, &QObject::destroyed, this, nullptr);
}

void TApplication::ProcessMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Releases posted at this level or by loops that have since returned.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TApplication::Release(QObject* window)
{
    if (window)
        window->deleteLater();
}

TApplication& Application()
{
    if (!live)
        throw Exception(QStringLiteral("The application object does not exist"));
    return *live;
}

} // namespace vorna
