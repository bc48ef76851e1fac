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
    int copies = 1;
    bool landscape = false;
    QString sides;        // "two-sided-long-edge", ...; empty: the queue's own
};

// Sends `document` as one job to the queue and returns the job's number. A
// queue that refuses new jobs or holds them is not sent anything; a job that
// cannot be sent whole is cancelled, so nothing half-sent stays in the
// queue. Either way vorna::Exception says what went wrong, naming the queue.
VORNA_PLATFORM_API int SubmitPrintJob(const PrintQueue& queue, const QByteArray& document,
                                      const PrintJobOptions& options);

// Paints a document on `printer` (a printer of the system, as the print dialog
// left it) and sends it to the printer's queue as a graphics job: Qt makes
// the pages for that queue's paper, and the job goes through SubmitPrintJob,
// so a refused or lost job is an error and not a silent loss. `paint` draws
// every page (QPainter::begin on the printer and its end are its job) and
// throws when it cannot.
VORNA_PLATFORM_API void PrintOnQueue(QPrinter& printer, const std::function<void(QPrinter&)>& paint);
// The same for a queue the caller has looked up already (the printer is set
// to it), so the spooler is not asked for it again.
VORNA_PLATFORM_API void PrintOnQueue(QPrinter& printer, const PrintQueue& queue,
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
