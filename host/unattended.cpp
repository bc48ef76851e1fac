#include "host/unattended.h"

#include "platform/core/atomic_file.h"
#include "platform/core/exception.h"

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QPrinter>
#include <QWidget>

namespace vorna::host {

Button UnattendedDialogs::showMessage(const MessageRequest& request) {
    messages_.append(request);
    QString text = request.text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    err_ << "vorna-host: " << text << "\n";
    err_.flush();
    if (answer_ && (OfferedButtons(request) & *answer_))
        return *answer_;
    return EscapeAnswer(OfferedButtons(request));
}

bool UnattendedDialogs::print(QPrinter& printer, const PrintRequest&) {
    if (printer_.isEmpty())
        return true;
    printer.setPrinterName(printer_);
    // Qt keeps the printer it had when it cannot use the one named; printing
    // there instead would put the pages on somebody else's printer.
    if (printer.outputFormat() != QPrinter::NativeFormat || printer.printerName() != printer_) {
        printError_ = QStringLiteral("The print queue \"%1\" cannot be chosen").arg(printer_);
        return false;
    }
    return true;
}

bool TellPrintJobs(const QList<PrintJob>& jobs, QTextStream& out, QTextStream& err) {
    constexpr int kWatchMs = 30000;
    bool printed = true;
    for (const PrintJob& job : jobs) {
        const PrintJobOutcome outcome = WatchPrintJob(job, kWatchMs);
        const QString reason = outcome.reason.isEmpty() ? QString() : QStringLiteral(": ") + outcome.reason;
        switch (outcome.state) {
        case PrintJobOutcome::State::Printed:
            out << "vorna-host: job " << job.name() << " sent\n";
            break;
        case PrintJobOutcome::State::Waiting:
            out << "vorna-host: job " << job.name() << " sent; it still waits in the print queue " << job.queue << "\n";
            break;
        case PrintJobOutcome::State::Held:
            printed = false;
            err << "vorna-host: job " << job.name() << " held, not printed" << reason << "\n";
            if (outcome.queueStopped)
                err << "vorna-host: it prints once the queue is started again (cupsenable " << job.queue << ")";
            else
                err << "vorna-host: it prints once it is released (lp -i " << job.name() << " -H resume)";
            err << "; cancel it with: cancel " << job.name() << "\n";
            break;
        case PrintJobOutcome::State::Failed:
            printed = false;
            err << "vorna-host: job " << job.name() << " not printed" << reason << "\n";
            break;
        }
    }
    out.flush();
    err.flush();
    return printed;
}

std::unique_ptr<QApplication> WidgetApplication() {
    // QApplication keeps references to these for its whole life.
    static int argc = 1;
    static char name[] = "vorna-host";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
}

QString SaveWindowPicture(QWidget& window, const QString& path) {
    try {
        TAtomicFile file(path);
        QByteArray format = QFileInfo(path).suffix().toLatin1().toUpper();
        if (!QImageWriter::supportedImageFormats().contains(format.toLower()))
            format = "PNG";
        // Encoded in memory, then written whole: Qt's PNG writer (libQt6Gui
        // 6.4) loses its table of row pointers when the device refuses a
        // write halfway (libpng's error jumps out past its delete), once for
        // every picture a full disk refuses. A window's picture is small.
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        if (!window.grab().save(&buffer, format.constData()))
            return QStringLiteral("the picture could not be encoded");
        file.Open().write(encoded);
        file.Commit();
        return {};
    } catch (const Exception& e) {
        return e.message();
    }
}

bool HasDisplay() { return qgetenv("QT_QPA_PLATFORM") != "offscreen"; }

ModalWindowSnapshot::ModalWindowSnapshot(QString path) : path_(std::move(path)) {
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
    timer_.start();
}

void ModalWindowSnapshot::poll() {
    QWidget* window = QApplication::activeModalWidget();
    if (!window || !window->isVisible())
        return;
    if (++polls_ < 3)  // let it lay out and paint
        return;
    error_ = SaveWindowPicture(*window, path_);
    saved_ = error_.isEmpty();
    window->close();
    timer_.stop();
}

} // namespace vorna::host
