/*
 * Keeps the installed IDialogs in one process-wide pointer. Dialogs() falls back to a
 * function-local TQtDialogs, which is created on first use. SetDialogs swaps the pointer and
 * returns the old one; ScopedDialogs puts that one back in its destructor, so nested scopes unwind
 * in reverse order.
 */
#include "platform/app/dialogs.h"

#include "platform/app/qt_dialogs.h"

namespace vorna {

namespace {

IDialogs* installed = nullptr;

IDialogs& qtDialogs()
{
    static TQtDialogs dialogs;
    return dialogs;
}

} // namespace

IDialogs::~IDialogs() = default;

Button IDialogs::message(const QString& text, MessageKind kind, Buttons buttons,
                         const QString& caption)
{
    return showMessage(
        MessageRequest{text, caption.isEmpty() ? DefaultCaption(kind) : caption, kind, buttons});
}

// The checks run in this order. For example, Ok|Cancel gives Cancel, Yes|No gives No, and Yes
// alone gives Ok.
Button EscapeAnswer(Buttons offered)
{
    if (offered & Button::Cancel)
        return Button::Cancel;
    if (offered & Button::No)
        return Button::No;
    return Button::Ok;
}

QString DefaultCaption(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Information: return QStringLiteral("Informação");
    case MessageKind::Warning: return QStringLiteral("Aviso");
    case MessageKind::Error: return QStringLiteral("Erro");
    case MessageKind::Confirmation: return QStringLiteral("Confirmação");
    }
    // This is reached only for a value outside the enum.
    return QString();
}

IDialogs& Dialogs() { return installed ? *installed : qtDialogs(); }

IDialogs* SetDialogs(IDialogs* dialogs)
{
    IDialogs* previous = installed;
    installed = dialogs;
    return previous;
}

ScopedDialogs::ScopedDialogs(IDialogs& dialogs) : previous_(SetDialogs(&dialogs)) {}

ScopedDialogs::~ScopedDialogs() { SetDialogs(previous_); }

} // namespace vorna
