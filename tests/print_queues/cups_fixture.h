#pragma once

// A print spooler of the tests' own: the system's cupsd on a private
// configuration, spool and log folder, listening on a free loopback port,
// with queues whose printers are loopback ports the test listens on.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace vorna::test {

// What a network printer on port 9100 would receive: listens on a free
// loopback port and keeps the bytes of every connection until the sender
// closes it, one connection a job.
class PrinterPort {
public:
    PrinterPort();
    ~PrinterPort();
    PrinterPort(const PrinterPort&) = delete;
    PrinterPort& operator=(const PrinterPort&) = delete;

    bool listening() const { return fd_ >= 0; }
    int port() const { return port_; }
    // The next job received, waiting at most `timeoutMs` for it to arrive
    // whole; nothing when none did.
    std::optional<QByteArray> nextJob(int timeoutMs);
    // Jobs received and not yet taken.
    int waitingJobs();

private:
    void loop();

    int fd_ = -1;
    int stop_[2] = {-1, -1};
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<QByteArray> jobs_;
};

class CupsSpooler {
public:
    // Starts cupsd, with these cupsd.conf lines added to the usual ones;
    // started() tells whether it answers, whyNot() why not.
    explicit CupsSpooler(const QString& extraDirectives = QString());
    ~CupsSpooler();  // stops cupsd and waits for it
    CupsSpooler(const CupsSpooler&) = delete;
    CupsSpooler& operator=(const CupsSpooler&) = delete;

    bool started() const { return started_; }
    const QString& whyNot() const { return whyNot_; }
    // host:port, as CUPS_SERVER takes it.
    const QString& server() const { return server_; }

    // Adds a queue without a driver (raw) printing to the loopback port;
    // empty when done, else what lpadmin said.
    QString addRawQueue(const QString& name, int port);
    // Adds a queue with the PDF printer driver cups-filters ships; empty when
    // done, else why not.
    QString addPdfQueue(const QString& name, int port);

    // Runs a CUPS command-line tool against this spooler (-h server first);
    // its exit code, and what it printed in `output`.
    int tool(const QString& program, const QStringList& args, QString* output = nullptr) const;
    // Jobs of the queue the spooler has not finished (lpstat -o).
    QStringList pendingJobs(const QString& queue) const;
    // The end of the spooler's error log, for failure messages.
    QString errorLog() const;

private:
    void start(const QString& extraDirectives);

    QTemporaryDir dir_;
    QProcess cupsd_;
    QString server_;
    bool started_ = false;
    QString whyNot_;
};

// What the print-queue suites share: a spooler of their own with two queues,
// RAWQ (raw, for the dot-matrix stream) and GFXQ (the PDF printer driver),
// each printing to a loopback port of its own.
class SpoolerWithQueues {
public:
    SpoolerWithQueues();
    SpoolerWithQueues(const SpoolerWithQueues&) = delete;
    SpoolerWithQueues& operator=(const SpoolerWithQueues&) = delete;

    // Whether the spooler runs with both queues; problem() why not, in words
    // fit for a skipped test's message.
    bool started() const { return problem_.isEmpty(); }
    const QString& problem() const { return problem_; }

    CupsSpooler& spooler() { return spooler_; }
    PrinterPort& rawPort() { return rawPort_; }  // RAWQ's printer
    PrinterPort& pdfPort() { return pdfPort_; }  // GFXQ's printer

    // Makes this process's libcups and Qt's print support use this spooler.
    void useInThisProcess() const;

private:
    PrinterPort rawPort_;
    PrinterPort pdfPort_;
    CupsSpooler spooler_;  // after the printers: stopped before they go
    QString problem_;
};

// A suite on a SpoolerWithQueues started once for the whole suite; each test
// is skipped, saying why, when it could not be.
class SpoolerSuite : public testing::Test {
protected:
    static void SetUpTestSuite() { cups = new SpoolerWithQueues; }
    static void TearDownTestSuite() {
        delete cups;
        cups = nullptr;
    }
    void SetUp() override {
        if (!cups->started())
            GTEST_SKIP() << cups->problem().toStdString();
    }

    static inline SpoolerWithQueues* cups = nullptr;
};

// The same for a suite that prints from this process: libcups and Qt's print
// support use the suite's spooler, and each test has a folder of its own
// holding its configuration file (VORNA_CONFIG), where the queue chosen last
// is kept.
class InProcessSpoolerSuite : public SpoolerSuite {
protected:
    static void SetUpTestSuite() {
        SpoolerSuite::SetUpTestSuite();
        if (cups->started())
            cups->useInThisProcess();
    }
    void SetUp() override {
        SpoolerSuite::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(dir.isValid());
        qputenv("VORNA_CONFIG", dir.filePath(QStringLiteral("vorna.ini")).toUtf8());
    }
    void TearDown() override { qunsetenv("VORNA_CONFIG"); }

    QTemporaryDir dir;
};

} // namespace vorna::test
