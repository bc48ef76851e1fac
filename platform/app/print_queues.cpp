#include "platform/app/print_queues.h"

#include "platform/core/exception.h"
#include "platform/core/settings.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrinter>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <cups/cups.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace vorna {

namespace {

const char kLastPrinterKey[] = "last printer";

QString lastError() { return QString::fromUtf8(cupsLastErrorString()); }

// Where the spooler is, for messages: CUPS_SERVER or the client's setting.
QString spoolerName() { return QString::fromUtf8(cupsServer()); }

bool notFound(ipp_status_t status)
{
    return status == IPP_STATUS_ERROR_NOT_FOUND || status == IPP_STATUS_OK;
}

QString option(const cups_dest_t& dest, const char* name)
{
    return QString::fromUtf8(cupsGetOption(name, dest.num_options, dest.options));
}

PrintQueue queueOf(const cups_dest_t& dest)
{
    PrintQueue q;
    q.name = QString::fromUtf8(dest.name);
    q.info = option(dest, "printer-info");
    q.makeAndModel = option(dest, "printer-make-and-model");
    q.isDefault = dest.is_default != 0;
    q.accepting = option(dest, "printer-is-accepting-jobs") != QLatin1String("false");
    q.stopped = option(dest, "printer-state").toInt() == IPP_PSTATE_STOPPED;
    // The spooler names a queue without a driver this way; any driver,
    // even a text-only one, would filter what it is sent.
    q.raw = q.makeAndModel == QLatin1String("Local Raw Printer");
    return q;
}

struct DestsDeleter {
    int count;
    void operator()(cups_dest_t* dests) const { cupsFreeDests(count, dests); }
};

// A connection of our own to the spooler, so that a job that failed half-way
// cannot leave the shared default connection in the middle of a request.
struct Connection {
    http_t* http = nullptr;
    Connection()
        : http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr))
    {
    }
    ~Connection() { httpClose(http); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
};

// Cancels the job unless it was sent whole.
class PendingJob {
public:
    PendingJob(QByteArray queue, int id) : queue_(std::move(queue)), id_(id) {}
    ~PendingJob()
    {
        if (id_ <= 0)
            return;
        // The job's own connection may be dead; cancel through a fresh one.
        Connection c;
        cupsCancelJob2(c.http ? c.http : CUPS_HTTP_DEFAULT, queue_.constData(), id_, 1);
    }
    PendingJob(const PendingJob&) = delete;
    PendingJob& operator=(const PendingJob&) = delete;
    int release() { return std::exchange(id_, 0); }

private:
    QByteArray queue_;
    int id_;
};

QString sidesOf(const QPrinter& printer)
{
    switch (printer.duplex()) {
    case QPrinter::DuplexNone:
        return QStringLiteral("one-sided");
    case QPrinter::DuplexShortSide:
        return QStringLiteral("two-sided-short-edge");
    case QPrinter::DuplexLongSide:
        return QStringLiteral("two-sided-long-edge");
    case QPrinter::DuplexAuto:
        return printer.pageLayout().orientation() == QPageLayout::Portrait
                   ? QStringLiteral("two-sided-long-edge")
                   : QStringLiteral("two-sided-short-edge");
    }
    return {};
}

} // namespace

QList<PrintQueue> PrintQueues()
{
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::unique_ptr<cups_dest_t, DestsDeleter> owner(dests, DestsDeleter{count});
    if (count == 0 && !notFound(cupsLastError()))
        throw Exception(QStringLiteral("The print spooler (%1) cannot be reached: %2").arg(spoolerName(), lastError()));
    QList<PrintQueue> queues;
    for (int i = 0; i < count; ++i)
        if (!dests[i].instance)  // instances are option sets of a queue, not queues
            queues.append(queueOf(dests[i]));
    return queues;
}

PrintQueue FindPrintQueue(const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.isEmpty() ? nullptr : utf8.constData(), nullptr);
    std::unique_ptr<cups_dest_t, DestsDeleter> owner(dest, DestsDeleter{1});
    if (!dest) {
        // The spooler out of reach looks like a missing queue here.
        const ipp_status_t status = cupsLastError();
        const QString why = lastError();
        if (!notFound(status))
            throw Exception(QStringLiteral("The print spooler (%1) cannot be reached: %2").arg(spoolerName(), why));
        if (!Connection().http)
            throw Exception(QStringLiteral("The print spooler (%1) cannot be reached: %2").arg(spoolerName(), lastError()));
        // Say which queues there are: a mistyped name is the usual cause.
        QStringList names;
        for (const PrintQueue& q : PrintQueues())
            names << q.name;
        const QString known = names.isEmpty() ? QStringLiteral("the spooler (%1) has none").arg(spoolerName())
                                              : QStringLiteral("queues: %1").arg(names.join(QStringLiteral(", ")));
        throw Exception(name.isEmpty() ? QStringLiteral("There is no default print queue (%1)").arg(known)
                                       : QStringLiteral("There is no print queue named \"%1\" (%2)").arg(name, known));
    }
    return queueOf(*dest);
}

PrintQueue ReadyPrintQueue(const QString& name)
{
    const PrintQueue queue = FindPrintQueue(name);
    if (!queue.accepting)
        throw Exception(QStringLiteral("The print queue \"%1\" is not accepting jobs").arg(queue.name));
    if (queue.stopped)
        throw Exception(QStringLiteral("The print queue \"%1\" is stopped; nothing was sent to it").arg(queue.name));
    return queue;
}

PrintJob SubmitPrintJob(const PrintQueue& queue, const QByteArray& document, const PrintJobOptions& options)
{
    const QByteArray name = queue.name.toUtf8();
    // Ask again: the queue may have changed since it was chosen.
    ReadyPrintQueue(queue.name);

    Connection connection;
    if (!connection.http)
        throw Exception(QStringLiteral("The print spooler (%1) cannot be reached: %2").arg(spoolerName(), lastError()));
    http_t* http = connection.http;

    cups_option_t* jobOptions = nullptr;
    int count = 0;
    struct OptionsDeleter {
        int& count;
        cups_option_t*& options;
        ~OptionsDeleter() { cupsFreeOptions(count, options); }
    } freeOptions{count, jobOptions};
    if (!options.media.isEmpty())
        count = cupsAddOption("media", options.media.toUtf8().constData(), count, &jobOptions);
    if (options.copies > 1) {
        count = cupsAddOption("copies", QByteArray::number(options.copies).constData(), count, &jobOptions);
        count = cupsAddOption("collate", options.collate ? "true" : "false", count, &jobOptions);
    }
    if (options.landscape)
        count = cupsAddOption("landscape", "", count, &jobOptions);
    if (!options.sides.isEmpty())
        count = cupsAddOption("sides", options.sides.toUtf8().constData(), count, &jobOptions);

    const QByteArray title = options.title.toUtf8();
    const int id = cupsCreateJob(http, name.constData(), title.constData(), count, jobOptions);
    if (id <= 0)
        throw Exception(QStringLiteral("The print queue \"%1\" refused the job: %2").arg(queue.name, lastError()));
    PendingJob pending(name, id);

    const QByteArray format = options.format.toUtf8();
    if (cupsStartDocument(http, name.constData(), id, title.constData(), format.constData(), 1) != HTTP_STATUS_CONTINUE)
        throw Exception(QStringLiteral("The print queue \"%1\" did not take the job: %2").arg(queue.name, lastError()));
    constexpr qsizetype chunk = 64 * 1024;
    for (qsizetype at = 0; at < document.size(); at += chunk) {
        const size_t n = static_cast<size_t>(std::min(chunk, document.size() - at));
        const http_status_t status = cupsWriteRequestData(http, document.constData() + at, n);
        if (status != HTTP_STATUS_CONTINUE) {
            // A spooler that cuts the request off answers over HTTP; the IPP
            // status still says all is well, so the HTTP answer is the reason.
            const QString why = cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE
                                    ? lastError()
                                    : QStringLiteral("%1 (HTTP %2)").arg(QString::fromUtf8(httpStatus(status))).arg(int(status));
            throw Exception(QStringLiteral("The print queue \"%1\" did not take the job: %2").arg(queue.name, why));
        }
    }
    if (cupsFinishDocument(http, name.constData()) > IPP_STATUS_OK_EVENTS_COMPLETE)
        throw Exception(QStringLiteral("The print queue \"%1\" did not take the job: %2").arg(queue.name, lastError()));
    const PrintJob job{queue.name, pending.release(), options.title};
    PrintJobRecorder::record(job);
    return job;
}

namespace {
PrintJobRecorder* innermostRecorder = nullptr;
} // namespace

PrintJobRecorder::PrintJobRecorder() : outer_(std::exchange(innermostRecorder, this)) {}

PrintJobRecorder::~PrintJobRecorder() { innermostRecorder = outer_; }

void PrintJobRecorder::record(const PrintJob& job)
{
    if (innermostRecorder)
        innermostRecorder->jobs_.append(job);
}

namespace {

// The attributes of one object the spooler answers about; null when it
// does not know it. Throws when the spooler cannot be asked.
struct IppAnswer {
    ipp_t* ipp = nullptr;
    ~IppAnswer() { ippDelete(ipp); }
    int integer(const char* name) const
    {
        ipp_attribute_t* a = ippFindAttribute(ipp, name, IPP_TAG_ZERO);
        return a ? ippGetInteger(a, 0) : 0;
    }
    QString text(const char* name) const
    {
        ipp_attribute_t* a = ippFindAttribute(ipp, name, IPP_TAG_ZERO);
        QStringList values;
        for (int i = 0; a && i < ippGetCount(a); ++i)
            values << QString::fromUtf8(ippGetString(a, i, nullptr));
        return values.join(QStringLiteral(", "));
    }
};

bool ask(http_t* http, ipp_t* request, IppAnswer& answer, const QString& about)
{
    answer.ipp = cupsDoRequest(http, request, "/");
    const ipp_status_t status = cupsLastError();
    if (status == IPP_STATUS_ERROR_NOT_FOUND)
        return false;
    if (!answer.ipp || status > IPP_STATUS_OK_EVENTS_COMPLETE)
        throw Exception(QStringLiteral("The print spooler (%1) did not say what became of %2: %3")
                            .arg(spoolerName(), about, lastError()));
    return true;
}

QString printerUri(const QString& queue)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     queue.toUtf8().constData());
    return QString::fromUtf8(uri);
}

// A reason the spooler gives in its own words, else its keywords.
QString reasonOf(const QString& message, const QString& keywords)
{
    if (!message.trimmed().isEmpty())
        return message.trimmed();
    return keywords == QLatin1String("none") ? QString() : keywords;
}

// One look at the job and its queue; Waiting while neither says more.
PrintJobOutcome lookAt(http_t* http, const PrintJob& job)
{
    const QString about = QStringLiteral("the job %1").arg(job.name());
    const QByteArray uri = printerUri(job.queue).toUtf8();

    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job.id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    IppAnswer jobAnswer;
    if (!ask(http, request, jobAnswer, about))
        return {PrintJobOutcome::State::Printed, {}, false};  // a queue that keeps no history forgets what it printed
    const QString jobReason = reasonOf(jobAnswer.text("job-printer-state-message"), jobAnswer.text("job-state-reasons"));
    switch (jobAnswer.integer("job-state")) {
    case IPP_JSTATE_COMPLETED:
        return {PrintJobOutcome::State::Printed, {}, false};
    case IPP_JSTATE_CANCELED:
    case IPP_JSTATE_ABORTED:
        return {PrintJobOutcome::State::Failed, jobReason, false};
    case IPP_JSTATE_HELD:
        return {PrintJobOutcome::State::Held,
                QStringLiteral("the print queue \"%1\" holds it until it is released%2")
                    .arg(job.queue, jobReason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(jobReason)),
                false};
    case IPP_JSTATE_STOPPED:
        return {PrintJobOutcome::State::Held, jobReason, true};
    default:
        break;
    }

    // Pending or printing: on a stopped queue it waits until someone starts
    // the queue again, whatever it says about the job itself.
    request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
    static const char* const wanted[] = {"printer-state", "printer-state-message", "printer-state-reasons"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    IppAnswer queueAnswer;
    if (!ask(http, request, queueAnswer, about))
        return {PrintJobOutcome::State::Failed, QStringLiteral("the print queue is gone"), false};
    if (queueAnswer.integer("printer-state") == IPP_PSTATE_STOPPED) {
        const QString why = reasonOf(queueAnswer.text("printer-state-message"), queueAnswer.text("printer-state-reasons"));
        return {PrintJobOutcome::State::Held,
                why.isEmpty() ? QStringLiteral("the print queue \"%1\" is stopped").arg(job.queue)
                              : QStringLiteral("the print queue \"%1\" is stopped: %2").arg(job.queue, why),
                true};
    }
    return {PrintJobOutcome::State::Waiting, {}, false};
}

} // namespace

PrintJobOutcome WatchPrintJob(const PrintJob& job, int timeoutMs)
{
    Connection connection;
    if (!connection.http)
        throw Exception(QStringLiteral("The print spooler (%1) cannot be reached: %2").arg(spoolerName(), lastError()));
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const PrintJobOutcome outcome = lookAt(connection.http, job);
        if (outcome.state != PrintJobOutcome::State::Waiting || deadline.hasExpired())
            return outcome;
        // The spooler tells no one when a job moves on; it is asked again.
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(200, std::max<qint64>(1, deadline.remainingTime()))));
    }
}

PrintJob PrintOnQueue(QPrinter& printer, const std::function<void(QPrinter&)>& paint)
{
    if (printer.outputFormat() != QPrinter::NativeFormat || !printer.outputFileName().isEmpty())
        throw Exception(QStringLiteral("The printer is not set to a print queue"));
    return PrintOnQueue(printer, FindPrintQueue(printer.printerName()), paint);
}

PrintJob PrintOnQueue(QPrinter& printer, const PrintQueue& queue, const std::function<void(QPrinter&)>& paint)
{
    if (printer.outputFormat() != QPrinter::NativeFormat || !printer.outputFileName().isEmpty())
        throw Exception(QStringLiteral("The printer is not set to a print queue"));

    // Qt's own hand-over to the spooler does not say whether the job was
    // taken; the pages are made for the queue into a file of ours instead,
    // and sent as a job whose every step is checked. (The file's name must
    // not end in .pdf, or Qt would leave the queue's settings for plain PDF.)
    QTemporaryDir dir;
    if (!dir.isValid())
        throw Exception(QStringLiteral("No temporary folder for the print job: %1").arg(dir.errorString()));
    const QString file = dir.filePath(QStringLiteral("job.prn"));
    printer.setOutputFileName(file);
    struct Restore {
        QPrinter& printer;
        ~Restore() { printer.setOutputFileName(QString()); }
    } restore{printer};
    paint(printer);

    QFile pages(file);
    if (!pages.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The pages for the print queue \"%1\" were not made: %2")
                            .arg(queue.name, pages.errorString()));
    const QByteArray document = pages.readAll();
    if (document.isEmpty())
        throw Exception(QStringLiteral("The pages for the print queue \"%1\" were not made").arg(queue.name));

    PrintJobOptions options;
    options.title = printer.docName().isEmpty() ? QStringLiteral("vorna") : printer.docName();
    options.format = QStringLiteral(CUPS_FORMAT_PDF);
    options.media = printer.pageLayout().pageSize().key();
    options.copies = printer.copyCount();
    options.collate = printer.collateCopies();
    options.landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    options.sides = sidesOf(printer);
    return SubmitPrintJob(queue, document, options);
}

QString LastChosenPrinter()
{
    const QString file = SettingsFile();
    if (!QFileInfo::exists(file))
        return {};
    return QSettings(file, QSettings::IniFormat).value(QLatin1String(kLastPrinterKey)).toString();
}

bool RememberChosenPrinter(const QString& queue)
{
    if (queue.isEmpty() || queue == LastChosenPrinter())
        return true;
    // The print itself went well: a choice that cannot be remembered is
    // worth a warning, not a failed print.
    QString reason;
    if (!StoreSetting(QLatin1String(kLastPrinterKey), queue, &reason)) {
        qWarning().noquote() << "The printer chosen will not be offered next time:" << reason;
        return false;
    }
    return true;
}

bool ChoosePrinter(QPrinter& printer, const PrintRequest& request, bool openOnLastChoice)
{
    const QString last = LastChosenPrinter();
    if (openOnLastChoice && !last.isEmpty() && printer.outputFileName().isEmpty())
        printer.setPrinterName(last);  // a queue that is gone leaves the printer as it was
    if (!Dialogs().print(printer, request))
        return false;
    if (printer.outputFormat() == QPrinter::NativeFormat && printer.outputFileName().isEmpty())
        RememberChosenPrinter(printer.printerName());
    return true;
}

} // namespace vorna
