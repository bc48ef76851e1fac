/*
 * Records every dialog call and answers each from a queue the test fills. Each method builds a
 * Call and hands it to arrive(), which appends it to calls_ and takes the front queued answer only
 * if its type matches. When the queue is empty or its front is for another dialog, the method
 * calls onUnexpected_ and then returns a cancel-like result. The default hook stops the process
 * through qFatal. setClipboardText only records its call and never takes an answer.
 */
#include "platform/app/scripted_dialogs.h"

#include <QPrinter>
#include <QtGlobal>

namespace vorna {

namespace {

// Gives the readable names used in the text passed to onUnexpected_; the empty return after the
// switch covers a value outside the enum.
QString typeName(ScriptedDialogs::Type type)
{
    switch (type) {
    case ScriptedDialogs::Type::Message: return QStringLiteral("message box");
    case ScriptedDialogs::Type::Print: return QStringLiteral("print dialog");
    case ScriptedDialogs::Type::SaveFile: return QStringLiteral("save-file dialog");
    case ScriptedDialogs::Type::Clipboard: return QStringLiteral("clipboard");
    case ScriptedDialogs::Type::OpenInSpreadsheet: return QStringLiteral("open in spreadsheet");
    }
    return QString();
}

// Fills only the fields every call has; each dialog method then sets the fields that belong to its
// own type.
ScriptedDialogs::Call newCall(ScriptedDialogs::Type type, const QString& text,
                              const QString& caption = QString())
{
    ScriptedDialogs::Call call;
    call.type = type;
    call.text = text;
    call.caption = caption;
    return call;
}

} // namespace

ScriptedDialogs::ScriptedDialogs()
    : onUnexpected_([](const QString& description) {
          qFatal("ScriptedDialogs: unexpected %s", qPrintable(description));
      })
{
}

ScriptedDialogs::~ScriptedDialogs() = default;

// Only message answers use the button field; the other expect methods store Ok there as filler.
void ScriptedDialogs::expectMessage(Button answer)
{
    answers_.push_back(Answer{Type::Message, answer, {}, {}, false});
}

void ScriptedDialogs::expectPrint(PrintAnswer answer)
{
    answers_.push_back(Answer{Type::Print, Button::Ok, std::move(answer), {}, false});
}

void ScriptedDialogs::expectSaveFile(QString fileName)
{
    answers_.push_back(Answer{Type::SaveFile, Button::Ok, {}, std::move(fileName), false});
}

void ScriptedDialogs::expectOpenInSpreadsheet(bool started)
{
    answers_.push_back(Answer{Type::OpenInSpreadsheet, Button::Ok, {}, {}, started});
}

void ScriptedDialogs::clear()
{
    calls_.clear();
    answers_.clear();
}

// The call is recorded before the check, so calls() lists an unexpected dialog as well. The answer
// is moved into current_ before it is popped, so the returned pointer stays valid until the next
// arrive(). For example, with only a print answer queued, a message box reports "message box (...)
// while expecting a print dialog", returns nullptr and leaves the queue as it was.
const ScriptedDialogs::Answer* ScriptedDialogs::arrive(Call call, const QString& description)
{
    const Type type = call.type;
    calls_.append(std::move(call));

    if (answers_.empty() || answers_.front().type != type) {
        QString expected = answers_.empty()
                               ? QStringLiteral("nothing")
                               : QStringLiteral("a ") + typeName(answers_.front().type);
        onUnexpected_(typeName(type) + QStringLiteral(" (") + description +
                      QStringLiteral(") while expecting ") + expected);
        return nullptr;
    }
    current_ = std::move(answers_.front());
    answers_.pop_front();
    return &current_;
}

Button ScriptedDialogs::showMessage(const MessageRequest& request)
{
    const Buttons offered = OfferedButtons(request);
    Call call = newCall(Type::Message, request.text, request.caption);
    call.kind = request.kind;
    call.buttons = request.buttons;
    // The description quotes the caption and then the text.
    const Answer* answer = arrive(std::move(call), QStringLiteral("\"%1\" / \"%2\"").arg(request.caption, request.text));
    // The queued button counts only if it is one of the buttons the box offered; otherwise that is
    // reported too, and the box falls back to EscapeAnswer for the offered set.
    if (answer && (offered & answer->button))
        return answer->button;
    if (answer) {
        onUnexpected_(QStringLiteral("answer not offered by the message box \"%1\"")
                          .arg(request.text));
    }
    return EscapeAnswer(offered);
}

bool ScriptedDialogs::print(QPrinter& printer, const PrintRequest& request)
{
    Call call = newCall(Type::Print, QString(), request.caption);
    call.printRequest = request;
    // Stores the queue the printer had before the answer changes anything.
    call.printerName = printer.printerName();
    const Answer* answer = arrive(std::move(call), request.caption);
    // On a refused answer or an unexpected dialog, the printer is left exactly as it came in.
    if (!answer || !answer->print.accepted)
        return false;
    const PrintAnswer& chosen = answer->print;
    if (!chosen.printerName.isEmpty()) {
        printer.setPrinterName(chosen.printerName);
        // The name is read back after it is set, and a mismatch is taken to mean the system has no
        // such queue.
        if (printer.printerName() != chosen.printerName) {
            onUnexpected_(QStringLiteral("the print dialog has no printer \"%1\"").arg(chosen.printerName));
            return false;
        }
    }
    // A page range needs both ends: fromPage 2 with toPage 0 leaves the printer's range untouched.
    if (chosen.fromPage > 0 && chosen.toPage > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(chosen.fromPage, chosen.toPage);
    }
    // The copy count is always applied, so the default answer sets one copy.
    printer.setCopyCount(chosen.copies);
    if (!chosen.outputFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(chosen.outputFile);
    }
    return true;
}

QString ScriptedDialogs::saveFileName(const SaveFileRequest& request)
{
    Call call = newCall(Type::SaveFile, QString(), request.caption);
    call.saveFile = request;
    const Answer* answer = arrive(std::move(call), request.caption);
    // An unexpected dialog gives the same empty name as a cancelled one.
    return answer ? answer->fileName : QString();
}

void ScriptedDialogs::setClipboardText(const QString& text)
{
    calls_.append(newCall(Type::Clipboard, text));
}

bool ScriptedDialogs::openInSpreadsheet(const QString& path)
{
    // The path is both the recorded text and the description of the call.
    const Answer* answer = arrive(newCall(Type::OpenInSpreadsheet, path), path);
    return answer && answer->started;
}

} // namespace vorna
