#pragma once

#include "platform/core/platform_export.h"

#include <QFlags>
#include <QString>

class QPrinter;

namespace vorna {

// The buttons a message box can offer, and the answer it gives back.
enum class Button { Ok = 0x1, Cancel = 0x2, Yes = 0x4, No = 0x8 };
Q_DECLARE_FLAGS(Buttons, Button)

enum class MessageKind { Information, Warning, Error, Confirmation };

struct MessageRequest {
    QString text;
    QString caption;  // empty: the usual caption of the kind
    MessageKind kind = MessageKind::Information;
    Buttons buttons = Button::Ok;
};

struct PrintRequest {
    QString caption;
    bool allowPageRange = true;
    int minPage = 1;
    int maxPage = 9999;
};

struct SaveFileRequest {
    QString caption;
    QString directory;
    QString fileName;       // proposed name, inside directory
    QString filter;         // Qt filter text, e.g. "Planilha (*.xlsx)"
    QString defaultSuffix;  // added when the user types a name without one
    bool confirmOverwrite = true;
};

// Everything that stops and asks the user, or reaches outside the program:
// message boxes, the print and save-file dialogs, the clipboard and opening a
// file in the user's spreadsheet program. Windows never call Qt for these
// directly, so a test can answer them without a modal window ever appearing.
class VORNA_PLATFORM_API IDialogs {
public:
    virtual ~IDialogs();

    // Shows the box and returns the button chosen (EscapeAnswer when the
    // box is closed without a choice).
    virtual Button showMessage(const MessageRequest& request) = 0;
    // Lets the user choose the printer and the pages; the choice is written
    // into `printer`. False when the user cancelled.
    virtual bool print(QPrinter& printer, const PrintRequest& request) = 0;
    // The chosen path, or an empty text when the user cancelled.
    virtual QString saveFileName(const SaveFileRequest& request) = 0;
    virtual void setClipboardText(const QString& text) = 0;
    // Opens the file in the user's spreadsheet program without waiting for
    // it; false when no program could be started.
    virtual bool openInSpreadsheet(const QString& path) = 0;

    // Shorthand for showMessage; an empty caption becomes the kind's caption.
    Button message(const QString& text, MessageKind kind, Buttons buttons = Button::Ok,
                   const QString& caption = QString());
};

// The buttons a request really offers: none given means a single Ok.
inline Buttons OfferedButtons(const MessageRequest& request)
{
    return request.buttons ? request.buttons : Buttons(Button::Ok);
}

// The answer of a box closed without a choice (Escape, the close button):
// Cancel when offered, else No, else Ok.
VORNA_PLATFORM_API Button EscapeAnswer(Buttons offered);

// The caption a box of this kind carries when the caller gives none.
VORNA_PLATFORM_API QString DefaultCaption(MessageKind kind);

// The implementation every window uses: the Qt one unless a test or a host
// has installed another.
VORNA_PLATFORM_API IDialogs& Dialogs();
// Installs `dialogs` (not owned; nullptr restores the Qt implementation) and
// returns the one installed before (nullptr when it was the Qt one).
VORNA_PLATFORM_API IDialogs* SetDialogs(IDialogs* dialogs);

// Installs an implementation for the lifetime of a scope.
class VORNA_PLATFORM_API ScopedDialogs {
public:
    explicit ScopedDialogs(IDialogs& dialogs);
    ~ScopedDialogs();
    ScopedDialogs(const ScopedDialogs&) = delete;
    ScopedDialogs& operator=(const ScopedDialogs&) = delete;

private:
    IDialogs* previous_;
};

} // namespace vorna

Q_DECLARE_OPERATORS_FOR_FLAGS(vorna::Buttons)
