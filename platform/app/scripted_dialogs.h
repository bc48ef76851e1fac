#pragma once

#include "platform/app/dialogs.h"

#include <QList>
#include <deque>
#include <functional>

namespace vorna {

// Dialogs for tests: nothing is ever shown. Every call is recorded; every
// call that would wait for the user takes the next answer the test queued,
// and a call with no matching answer queued is a test failure.
class VORNA_PLATFORM_API ScriptedDialogs final : public IDialogs {
public:
    enum class Type { Message, Print, SaveFile, Clipboard, OpenInSpreadsheet };

    struct Call {
        Type type = Type::Message;
        QString text;     // message text, clipboard text, or the file to open
        QString caption;  // message box or dialog caption
        MessageKind kind = MessageKind::Information;
        Buttons buttons;
        SaveFileRequest saveFile;  // Type::SaveFile only
        PrintRequest printRequest; // Type::Print only
        QString printerName;       // Type::Print only: the queue the dialog opened on
    };

    // What the print dialog "chose". Pages are only set when both are given;
    // an output file turns the printer into a PDF writer for that file; a
    // printer name picks that print queue (empty: the one the dialog opened
    // on). A queue the system does not have is a test failure, as a user
    // could not have picked it.
    struct PrintAnswer {
        bool accepted = true;
        int fromPage = 0;
        int toPage = 0;
        int copies = 1;
        QString outputFile;
        QString printerName{};
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;

    // Queue answers, consumed in order by the dialogs as they arrive.
    void expectMessage(Button answer);
    void expectPrint(PrintAnswer answer);
    void expectSaveFile(QString fileName);  // empty: the user cancelled
    void expectOpenInSpreadsheet(bool started);

    const QList<Call>& calls() const { return calls_; }
    // Answers queued and not yet consumed.
    int pendingAnswers() const { return static_cast<int>(answers_.size()); }
    void clear();

    // What happens when a dialog arrives that no queued answer matches. The
    // default aborts the process with the dialog's description, so the test
    // fails loudly instead of taking a made-up answer; a test of this very
    // behaviour may install its own. After the hook returns the dialog
    // answers as if the user had closed it (Cancel, No or Ok; no print; no
    // file; nothing started).
    using UnexpectedHook = std::function<void(const QString& description)>;
    void setOnUnexpected(UnexpectedHook hook) { onUnexpected_ = std::move(hook); }

    Button showMessage(const MessageRequest& request) override;
    bool print(QPrinter& printer, const PrintRequest& request) override;
    QString saveFileName(const SaveFileRequest& request) override;
    void setClipboardText(const QString& text) override;
    bool openInSpreadsheet(const QString& path) override;

private:
    struct Answer {
        Type type;
        Button button = Button::Ok;
        PrintAnswer print;
        QString fileName;
        bool started = false;
    };

    // Records the call, then takes the next answer if it is for a dialog of
    // this type; else reports the call as unexpected and returns nullptr.
    const Answer* arrive(Call call, const QString& description);

    QList<Call> calls_;
    std::deque<Answer> answers_;
    Answer current_{};
    UnexpectedHook onUnexpected_;
};

} // namespace vorna
