/*
 * Turns an error into the text a user sees and routes it. When an application object is live, that
 * object decides what happens. When none exists, only the default box is tried, and a failure of
 * the box itself is logged instead of thrown.
 */
#include "platform/app/dispatch.h"

#include "platform/app/application.h"
#include "platform/app/dialogs.h"
#include "platform/core/exception.h"

namespace vorna {

QString ExceptionMessage(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const Exception*>(&e))
        return own->message();
    return QString::fromUtf8(e.what());
}

void HandleException(QObject* sender, const std::exception& e) noexcept
{
    if (TApplication* app = TApplication::instance()) {
        app->HandleException(sender, e);
        return;
    }
    // This is the same silent-abort rule the application object applies.
    if (dynamic_cast<const EAbort*>(&e))
        return;
    try {
        Dialogs().message(ExceptionMessage(e), MessageKind::Error);
    } catch (...) {
        qCritical("Unreported error: %s", e.what());
    }
}

void HandleUnknownException(QObject* sender) noexcept
{
    HandleException(sender, Exception(QStringLiteral("Unknown exception")));
}

} // namespace vorna
