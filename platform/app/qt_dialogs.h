#pragma once

#include "platform/app/dialogs.h"

namespace vorna {

// The real dialogs: modal Qt boxes over the active window, the system
// clipboard, and the desktop's program for spreadsheets.
class VORNA_PLATFORM_API TQtDialogs final : public IDialogs {
public:
    Button showMessage(const MessageRequest& request) override;
    bool print(QPrinter& printer, const PrintRequest& request) override;
    QString saveFileName(const SaveFileRequest& request) override;
    void setClipboardText(const QString& text) override;
    bool openInSpreadsheet(const QString& path) override;
};

} // namespace vorna
