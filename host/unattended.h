#pragma once

#include "platform/app/dialogs.h"
#include "platform/app/print_queues.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTextStream>
#include <QTimer>
#include <memory>
#include <optional>

class QApplication;

namespace vorna::host {

// The host's answers when nobody is there to answer: the print dialog is
// accepted as it stands (or with the print queue given to choosePrinter), a
// message is written to the error stream and answered with the button set
// for questions (when offered) or as if the box had been closed; no file is
// chosen, nothing is opened.
class UnattendedDialogs final : public IDialogs {
public:
    explicit UnattendedDialogs(QTextStream& err, std::optional<Button> answer = std::nullopt)
        : err_(err), answer_(answer) {}

    // The print dialog picks this queue. A queue the dialog cannot pick
    // cancels the print, and printError() says why.
    void choosePrinter(QString queue) { printer_ = std::move(queue); }
    const QString& printError() const { return printError_; }

    Button showMessage(const MessageRequest& request) override;
    bool print(QPrinter& printer, const PrintRequest&) override;
    QString saveFileName(const SaveFileRequest&) override { return QString(); }
    void setClipboardText(const QString&) override {}
    bool openInSpreadsheet(const QString&) override { return false; }

    // The messages shown so far.
    const QList<MessageRequest>& messages() const { return messages_; }

private:
    QTextStream& err_;
    std::optional<Button> answer_;
    QList<MessageRequest> messages_;
    QString printer_;
    QString printError_;
};

// Follows every job the spooler took until it is printed, held or given up
// (waiting at most half a minute for each) and says what became of it:
// "job RAWQ-12 sent" on `out`; a job the spooler holds (its queue stopped
// after it took the job) or gave up on `err`, with how to release or cancel
// it. False when any job was not printed.
bool TellPrintJobs(const QList<PrintJob>& jobs, QTextStream& out, QTextStream& err);

// The widget application a command that shows or prints anything needs;
// the library uses the host's.
std::unique_ptr<QApplication> WidgetApplication();

// False on a machine without a display (the windows go to the offscreen
// platform there).
bool HasDisplay();

// Saves a picture of the window as it is now to `path` (PNG unless the
// name says another format), whole or not at all; empty when saved, else
// why not.
QString SaveWindowPicture(QWidget& window, const QString& path);

// Saves a picture of the modal window once it is up and painted, then
// closes it: how a machine without a display shows what a user would see.
class ModalWindowSnapshot : public QObject {
public:
    explicit ModalWindowSnapshot(QString path);
    bool saved() const { return saved_; }
    // Why the picture of a window that was shown could not be saved.
    const QString& error() const { return error_; }

private:
    void poll();

    QString path_;
    QTimer timer_;
    int polls_ = 0;
    bool saved_ = false;
    QString error_;
};

} // namespace vorna::host
