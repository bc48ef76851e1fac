#pragma once

#include "platform/core/platform_export.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QApplication;

namespace vorna {

// Receives every error that escaped an event handler of one of the
// library's windows. `sender` is the object that reported it (may be null).
using ExceptionHandler = std::function<void(QObject* sender, const std::exception& e)>;

// The library's application object: owner of the shared windows and data
// modules, holder of the exception hook, form factory and message pump.
//
// At most one exists at a time; it can be created and destroyed again in the
// same process (load, unload, load). If the process has no Qt application
// yet (a host that does not use Qt) it creates a QApplication and destroys it
// with itself; inside a Qt host it uses the host's, which must be a widget
// application.
class VORNA_PLATFORM_API TApplication : public QObject {
public:
    TApplication();
    ~TApplication() override;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // The live application object, or nullptr.
    static TApplication* instance();

    // The hidden application window: created on request, never shown.
    void CreateHandle();
    bool HandleAllocated() const { return !handle_.isNull(); }
    QWidget* Handle() const { return handle_; }

    // Caption of the default error box (the host program's name unless set).
    QString Title() const;
    void setTitle(const QString& title);

    // The exception hook. Empty: errors get the default error box.
    ExceptionHandler OnException;

    // What dispatch does with an error: nothing for the silent abort, else
    // OnException, else ShowException. An error thrown by OnException itself
    // is shown with the default error box (a silent abort from it is
    // dropped), so a failing handler is never called again for its own error.
    // Never throws.
    void HandleException(QObject* sender, const std::exception& e) noexcept;
    // The default error box: the error's message, error icon, one OK button,
    // the application's title as caption; through Dialogs().
    void ShowException(const std::exception& e);

    // The form factory: constructs T with `args`, makes the application its
    // owner and stores it in `reference`. If the constructor throws,
    // `reference` is left empty and the error goes on to the caller.
    template <class T, class... Args>
    T* CreateForm(T*& reference, Args&&... args)
    {
        reference = nullptr;
        T* form = new T(std::forward<Args>(args)...);
        InsertComponent(form);
        reference = form;
        return form;
    }
    // The same for a global that empties itself when the window is freed.
    template <class T, class... Args>
    T* CreateForm(QPointer<T>& reference, Args&&... args)
    {
        T* form = nullptr;
        CreateForm(form, std::forward<Args>(args)...);
        reference = form;
        return form;
    }

    // Ownership of windows and data modules. An owned object is freed when
    // the application object is destroyed (last inserted first), unless its
    // owner frees it earlier; freeing it removes it from the list.
    void InsertComponent(QObject* component);
    void RemoveComponent(QObject* component);
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    QObject* Components(int index) const { return components_.at(index); }

    // Handles the pending events, including windows whose release is due.
    static void ProcessMessages();
    // Frees the window once pending events are handled (by ProcessMessages
    // or the running event loop): safe to call from the window's own handler.
    static void Release(QObject* window);

private:
    void forget(QObject* component);

    // Kept alive for the QApplication this object may create, which holds a
    // reference to argc and the argv array.
    QByteArray programName_;
    int argc_ = 1;
    char* argv_[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> ownQApplication_;

    QPointer<QWidget> handle_;
    QString title_;
    std::vector<QObject*> components_;
};

// The live application object; throws vorna::Exception when there is none.
VORNA_PLATFORM_API TApplication& Application();

} // namespace vorna
