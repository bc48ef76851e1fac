#pragma once

#include "platform/app/dialogs.h"
#include "platform/core/platform_export.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

class QPrinter;

namespace vorna {

// A print queue of the system's spooler (CUPS; the server named by
// CUPS_SERVER or the client configuration, else the local one).
struct PrintQueue {
    QString name;
    QString info;          // the description the administrator gave
    QString makeAndModel;  // the driver; "Local Raw Printer" without one
    bool isDefault = false;
    bool accepting = true; // false: the queue refuses new jobs
    bool stopped = false;  // the queue holds its jobs instead of printing them
    // A raw queue has no driver: what it is sent reaches the printer byte for
    // byte, so a dot-matrix printer on one gets the ESC/P stream itself.
    bool raw = false;
};

// The queues the spooler offers. Throws vorna::Exception when the spooler
// cannot be reached.
VORNA_PLATFORM_API QList<PrintQueue> PrintQueues();

// The queue of this name, or the default queue for an empty name. Throws
// vorna::Exception naming the queue when there is none such, or when the
// spooler cannot be reached.
VORNA_PLATFORM_API PrintQueue FindPrintQueue(const QString& name);

// FindPrintQueue, and also throws when the queue refuses new jobs or holds
// them (stopped): a job sent there would not print.
VORNA_PLATFORM_API PrintQueue ReadyPrintQueue(const QString& name);

// How a job is sent.
struct PrintJobOptions {
    QString title = QStringLiteral("vorna");
    QString format;       // MIME type of the document (application/pdf, application/vnd.cups-raw, ...)
    QString media;        // page size keyword (PWG or Adobe), empty: the queue's own
    int copies = 1;       // the spooler makes them (a raw queue's backend repeats the stream)
    bool collate = true;  // with copies: whole sets, not each page n times
    bool landscape = false;
    QString sides;        // "two-sided-long-edge", ...; empty: the queue's own
};

// A job the spooler took.
struct PrintJob {
    QString queue;
    int id = 0;
    QString title;  // the job's name in the queue's list
    // The job as the spooler's own tools name it ("RAWQ-12").
    QString name() const { return QStringLiteral("%1-%2").arg(queue).arg(id); }
};

// Sends `document` as one job to the queue and returns it. A queue that
// refuses new jobs or holds them is not sent anything; a job that cannot be
// sent whole is cancelled, so nothing half-sent stays in the queue. Either
// way vorna::Exception says what went wrong, naming the queue.
VORNA_PLATFORM_API PrintJob SubmitPrintJob(const PrintQueue& queue, const QByteArray& document,
                                           const PrintJobOptions& options);

// Keeps every job this process hands to the spooler while it lives, so that
// whoever started a print (a command, a preview's print button) can tell the
// user which jobs went out and follow them. Recorders nest: the innermost
// one alive gets the jobs. User-interface thread only.
class VORNA_PLATFORM_API PrintJobRecorder {
public:
    PrintJobRecorder();
    ~PrintJobRecorder();
    PrintJobRecorder(const PrintJobRecorder&) = delete;
    PrintJobRecorder& operator=(const PrintJobRecorder&) = delete;

    const QList<PrintJob>& jobs() const { return jobs_; }

private:
    friend PrintJob SubmitPrintJob(const PrintQueue&, const QByteArray&, const PrintJobOptions&);
    static void record(const PrintJob& job);

    QList<PrintJob> jobs_;
    PrintJobRecorder* outer_;
};

// What became of a job once the spooler had it.
struct PrintJobOutcome {
    enum class State {
        Printed,  // sent on to the printer whole (or gone from a queue that keeps no history)
        Held,     // waits in the queue: held, or its queue stopped; it prints once released
        Failed,   // cancelled or given up by the spooler
        Waiting,  // still queued or printing when the watch ended
    };
    State state = State::Waiting;
    QString reason;  // the spooler's words, for Held and Failed
    // Held because the queue is stopped (it prints once the queue is
    // started again), not because the job itself is held (it prints once
    // the job is released).
    bool queueStopped = false;
};

// Follows the job until the spooler has printed it, holds it, stops its
// queue or gives it up, or `timeoutMs` has passed. Throws vorna::Exception
// when the spooler cannot be asked.
VORNA_PLATFORM_API PrintJobOutcome WatchPrintJob(const PrintJob& job, int timeoutMs);

// Paints a document on `printer` (a printer of the system, as the print dialog
// left it) and sends it to the printer's queue as a graphics job: Qt makes
// the pages for that queue's paper, and the job goes through SubmitPrintJob,
// so a refused or lost job is an error and not a silent loss. `paint` draws
// every page (QPainter::begin on the printer and its end are its job) and
// throws when it cannot.
VORNA_PLATFORM_API PrintJob PrintOnQueue(QPrinter& printer, const std::function<void(QPrinter&)>& paint);
// The same for a queue the caller has looked up already (the printer is set
// to it), so the spooler is not asked for it again.
VORNA_PLATFORM_API PrintJob PrintOnQueue(QPrinter& printer, const PrintQueue& queue,
                                         const std::function<void(QPrinter&)>& paint);

// The queue chosen last in a print dialog (kept in the configuration file),
// empty when none was.
VORNA_PLATFORM_API QString LastChosenPrinter();
// Remembers `queue` as the last choice; false (with a warning on the log)
// when the configuration file could not be written.
VORNA_PLATFORM_API bool RememberChosenPrinter(const QString& queue);

// The print dialog as every window shows it: it lists the spooler's queues,
// opens on the queue chosen last time (while that queue still exists, and
// unless the caller has a printer or a file of its own: openOnLastChoice
// false), and keeps the queue chosen for the next time. False when the user
// cancelled.
VORNA_PLATFORM_API bool ChoosePrinter(QPrinter& printer, const PrintRequest& request, bool openOnLastChoice = true);

} // namespace vorna
