// vorna-host printing to print queues of a real spooler: cupsd started by the
// test on a private configuration, its queues' printers loopback ports the
// test listens on. A raw queue must pass on the very ESC/P stream --escp
// writes; a queue with a driver gets a graphics job; a queue that is missing,
// refuses jobs or holds them, and a spooler out of reach, end the run with
// status 1, a message naming what went wrong, and nothing left in a queue.

#include "tests/print_queues/cups_fixture.h"
#include "tests/support/demo_fixture.h"
#include "tests/support/host_process.h"
#include "tests/support/run_tool.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cups/cups.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

using vorna::test::CupsSpooler;
using vorna::test::HostResult;
using vorna::test::PrinterPort;

constexpr int kJobWaitMs = 90000;

// Where two byte streams part, for a failure message.
std::string differences(const QByteArray& got, const QByteArray& wanted) {
    qsizetype at = 0;
    while (at < got.size() && at < wanted.size() && got[at] == wanted[at])
        ++at;
    const qsizetype from = std::max<qsizetype>(0, at - 16);
    return QStringLiteral("the printer got other bytes than --escp writes, from byte %1 on:\n got    %2\n wanted %3")
        .arg(at)
        .arg(QString::fromLatin1(got.mid(from, 48).toHex(' ')), QString::fromLatin1(wanted.mid(from, 48).toHex(' ')))
        .toStdString();
}

class PrintQueueHostTest : public vorna::test::SpoolerSuite {
protected:
    HostResult host(QStringList args, const QString& server = QString()) {
        args << QStringLiteral("--db") << demo.folder();
        QProcessEnvironment env = vorna::test::hostEnvironment(out);
        env.insert(QStringLiteral("CUPS_SERVER"), server.isEmpty() ? cups->spooler().server() : server);
        return vorna::test::runHost(args, env);
    }
    QString file(const QString& name) const { return out.filePath(name); }
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The text of a PDF a printer received, as pdftotext reads it.
    QString pdfText(const QByteArray& job, const QString& name) {
        const QString path = file(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(job) == job.size());
        f.close();
        return vorna::test::RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    }
    // The printer's job, or a failure with the spooler's log.
    QByteArray jobAt(PrinterPort& port) {
        const std::optional<QByteArray> job = port.nextJob(kJobWaitMs);
        if (!job) {
            ADD_FAILURE() << "no job reached the printer within " << kJobWaitMs / 1000 << " s; spooler log:\n"
                          << cups->spooler().errorLog().toStdString();
            return {};
        }
        return *job;
    }

    vorna::test::DemoDatabase demo;
    QTemporaryDir out;
};

// The dot-matrix printer on a raw queue gets what --escp writes, byte for
// byte: the same set-up, the same pages, nothing added by the spooler.
TEST_F(PrintQueueHostTest, MirrorReachesARawQueueByteForByte) {
    const struct {
        const char* layout;
        const char* invoices;
    } cases[] = {{"quemora", "1001,1002"}, {"tenio", "1003"}, {"solmera", "1004"}};
    // (Not darnwick: it prints the time of day, so two runs differ.)
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        const QString escp = file(QStringLiteral("%1.prn").arg(QLatin1String(c.layout)));
        const HostResult written = host({"mirror", c.layout, "--invoices", c.invoices, "--escp", escp});
        ASSERT_EQ(written.code, 0) << written.errText().toStdString();
        const QByteArray expected = read(escp);
        ASSERT_TRUE(expected.startsWith("\x1b@"));

        const HostResult printed = host({"mirror", c.layout, "--invoices", c.invoices, "--printer", "RAWQ"});
        ASSERT_EQ(printed.code, 0) << printed.errText().toStdString();
        EXPECT_TRUE(printed.outText().contains(QStringLiteral("sent to the print queue RAWQ")))
            << printed.outText().toStdString();
        // The spooler's number for the job, as its own tools show it.
        EXPECT_TRUE(printed.outText().contains(QRegularExpression(QStringLiteral("job RAWQ-\\d+ sent\n"))))
            << printed.outText().toStdString();
        const QByteArray received = jobAt(cups->rawPort());
        EXPECT_EQ(received.size(), expected.size());
        EXPECT_TRUE(received == expected) << differences(received, expected);
    }
}

// A queue with a driver gets the pages drawn, as a document of the pages:
// the report with its title, the mirror with its invoice.
TEST_F(PrintQueueHostTest, GraphicsQueueGetsTheDocument) {
    const struct {
        const char* name;
        QStringList args;
        QString text;  // a line the document must read
    } cases[] = {
        {"price report",
         {"price-report", "--company", "1", "--warehouse", "0", "--tables", "1,2", "--printer", "GFXQ"},
         QStringLiteral("Relatório Múltiplas Tabelas Preço")},
        {"invoice mirror", {"mirror", "quemora", "--invoices", "1001", "--printer", "GFXQ"}, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString expected = c.text;
        if (expected.isEmpty()) {
            // The mirror's own words, as its text dump has them.
            const HostResult dump = host({"mirror", "quemora", "--invoices", "1001", "--text", file("mirror.txt")});
            ASSERT_EQ(dump.code, 0) << dump.errText().toStdString();
            const QStringList words = QString::fromUtf8(read(file("mirror.txt")))
                                          .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            for (const QString& w : words)
                if (w.size() >= 8 && w.contains(QRegularExpression(QStringLiteral("^[A-Za-z]+$")))) {
                    expected = w;
                    break;
                }
            ASSERT_FALSE(expected.isEmpty()) << "the mirror's dump has no word to look for";
        }
        const HostResult r = host(c.args);
        ASSERT_EQ(r.code, 0) << r.errText().toStdString();
        EXPECT_TRUE(r.outText().contains(QRegularExpression(QStringLiteral("job GFXQ-\\d+ sent\n"))))
            << r.outText().toStdString();
        const QByteArray job = jobAt(cups->pdfPort());
        ASSERT_TRUE(job.contains("%PDF-")) << "not a PDF document: " << job.left(200).toStdString();
        const QString text = pdfText(job, QStringLiteral("received.pdf"));
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << " not in:\n" << text.left(3000).toStdString();
        EXPECT_EQ(cups->rawPort().waitingJobs(), 0) << "the raw queue's printer got a job too";
    }
}

// Whatever stops a job, the run ends with 1 and says why, naming the queue,
// no job waits in the queue and no printer got anything.
TEST_F(PrintQueueHostTest, RefusedJobsEndWithAMessageAndLeaveNothingBehind) {
    const QString unreachable = QStringLiteral("127.0.0.1:%1").arg([] {
        PrinterPort closed;  // a port that was free: nobody listens once it is gone
        return closed.port();
    }());
    const struct {
        const char* name;
        QString queue;
        QStringList before;  // a CUPS tool and its arguments, run before
        QStringList after;   // and after, to put the queue back
        QString server;      // empty: the tests' spooler
        QString message;
    } cases[] = {
        {"missing queue", QStringLiteral("NOSUCHQ"), {}, {}, {}, QStringLiteral("no print queue named \"NOSUCHQ\" (queues: GFXQ, RAWQ)")},
        {"rejecting queue", QStringLiteral("RAWQ"), {"cupsreject", "RAWQ"}, {"cupsaccept", "RAWQ"}, {},
         QStringLiteral("\"RAWQ\" is not accepting jobs")},
        {"stopped queue", QStringLiteral("RAWQ"), {"cupsdisable", "RAWQ"}, {"cupsenable", "RAWQ"}, {},
         QStringLiteral("\"RAWQ\" is stopped")},
        {"stopped graphics queue", QStringLiteral("GFXQ"), {"cupsdisable", "GFXQ"}, {"cupsenable", "GFXQ"}, {},
         QStringLiteral("\"GFXQ\" is stopped")},
        {"spooler out of reach", QStringLiteral("RAWQ"), {}, {}, unreachable, QStringLiteral("cannot be reached")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.before.isEmpty()) {
            ASSERT_EQ(cups->spooler().tool(c.before.first(), c.before.mid(1)), 0);
        }
        const HostResult mirror = host({"mirror", "quemora", "--invoices", "1001", "--printer", c.queue}, c.server);
        const HostResult report = host({"price-report", "--company", "1", "--warehouse", "0", "--tables", "1,2",
                                        "--printer", c.queue},
                                       c.server);
        const QStringList pendingRaw = cups->spooler().pendingJobs(QStringLiteral("RAWQ"));
        const QStringList pendingPdf = cups->spooler().pendingJobs(QStringLiteral("GFXQ"));
        if (!c.after.isEmpty()) {
            EXPECT_EQ(cups->spooler().tool(c.after.first(), c.after.mid(1)), 0);
        }
        for (const HostResult* r : {&mirror, &report}) {
            EXPECT_EQ(r->code, 1) << r->outText().toStdString() << r->errText().toStdString();
            EXPECT_TRUE(r->errText().contains(c.message)) << r->errText().toStdString();
            EXPECT_FALSE(r->outText().contains(QStringLiteral("sent to the print queue"))) << r->outText().toStdString();
        }
        EXPECT_TRUE(pendingRaw.isEmpty()) << pendingRaw.join(u'\n').toStdString();
        EXPECT_TRUE(pendingPdf.isEmpty()) << pendingPdf.join(u'\n').toStdString();
    }
    // Once the queues are back nothing that was refused comes out late.
    EXPECT_EQ(cups->rawPort().waitingJobs(), 0);
    EXPECT_EQ(cups->pdfPort().waitingJobs(), 0);
}

// A spooler that stops taking the job's pages half-way (here: more than it
// takes in one request) leaves a job with nothing to print in the queue
// unless it is cancelled; the run says the queue did not take the job.
TEST_F(PrintQueueHostTest, AJobNotSentWholeIsCancelled) {
    CupsSpooler small(QStringLiteral("MaxRequestSize 4k\n"));
    ASSERT_TRUE(small.started()) << small.whyNot().toStdString();
    PrinterPort port;
    ASSERT_TRUE(small.addRawQueue(QStringLiteral("SMALLQ"), port.port()).isEmpty());
    // The mirror's ESC/P stream, and the report's pages drawn (a raw queue
    // takes any document as it is).
    const QStringList runs[] = {
        {"mirror", "quemora", "--invoices", "1001,1002,1003,1004,1005,1006,1007,1008", "--printer", "SMALLQ"},
        {"price-report", "--company", "1", "--warehouse", "0", "--tables", "1,2", "--printer", "SMALLQ"},
    };
    for (const QStringList& args : runs) {
        SCOPED_TRACE(args.first().toStdString());
        const HostResult r = host(args, small.server());
        EXPECT_EQ(r.code, 1) << r.outText().toStdString() << r.errText().toStdString();
        EXPECT_TRUE(r.errText().contains(QStringLiteral("The print queue \"SMALLQ\" did not take the job")))
            << r.errText().toStdString();
        const QStringList pending = small.pendingJobs(QStringLiteral("SMALLQ"));
        EXPECT_TRUE(pending.isEmpty()) << pending.join(u'\n').toStdString();
        EXPECT_EQ(port.waitingJobs(), 0);
    }
}

// The names of the queue's jobs not yet finished, by job number.
std::map<int, QString> jobNames(const QString& server, const QString& queue) {
    std::map<int, QString> names;
    const QStringList hostPort = server.split(QLatin1Char(':'));
    http_t* http = httpConnect2(hostPort.first().toUtf8().constData(), hostPort.last().toInt(), nullptr, AF_UNSPEC,
                                HTTP_ENCRYPTION_NEVER, 1, 30000, nullptr);
    if (!http)
        return names;
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(http, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ACTIVE);
    for (int i = 0; i < count; ++i)
        names[jobs[i].id] = QString::fromUtf8(jobs[i].title);
    cupsFreeJobs(count, jobs);
    httpClose(http);
    return names;
}

// Taken by the spooler is not printed: a job the queue holds, or one whose
// printer stopped after the spooler took it, ends the run with 1 and is told
// as held, with its number; it stays in the queue under a name the user
// knows (the layout and the invoices, the report's title).
TEST_F(PrintQueueHostTest, AJobTheSpoolerKeepsIsToldAsHeldNotPrinted) {
    CupsSpooler& spooler = cups->spooler();
    ASSERT_EQ(spooler.addRawQueue(QStringLiteral("HOLDQ"), cups->rawPort().port()), QString());
    ASSERT_EQ(spooler.tool(QStringLiteral("lpadmin"), {"-p", "HOLDQ", "-o", "job-hold-until-default=indefinite"}), 0);
    // A printer that never answers: the spooler gives up on it after the
    // job was taken, and stops the queue with the job in it.
    const int deadPort = [] {
        PrinterPort closed;
        return closed.port();
    }();
    QString output;
    ASSERT_EQ(spooler.tool(QStringLiteral("lpadmin"),
                           {"-p", "DEADQ", "-v", QStringLiteral("socket://127.0.0.1:%1/?contimeout=1").arg(deadPort),
                            "-o", "printer-error-policy=stop-printer", "-E"},
                           &output),
              0)
        << output.toStdString();

    const struct {
        const char* name;
        QStringList args;
        QString queue;
        QString jobName;
        QString why;
        QString release;  // how the run says the job can still print
    } cases[] = {
        {"mirror on a queue that holds its jobs",
         {"mirror", "quemora", "--invoices", "1001,1002", "--printer", "HOLDQ"}, QStringLiteral("HOLDQ"),
         QStringLiteral("Espelho quemora: notas 1001, 1002"), QStringLiteral("holds it until it is released"),
         QStringLiteral("-H resume")},
        {"report on a queue that holds its jobs",
         {"price-report", "--company", "1", "--warehouse", "0", "--tables", "1,2", "--printer", "HOLDQ"},
         QStringLiteral("HOLDQ"), QStringLiteral("Relatório Múltiplas Tabelas de Preço"),
         QStringLiteral("holds it until it is released"), QStringLiteral("-H resume")},
        {"printer stopped after the job was taken", {"mirror", "tenio", "--invoices", "1003", "--printer", "DEADQ"},
         QStringLiteral("DEADQ"), QStringLiteral("Espelho tenio: nota 1003"),
         QStringLiteral("the print queue \"DEADQ\" is stopped"), QStringLiteral("cupsenable DEADQ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HostResult r = host(c.args);
        EXPECT_EQ(r.code, 1) << r.outText().toStdString() << r.errText().toStdString();
        const QRegularExpressionMatch held =
            QRegularExpression(QStringLiteral("job %1-(\\d+) held, not printed: (.*)\n").arg(c.queue)).match(r.errText());
        ASSERT_TRUE(held.hasMatch()) << r.errText().toStdString();
        EXPECT_TRUE(held.captured(2).contains(c.why)) << held.captured(2).toStdString();
        EXPECT_TRUE(r.errText().contains(c.release)) << r.errText().toStdString();
        EXPECT_FALSE(r.outText().contains(QStringLiteral(" sent"))) << r.outText().toStdString();
        const std::map<int, QString> names = jobNames(spooler.server(), c.queue);
        const auto listed = names.find(held.captured(1).toInt());
        ASSERT_NE(listed, names.end()) << "the held job is not in the queue's list";
        EXPECT_EQ(listed->second, c.jobName);
        EXPECT_EQ(spooler.tool(QStringLiteral("cancel"), {"-a", c.queue}), 0);
    }
    EXPECT_EQ(spooler.tool(QStringLiteral("lpadmin"), {"-x", "HOLDQ"}), 0);
    EXPECT_EQ(spooler.tool(QStringLiteral("lpadmin"), {"-x", "DEADQ"}), 0);
    EXPECT_EQ(cups->rawPort().waitingJobs(), 0);
}

// An empty queue name would print on the default queue nobody chose.
TEST_F(PrintQueueHostTest, AnEmptyQueueNameIsRefusedAtOnce) {
    for (const QStringList& args : {QStringList{"mirror", "quemora", "--invoices", "1001", "--printer", ""},
                                    QStringList{"price-report", "--tables", "1", "--printer", " "}}) {
        SCOPED_TRACE(args.first().toStdString());
        const HostResult r = host(args);
        EXPECT_EQ(r.code, 2) << r.errText().toStdString();
        EXPECT_TRUE(r.errText().contains(QStringLiteral("--printer needs a print queue name"))) << r.errText().toStdString();
    }
}

} // namespace
