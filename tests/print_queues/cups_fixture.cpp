/*
 * Runs a private cupsd for tests, together with loopback listeners that stand in for its printers.
 * PrinterPort listens on a loopback port and, on its own thread, collects each connection's bytes
 * as one job. It queues these jobs, and nextJob and waitingJobs read them under a mutex.
 * CupsSpooler writes cupsd's configuration into a temporary folder, starts cupsd on a free
 * loopback port, waits until it answers, and then runs lpadmin and lpstat against it.
 * SpoolerWithQueues combines the two: it adds RAWQ and GFXQ, each sending to its own PrinterPort,
 * and records the first problem it meets.
 */
#include "tests/print_queues/cups_fixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <arpa/inet.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vorna::test {

namespace {

// True when something listens on the loopback port.
bool answers(int port) {
    // Connects once and closes at once. A failure of socket or connect means no listener, so the
    // function returns false.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// A loopback port nobody listens on right now.
int freePort() {
    // Binding to port 0 on loopback lets the kernel choose an unused port, which getsockname reads
    // back. The function returns 0 when any step fails. The socket is closed afterwards, so the
    // port is free for cupsd to bind.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

QString program(const QString& name) {
    // Searches only the system binary folders, not PATH. An empty result means the program was not
    // found.
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                                                 QStringLiteral("/sbin"), QStringLiteral("/bin")});
}

bool writeText(const QString& path, const QString& text) {
    QFile f(path);
    // True only when the file opens and every UTF-8 byte is written.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) == text.toUtf8().size();
}

const char kPdfPrinterPpd[] = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";

} // namespace

PrinterPort::PrinterPort() {
    // Binds to port 0 like freePort, but keeps the socket open and listening, so the port stays
    // reserved. The stop pipe lets the destructor wake the thread. On any failure fd_ stays -1,
    // listening() is false and no thread starts.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0 || ::pipe2(stop_, O_CLOEXEC) != 0) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        return;
    }
    port_ = ntohs(a.sin_port);
    // Started last, once fd_ and stop_ are ready, because loop() polls both.
    thread_ = std::thread([this] { loop(); });
}

PrinterPort::~PrinterPort() {
    if (thread_.joinable()) {
        const char x = 'x';
        // One byte on the stop pipe wakes either poll in loop(). Joining before the descriptors
        // are closed keeps the thread from polling closed ones.
        [[maybe_unused]] const ssize_t n = ::write(stop_[1], &x, 1);
        thread_.join();
    }
    for (int fd : {fd_, stop_[0], stop_[1]})
        if (fd >= 0)
            ::close(fd);
}

void PrinterPort::loop() {
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        // Waits without a timeout. A poll error or the stop byte ends the thread, and the stop
        // byte wins even when a connection is also pending.
        if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN))
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // One job: everything until the sender closes its end.
        QByteArray job;
        char buffer[65536];
        bool stopped = false;
        for (;;) {
            pollfd c[2] = {{client, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(c, 2, -1) < 0 || (c[1].revents & POLLIN)) {
                stopped = true;
                break;
            }
            // read returns 0 when the sender closes its end, which completes the job. A read error
            // also ends the job but keeps the bytes already received.
            const ssize_t n = ::read(client, buffer, sizeof buffer);
            if (n <= 0)
                break;
            job.append(buffer, n);
        }
        ::close(client);
        // A stop that arrives during a job discards the partial bytes.
        if (stopped)
            return;
        if (job.isEmpty())
            continue;  // a look whether the printer is there, no job
        {
            std::lock_guard lock(mutex_);
            // The job is queued under the lock, and waiters are woken after the lock is released.
            jobs_.push_back(std::move(job));
        }
        arrived_.notify_all();
    }
}

std::optional<QByteArray> PrinterPort::nextJob(int timeoutMs) {
    std::unique_lock lock(mutex_);
    // The predicate returns at once when a job is already queued, and it guards against spurious
    // wakeups. Jobs come out first in, first out.
    if (!arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !jobs_.empty(); }))
        return std::nullopt;
    QByteArray job = std::move(jobs_.front());
    jobs_.pop_front();
    return job;
}

int PrinterPort::waitingJobs() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(jobs_.size());
}

CupsSpooler::CupsSpooler(const QString& extraDirectives) { start(extraDirectives); }

CupsSpooler::~CupsSpooler() {
    if (cupsd_.state() == QProcess::NotRunning)
        return;
    cupsd_.terminate();  // SIGTERM: cupsd stops its jobs and children
    // Allows 30 s for a clean stop, then sends SIGKILL and waits a further bounded time.
    if (!cupsd_.waitForFinished(30000)) {
        cupsd_.kill();
        cupsd_.waitForFinished(10000);
    }
}

void CupsSpooler::start(const QString& extraDirectives) {
    const QString cupsd = program(QStringLiteral("cupsd"));
    // Each missing requirement sets whyNot_ and returns, leaving started_ false.
    if (cupsd.isEmpty() || program(QStringLiteral("lpadmin")).isEmpty() || program(QStringLiteral("lpstat")).isEmpty()) {
        whyNot_ = QStringLiteral("cupsd, lpadmin or lpstat is not installed (Debian: cups-daemon, cups-client)");
        return;
    }
    if (!QFileInfo::exists(QStringLiteral("/usr/lib/cups/backend/socket"))) {
        whyNot_ = QStringLiteral("the spooler's socket backend (/usr/lib/cups/backend/socket) is not installed "
                                 "(Debian: cups)");
        return;
    }
    if (!dir_.isValid()) {
        whyNot_ = QStringLiteral("no temporary folder: ") + dir_.errorString();
        return;
    }
    const QString root = dir_.path();
    // cupsd started by root runs its filters and backends as lp: they must
    // reach the spool folder.
    QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                    QFileDevice::ExeOther);
    // These subfolders hold the spool, cache, state, log and temp paths that cups-files.conf names
    // below.
    for (const char* sub : {"spool", "cache", "state", "log", "tmp"})
        QDir(root).mkpath(QLatin1String(sub));
    // cupsd later binds this port itself through its Listen line.
    const int port = freePort();
    if (port == 0) {
        whyNot_ = QStringLiteral("no free loopback port");
        return;
    }
    server_ = QStringLiteral("127.0.0.1:%1").arg(port);

    // cupsd listens only on server_, with no sharing, browsing, web interface or authentication,
    // and every operation is allowed, so lpadmin needs no credentials. extraDirectives is appended
    // after these lines.
    const QString conf = QStringLiteral(
        "Listen %1\n"
        "LogLevel info\n"
        "Browsing Off\n"
        "DefaultShared No\n"
        "WebInterface No\n"
        "DefaultAuthType None\n"
        "ErrorPolicy abort-job\n"
        "PreserveJobHistory No\n"
        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
        "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n</Policy>\n")
                             .arg(server_) +
                         extraDirectives;
    QString files = QStringLiteral(
        "ServerRoot %1\n"
        "RequestRoot %1/spool\n"
        "CacheDir %1/cache\n"
        "StateDir %1/state\n"
        "TempDir %1/tmp\n"
        "ErrorLog %1/log/error_log\n"
        "AccessLog %1/log/access_log\n"
        "PageLog %1/log/page_log\n"
        "Printcap %1/printcap\n"
        "ServerBin /usr/lib/cups\n"
        "DataDir /usr/share/cups\n"
        "FileDevice No\n")
                        .arg(root);
    // Under root, jobs run as lp. Otherwise the effective group becomes the system group, which
    // CUPS grants administration.
    if (::geteuid() == 0) {
        files += QStringLiteral("User lp\nGroup lp\nSystemGroup root\n");
    } else if (const group* g = ::getgrgid(::getegid())) {
        files += QStringLiteral("SystemGroup %1\n").arg(QString::fromLocal8Bit(g->gr_name));
    }
    const QString confPath = root + QStringLiteral("/cupsd.conf");
    const QString filesPath = root + QStringLiteral("/cups-files.conf");
    if (!writeText(confPath, conf) || !writeText(filesPath, files)) {
        whyNot_ = QStringLiteral("cannot write the spooler's configuration in ") + root;
        return;
    }

    cupsd_.setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps cupsd in the foreground so QProcess can track it, and -c and -s name the two files
    // written above.
    cupsd_.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), confPath, QStringLiteral("-s"), filesPath});
    if (!cupsd_.waitForStarted(30000)) {
        whyNot_ = QStringLiteral("cupsd did not start: ") + cupsd_.errorString();
        return;
    }
    // Up once it takes connections; a cupsd that gives up says why in its
    // output and log.
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        // waitForFinished(0) lets QProcess register an exit that has already happened. The message
        // then carries cupsd's merged output and the end of its log.
        if (cupsd_.waitForFinished(0) || cupsd_.state() == QProcess::NotRunning) {
            whyNot_ = QStringLiteral("cupsd ended at once (status %1): %2\n%3")
                          .arg(cupsd_.exitCode())
                          .arg(QString::fromLocal8Bit(cupsd_.readAll()), errorLog());
            return;
        }
        // Counts as up only when the port accepts connections and lpstat -r exits with 0.
        if (answers(port) && tool(QStringLiteral("lpstat"), {QStringLiteral("-r")}) == 0) {
            started_ = true;
            return;
        }
        cupsd_.waitForReadyRead(200);  // bounded: gives cupsd the time to come up
    }
    whyNot_ = QStringLiteral("cupsd did not answer on %1 within 30 s:\n%2").arg(server_, errorLog());
}

int CupsSpooler::tool(const QString& name, const QStringList& args, QString* output) const {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // CUPS_SERVER and -h both point the tool at this spooler. LANG=C without LC_ALL keeps its
    // messages untranslated.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CUPS_SERVER"), server_);
    env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    env.remove(QStringLiteral("LC_ALL"));
    p.setProcessEnvironment(env);
    p.start(program(name), QStringList{QStringLiteral("-h"), server_} + args);
    // A tool still running after 60 s is killed and reported as -1, and so is one that crashed.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        if (output)
            *output = name + QStringLiteral(" did not finish");
        return -1;
    }
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QString CupsSpooler::addRawQueue(const QString& name, int port) {
    QString output;
    // -E enables the queue and lets it accept jobs. No driver is given, so bytes reach the port as
    // sent.
    if (tool(QStringLiteral("lpadmin"), {QStringLiteral("-p"), name, QStringLiteral("-v"),
                                         QStringLiteral("socket://127.0.0.1:%1").arg(port), QStringLiteral("-E")},
             &output) != 0)
        return QStringLiteral("lpadmin: ") + output + errorLog();
    return {};
}

QString CupsSpooler::addPdfQueue(const QString& name, int port) {
    // Without the PPD file the function returns a reason and never runs lpadmin.
    if (!QFileInfo::exists(QLatin1String(kPdfPrinterPpd)))
        return QStringLiteral("the PDF printer driver %1 is not installed (Debian: cups-filters)")
            .arg(QLatin1String(kPdfPrinterPpd));
    QString output;
    if (tool(QStringLiteral("lpadmin"), {QStringLiteral("-p"), name, QStringLiteral("-v"),
                                         QStringLiteral("socket://127.0.0.1:%1").arg(port), QStringLiteral("-P"),
                                         QLatin1String(kPdfPrinterPpd), QStringLiteral("-E")},
             &output) != 0)
        return QStringLiteral("lpadmin: ") + output + errorLog();
    return {};
}

QStringList CupsSpooler::pendingJobs(const QString& queue) const {
    QString output;
    const int code = tool(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue}, &output);
    QStringList jobs = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // On failure a marked line carrying lpstat's output goes first, so the list is never empty
    // then.
    if (code != 0)
        jobs.prepend(QStringLiteral("(lpstat failed) ") + output);
    return jobs;
}

QString CupsSpooler::errorLog() const {
    QFile f(dir_.filePath(QStringLiteral("log/error_log")));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("(no error log)");
    const QByteArray all = f.readAll();
    // Keeps only the last 4000 bytes of the log.
    return QString::fromLocal8Bit(all.right(4000));
}

SpoolerWithQueues::SpoolerWithQueues() {
    // The first failed check sets problem_ and returns. Both queues are always attempted, and
    // their messages are joined.
    if (!spooler_.started()) {
        problem_ = QStringLiteral("the tests' own print spooler could not start: ") + spooler_.whyNot();
        return;
    }
    if (!rawPort_.listening() || !pdfPort_.listening()) {
        problem_ = QStringLiteral("no loopback port to listen on for the printers");
        return;
    }
    const QString raw = spooler_.addRawQueue(QStringLiteral("RAWQ"), rawPort_.port());
    const QString pdf = spooler_.addPdfQueue(QStringLiteral("GFXQ"), pdfPort_.port());
    if (!raw.isEmpty() || !pdf.isEmpty())
        problem_ = QStringLiteral("the spooler took no queue: ") + raw + pdf;
}

void SpoolerWithQueues::useInThisProcess() const {
    // The environment variable reaches child processes, while cupsSetServer points libcups at this
    // spooler within this process.
    qputenv("CUPS_SERVER", spooler_.server().toUtf8());
    cupsSetServer(spooler_.server().toUtf8().constData());
}

} // namespace vorna::test
