// What vorna-host writes, where it writes it: files appear whole or not at
// all (a full disk or a kill leaves the previous file and, for the former, a
// nonzero exit), printer devices and FIFOs are written to and never
// replaced, an output nobody could answer for is refused at once, and the
// demo database is replaced only by a whole new one; a file the user may not
// write is refused, and a writer that dies leaves nothing that outlives the
// next write. Run as a user runs it: the built program in a process of its
// own (as an ordinary user where permissions matter); full disks are real
// ones (a small tmpfs in a private mount namespace), kills are real ones
// (the file size limit's signal).

#include "tests/support/demo_fixture.h"
#include "tests/support/fifo_reader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QDirIterator>

#include <csignal>
#include <grp.h>
#include <iterator>
#include <ostream>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Every invoice of company 1: big enough outputs (a PDF of about 50 kB, a
// text dump of about 40 kB, an ESC/P stream of about 25 kB).
const QString kInvoices = QStringLiteral("1001,1002,1003,1004,1005,1006,1007,1008,1009,1010,1011,1012");

struct Result {
    int code = -1;
    bool crashed = false;  // ended by a signal
    QString out;
    QString err;
};

// How a run is confined.
struct Confinement {
    qint64 fileSizeLimit = 0;     // RLIMIT_FSIZE in bytes; 0: none
    bool killedAtLimit = true;    // SIGXFSZ as it comes (the process dies) or ignored (the write fails)
    bool readOnlyDev = false;     // /dev read-only (a mount namespace of its own): devices are
                                  // written to, but not even a faulty build could replace one
    QString smallDisk;            // a folder that becomes a tmpfs of its own, of diskSize
    QString diskSize = QStringLiteral("8k");
    QString smallDiskBefore;      // what is put on it first
    QString smallDiskAfter;       // where what is on it at the end is copied
    bool ordinaryUser = false;    // run as nobody when the test runs as the superuser, who may
                                  // write anything
    QMap<QString, QString> environment;  // over the test's own; an empty value removes the variable
};

// The user a superuser's test runs the program as where permissions matter.
constexpr uid_t kNobody = 65534;

// Gives the files of a test to the user the program runs as.
void handOver(const QString& path) {
    if (::geteuid() != 0)
        return;
    ::lchown(QFile::encodeName(path).constData(), kNobody, kNobody);
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        ::lchown(QFile::encodeName(it.next()).constData(), kNobody, kNobody);
}

bool namespacesAvailable() {
    static const bool available = [] {
        QProcess p;
        p.start(QStringLiteral("unshare"), {QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                                            QStringLiteral("--mount"), QStringLiteral("true")});
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }();
    return available;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

bool isFifo(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool isCharacterDevice(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISCHR(st.st_mode);
}

// Every entry of a folder, hidden ones included.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString pdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("(pdftotext failed: %1)").arg(QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The rows of a workbook's first sheet as openpyxl reads them; -1 when it
// cannot read the workbook.
int workbookRows(const QString& path) {
    QProcess p;
    // The system's interpreter, where the distribution's openpyxl lives.
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, openpyxl\n"
                            "print(sum(1 for _ in openpyxl.load_workbook(sys.argv[1], read_only=True).active.rows))"),
             path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return -1;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().toInt();
}

class OutputTargetsTest : public testing::Test {
protected:
    // Runs vorna-host on the test's copy of the demo database, with its own
    // configuration and no display. A run that does not end in time is a
    // failure (and is ended), never a hang of the test; a `waitMs` of -1
    // waits as long as the run takes.
    Result host(QStringList args, const Confinement& how = {}, int waitMs = 120000) {
        args << QStringLiteral("--db") << demo.folder();
        return run(QStringLiteral(VORNA_HOST_PROGRAM), args, how, waitMs);
    }

    Result run(const QString& program, const QStringList& args, const Confinement& how, int waitMs) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VORNA_ROLE_PASSWORD"), vorna::test::DemoDatabase::rolePassword());
        env.insert(QStringLiteral("VORNA_CONFIG"), out.filePath(QStringLiteral("vorna.ini")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TMPDIR"), out.path());
        env.insert(QStringLiteral("XDG_CACHE_HOME"), out.filePath(QStringLiteral("cache")));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        for (auto v = how.environment.cbegin(); v != how.environment.cend(); ++v) {
            if (v.value().isEmpty())
                env.remove(v.key());
            else
                env.insert(v.key(), v.value());
        }
        if (how.fileSizeLimit > 0 || how.ordinaryUser) {
            const rlim_t limit = static_cast<rlim_t>(how.fileSizeLimit);
            const bool killed = how.killedAtLimit;
            const bool ordinary = how.ordinaryUser && ::geteuid() == 0;
            if (ordinary)
                env.insert(QStringLiteral("HOME"), out.path());
            p.setChildProcessModifier([limit, killed, ordinary] {
                if (limit > 0) {
                    const rlimit size{limit, limit};
                    ::setrlimit(RLIMIT_FSIZE, &size);
                    const rlimit noCore{0, 0};
                    ::setrlimit(RLIMIT_CORE, &noCore);
                    ::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
                }
                if (ordinary && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
                    ::_exit(96);
            });
        }
        QString command = program;
        QStringList arguments = args;
        if (!how.smallDisk.isEmpty()) {
            env.insert(QStringLiteral("VORNA_SMALL_DISK"), how.smallDisk);
            env.insert(QStringLiteral("VORNA_SMALL_DISK_BEFORE"), how.smallDiskBefore);
            env.insert(QStringLiteral("VORNA_SMALL_DISK_AFTER"), how.smallDiskAfter);
            env.insert(QStringLiteral("VORNA_SMALL_DISK_SIZE"), how.diskSize);
            command = QStringLiteral("unshare");
            arguments = QStringList{QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                                    QStringLiteral("--mount"), QStringLiteral("sh"), QStringLiteral("-c"),
                                    QStringLiteral("mount -t tmpfs -o \"size=$VORNA_SMALL_DISK_SIZE\" vorna-full "
                                                   "\"$VORNA_SMALL_DISK\" || exit 97\n"
                                                   "cp -a \"$VORNA_SMALL_DISK_BEFORE/.\" \"$VORNA_SMALL_DISK/\" || exit 98\n"
                                                   "\"$@\"; rc=$?\n"
                                                   "cp -a \"$VORNA_SMALL_DISK/.\" \"$VORNA_SMALL_DISK_AFTER/\" || exit 99\n"
                                                   "exit $rc"),
                                    QStringLiteral("sh"), program} +
                        args;
        } else if (how.readOnlyDev) {
            command = QStringLiteral("unshare");
            arguments = QStringList{QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                                    QStringLiteral("--mount"), QStringLiteral("sh"), QStringLiteral("-c"),
                                    QStringLiteral("mount --rbind /dev /dev && mount -o remount,bind,ro /dev || exit 97\n"
                                                   "exec \"$@\""),
                                    QStringLiteral("sh"), program} +
                        args;
        }
        p.setProcessEnvironment(env);
        p.start(command, arguments);
        if (!p.waitForFinished(waitMs)) {
            ADD_FAILURE() << "vorna-host did not finish: " << args.join(u' ').toStdString();
            p.kill();
            p.waitForFinished();
        }
        return {p.exitCode(), p.exitStatus() == QProcess::CrashExit, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    QString file(const QString& name) const { return out.filePath(name); }

    QMap<QString, QByteArray> databaseFiles() const {
        QMap<QString, QByteArray> hashes;
        for (const QString& name : QDir(demo.folder()).entryList({QStringLiteral("*.db")}, QDir::Files))
            hashes.insert(name, QCryptographicHash::hash(readAll(QDir(demo.folder()).filePath(name)),
                                                         QCryptographicHash::Sha256));
        return hashes;
    }

    vorna::test::DemoDatabase demo;
    QTemporaryDir out;
};

struct OutputKind {
    const char* option;
    const char* name;  // of the target file
};

const OutputKind kKinds[] = {{"--pdf", "espelho.pdf"}, {"--text", "espelho.txt"}, {"--escp", "espelho.prn"}};

// One command writing its output onto a disk too small for it.
struct FailedWrite {
    const char* name;  // of the case
    QStringList args;
    const char* target;
};

// How the test runner names a case.
void PrintTo(const FailedWrite& c, std::ostream* os) {
    *os << c.args.join(u' ').toStdString() << " FILE";
}

std::vector<FailedWrite> failedWrites() {
    std::vector<FailedWrite> cases;
    const char* const names[] = {"MirrorPdf", "MirrorText", "MirrorEscP"};
    for (std::size_t i = 0; i < std::size(kKinds); ++i)
        cases.push_back({names[i], {"mirror", "quemora", "--invoices", kInvoices, kKinds[i].option}, kKinds[i].name});
    // The report engine's PDF, through the export and through a print dialog
    // that chose to print into a file.
    cases.push_back({"ExportPdf", {"export", "--force", "--title", "Produtos", "--pdf"}, "produtos.pdf"});
    // The workbook export: its message box, and why on the error stream.
    cases.push_back({"ExportWorkbook", {"export", "--xlsx"}, "produtos.xlsx"});
    cases.push_back({"PriceReportPdf",
                     {"price-report", "--company", "1", "--warehouse", "0", "--tables", "1,2", "--pdf"},
                     "tabelas.pdf"});
    // A picture of a window shown where there is no display.
    cases.push_back({"MirrorPicture", {"mirror", "quemora", "--invoices", kInvoices, "--preview-png"}, "espelho.png"});
    cases.push_back({"PostingPicture", {"post", "--invoice", "1003", "--preview-png"}, "inconsistencias.png"});
    return cases;
}

// Each case is a test of its own, so that each run has the whole of a test's
// time and a slow build (the sanitizer one) cannot make a later case fail
// for the time the earlier ones took; and a run is waited for as long as it
// takes: a hang is the test runner's to end, how fast the machine is never
// decides the result.
class AFailedWrite : public OutputTargetsTest, public testing::WithParamInterface<FailedWrite> {};

} // namespace

// A write that fails halfway is an error: the previous file stays as it was,
// nothing is left beside it, the exit status says so.
TEST_P(AFailedWrite, LeavesThePreviousFileAndEndsInAnError) {
    if (!namespacesAvailable())
        GTEST_SKIP() << "this machine gives no user and mount namespaces, so no small disk of our own";
    const QByteArray previous = "the previous output\n";
    const FailedWrite& c = GetParam();
    const QString disk = file(QStringLiteral("disk"));
    const QString before = file(QStringLiteral("before"));
    const QString after = file(QStringLiteral("after"));
    for (const QString& folder : {disk, before, after})
        ASSERT_TRUE(QDir().mkpath(folder));
    writeAll(QDir(before).filePath(QLatin1String(c.target)), previous);
    QStringList args = c.args;
    args << QDir(disk).filePath(QLatin1String(c.target));
    if (args.first() == QLatin1String("export"))
        args << QStringLiteral("select codigo_produto, descricao from vorna_ven.produto order by 1");
    Confinement how;
    how.smallDisk = disk;
    how.smallDiskBefore = before;
    how.smallDiskAfter = after;
    const Result r = host(args, how, -1);
    ASSERT_LT(r.code, 97) << "the small disk could not be set up: " << r.err.toStdString();
    EXPECT_EQ(r.code, 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("written to"))) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Cannot write")) ||
                r.err.contains(QStringLiteral("Não foi possível gravar")))
        << r.err.toStdString();
    EXPECT_EQ(readAll(QDir(after).filePath(QLatin1String(c.target))), previous);
    EXPECT_EQ(entries(after), QStringList{QLatin1String(c.target)});
}

INSTANTIATE_TEST_SUITE_P(OutputTargets, AFailedWrite, testing::ValuesIn(failedWrites()),
                         [](const testing::TestParamInfo<FailedWrite>& info) { return std::string(info.param.name); });

// A process killed while it writes leaves the previous file, not a piece of
// the new one, and nothing beside it: however often that happens, the folder
// holds that one file until a run that ends well replaces it.
TEST_F(OutputTargetsTest, AProcessKilledWhileWritingLeavesThePreviousFileAndNothingElse) {
    // Above what a run writes into the database, below the outputs.
    constexpr qint64 kLimit = 36 * 1024;
    const QByteArray previous = "the previous output\n";
    for (const OutputKind& kind : {kKinds[0], kKinds[1]}) {
        SCOPED_TRACE(kind.option);
        const QString folder = file(QStringLiteral("killed%1").arg(QLatin1String(kind.option).mid(2)));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString target = QDir(folder).filePath(QLatin1String(kind.name));
        const QStringList args{"mirror", "quemora", "--invoices", kInvoices, kind.option, target};
        writeAll(target, previous);
        // The output is what grows past the limit: where the limit does not
        // kill, writing the output is what fails.
        Confinement full;
        full.fileSizeLimit = kLimit;
        full.killedAtLimit = false;
        const Result failed = host(args, full);
        EXPECT_EQ(failed.code, 1) << failed.out.toStdString() << failed.err.toStdString();
        EXPECT_TRUE(failed.err.contains(target) && failed.err.contains(QStringLiteral("File too large")))
            << failed.err.toStdString();
        for (int kill = 1; kill <= 3; ++kill) {
            SCOPED_TRACE(kill);
            Confinement how;
            how.fileSizeLimit = kLimit;
            const Result r = host(args, how);
            ASSERT_TRUE(r.crashed) << "the output stayed under the limit: " << r.out.toStdString()
                                   << r.err.toStdString();
            EXPECT_EQ(readAll(target), previous);
            EXPECT_EQ(entries(folder), QStringList{QLatin1String(kind.name)});
        }
        const Result done = host(args);
        EXPECT_EQ(done.code, 0) << done.err.toStdString();
        EXPECT_NE(readAll(target), previous);
        EXPECT_EQ(entries(folder), QStringList{QLatin1String(kind.name)});

        // The same on a tmpfs.
        if (!namespacesAvailable())
            continue;
        const QString disk = folder + QStringLiteral("-tmpfs");
        const QString before = folder + QStringLiteral("-before");
        const QString after = folder + QStringLiteral("-after");
        for (const QString& f : {disk, before, after})
            ASSERT_TRUE(QDir().mkpath(f));
        writeAll(QDir(before).filePath(QLatin1String(kind.name)), previous);
        Confinement onTmpfs;
        onTmpfs.fileSizeLimit = kLimit;
        onTmpfs.smallDisk = disk;
        onTmpfs.diskSize = QStringLiteral("4m");
        onTmpfs.smallDiskBefore = before;
        onTmpfs.smallDiskAfter = after;
        const Result killed = host({"mirror", "quemora", "--invoices", kInvoices, kind.option,
                                    QDir(disk).filePath(QLatin1String(kind.name))},
                                   onTmpfs);
        ASSERT_FALSE(killed.code >= 97 && killed.code <= 99)
            << "the tmpfs could not be set up: " << killed.err.toStdString();
        EXPECT_EQ(killed.code, 128 + SIGXFSZ) << "not killed writing: " << killed.err.toStdString();
        EXPECT_EQ(readAll(QDir(after).filePath(QLatin1String(kind.name))), previous);
        EXPECT_EQ(entries(after), QStringList{QLatin1String(kind.name)});
    }
}

// A writer that needs its temporary file by name (the workbook library) has
// one from the start, and a kill leaves it behind; the next write of the same
// target removes it. Temporary files of the target that a live process still
// holds are left to it, and so is every other file.
TEST_F(OutputTargetsTest, TemporaryFilesOfAKilledWriterAreRemovedByTheNextWrite) {
    const QString folder = file(QStringLiteral("leftovers"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString workbook = QDir(folder).filePath(QStringLiteral("produtos.xlsx"));
    const auto temporaries = [&] {
        return QDir(folder).entryList({QStringLiteral(".produtos.xlsx.*.part")}, QDir::Files | QDir::Hidden);
    };
    // Some thousand rows: a sheet of some hundred kilobytes.
    const QStringList exportArgs{"export", "--xlsx", workbook,
                                 "select a.codigo_produto, a.descricao, b.descricao from vorna_ven.produto a, "
                                 "vorna_ven.produto b where b.codigo_produto in "
                                 "(select codigo_produto from vorna_ven.produto order by 1 limit 10) order by 1"};
    for (int kill = 1; kill <= 3; ++kill) {
        SCOPED_TRACE(kill);
        Confinement how;
        how.fileSizeLimit = 64 * 1024;
        const Result r = host(exportArgs, how);
        ASSERT_TRUE(r.crashed) << "the workbook stayed under the limit: " << r.out.toStdString()
                               << r.err.toStdString();
        // The one of this run; those of the runs before it are gone.
        EXPECT_EQ(temporaries().size(), 1) << entries(folder).join(u' ').toStdString();
    }
    const Result done = host(exportArgs);
    ASSERT_EQ(done.code, 0) << done.err.toStdString();
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("produtos.xlsx")});
    // Whole: every row the export tells of, below the heading.
    const QRegularExpressionMatch told =
        QRegularExpression(QStringLiteral("(\\d+) row\\(s\\) written")).match(done.out);
    ASSERT_TRUE(told.hasMatch()) << done.out.toStdString();
    EXPECT_EQ(workbookRows(workbook), told.captured(1).toInt() + 1);

    // Planted beside a text dump: one left by a writer that died, one a live
    // writer (this test) holds, each with a journal, and files that only
    // look alike.
    const QString target = QDir(folder).filePath(QStringLiteral("espelho.txt"));
    const QString abandoned = QStringLiteral(".espelho.txt.Ab3xY9.part");
    const QString abandonedJournal = abandoned + QStringLiteral("-journal");
    const QString live = QStringLiteral(".espelho.txt.Live42.part");
    const QString liveJournal = live + QStringLiteral("-journal");
    const QStringList others{QStringLiteral(".espelho.txt.part"), QStringLiteral(".espelho.txt.Ab3xY9.part.keep"),
                             QStringLiteral(".espelho.txt.toolong1.part"), QStringLiteral(".outro.txt.Ab3xY9.part"),
                             QStringLiteral("espelho.txt.Ab3xY9.part")};
    for (const QString& name : QStringList{abandoned, abandonedJournal, live, liveJournal} + others)
        writeAll(QDir(folder).filePath(name), "a piece\n");
    QFile held(QDir(folder).filePath(live));
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);
    const Result text = host({"mirror", "quemora", "--invoices", "1001", "--text", target});
    ASSERT_EQ(text.code, 0) << text.err.toStdString();
    QStringList expected =
        QStringList{QStringLiteral("espelho.txt"), QStringLiteral("produtos.xlsx"), live, liveJournal} + others;
    expected.sort();
    EXPECT_EQ(entries(folder), expected);
    EXPECT_EQ(readAll(QDir(folder).filePath(live)), "a piece\n");
}

// A file the user may not write is not replaced either: the output is
// refused as writing into the file would be, and the file stays as it was.
TEST_F(OutputTargetsTest, AFileTheUserMayNotWriteIsRefusedAndKept) {
    const QByteArray previous = "kept as it was\n";
    const QString folder = file(QStringLiteral("readonly"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString statement = QStringLiteral("select codigo_produto, descricao from vorna_ven.produto order by 1");
    const struct {
        QStringList args;
        const char* name;
        bool saysWhy;  // the workbook's failure is told by its own message box
    } cases[] = {
        {{"export", "--force", "--title", "Produtos", "--pdf", "%1", statement}, "produtos.pdf", true},
        {{"export", "--xlsx", "%1", statement}, "produtos.xlsx", false},
        {{"mirror", "quemora", "--invoices", "1001", "--pdf", "%1"}, "espelho.pdf", true},
        {{"mirror", "quemora", "--invoices", "1001", "--text", "%1"}, "espelho.txt", true},
        {{"mirror", "quemora", "--invoices", "1001", "--escp", "%1"}, "espelho.prn", true},
    };
    QStringList names;
    for (const auto& c : cases) {
        const QString target = QDir(folder).filePath(QLatin1String(c.name));
        writeAll(target, previous);
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0444), 0);
        names << QLatin1String(c.name);
    }
    names.sort();
    // The folder is the user's: only the files' own permissions stand in
    // the way.
    handOver(out.path());
    handOver(demo.folder());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = QDir(folder).filePath(QLatin1String(c.name));
        QStringList args = c.args;
        args.replaceInStrings(QStringLiteral("%1"), target);
        Confinement how;
        how.ordinaryUser = true;
        const Result r = host(args, how);
        ASSERT_NE(r.code, 96) << "could not run as an ordinary user";
        EXPECT_EQ(r.code, 1) << r.out.toStdString() << r.err.toStdString();
        if (c.saysWhy) {
            EXPECT_TRUE(r.err.contains(QStringLiteral("Cannot write %1: Permission denied").arg(target)))
                << r.err.toStdString();
        }
        EXPECT_EQ(readAll(target), previous);
        EXPECT_EQ(modeOf(target), 0444);
        EXPECT_EQ(entries(folder), names);
    }
}

// A printer device or a FIFO is written to: the bytes reach whoever reads it,
// the node stays what it was, a device that takes nothing is an error.
TEST_F(OutputTargetsTest, DevicesAndFifosAreWrittenToNeverReplaced) {
    for (const OutputKind& kind : kKinds) {
        SCOPED_TRACE(kind.option);
        const QString reference = file(QStringLiteral("reference-") + QLatin1String(kind.name));
        const Result ref = host({"mirror", "quemora", "--invoices", kInvoices, kind.option, reference});
        ASSERT_EQ(ref.code, 0) << ref.err.toStdString();

        const QString fifo = file(QStringLiteral("fifo-") + QLatin1String(kind.name));
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        vorna::test::FifoReader reader(fifo);
        ASSERT_TRUE(reader.opened());
        const Result r = host({"mirror", "quemora", "--invoices", kInvoices, kind.option, fifo});
        const QByteArray received = reader.finish();
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(isFifo(fifo)) << "the FIFO was replaced";
        if (QLatin1String(kind.option) == QLatin1String("--pdf")) {
            // Only the creation date tells two runs apart; pdftotext reads both.
            const QString got = file(QStringLiteral("received.pdf"));
            writeAll(got, received);
            EXPECT_TRUE(received.startsWith("%PDF-")) << received.left(40).toStdString();
            EXPECT_EQ(pdfText(got), pdfText(reference));
        } else {
            EXPECT_EQ(received, readAll(reference));
        }

        // A device that takes nothing: a clear error, and the device is left
        // in place. /dev is made read-only for the run where this machine
        // allows it, so that not even a faulty build could replace /dev/full.
        Confinement how;
        how.readOnlyDev = namespacesAvailable();
        if (!how.readOnlyDev && ::access("/dev", W_OK) == 0)
            GTEST_SKIP() << "/dev is writable here and no mount namespace can keep it safe";
        const Result full = host({"mirror", "quemora", "--invoices", kInvoices, kind.option, "/dev/full"}, how);
        ASSERT_NE(full.code, 97) << "/dev could not be made read-only: " << full.err.toStdString();
        EXPECT_EQ(full.code, 1) << full.out.toStdString();
        EXPECT_FALSE(full.out.contains(QStringLiteral("written to"))) << full.out.toStdString();
        EXPECT_TRUE(full.err.contains(QStringLiteral("/dev/full"))) << full.err.toStdString();
        EXPECT_TRUE(isCharacterDevice(QStringLiteral("/dev/full")));
    }
}

// A folder that is not there: an error naming the file, nothing created.
TEST_F(OutputTargetsTest, AFolderThatIsNotThereIsAnError) {
    const QString missing = file(QStringLiteral("gone/away"));
    for (const OutputKind& kind : kKinds) {
        SCOPED_TRACE(kind.option);
        const Result r = host({"mirror", "quemora", "--invoices", "1001", kind.option,
                               QDir(missing).filePath(QLatin1String(kind.name))});
        EXPECT_EQ(r.code, 1) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(missing)) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("gone"))));
    }
}

// Without a display nobody answers a dialog: an output that would leave the
// pages to the print dialog, or a window to nobody, is refused at once.
TEST_F(OutputTargetsTest, WhatWouldWaitForADialogIsRefusedAtOnce) {
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{"mirror", "quemora", "--invoices", "1001", "--pdf", ""}, "--pdf needs a file name"},
        {{"mirror", "quemora", "--invoices", "1001", "--text", ""}, "--text needs a file name"},
        {{"mirror", "quemora", "--invoices", "1001", "--escp", ""}, "--escp needs a file name"},
        {{"mirror", "quemora", "--invoices", "1001", "--preview-png", ""}, "--preview-png needs a file name"},
        {{"mirror", "quemora", "--invoices", "1001"}, "--pdf, --text or --escp FILE"},
        {{"export", "--pdf", "", "select 1 from dual"}, "the output file name is empty"},
        {{"price-report", "--pdf", ""}, "the output file name is empty"},
        {{"price-report", "--xlsx", ""}, "the output file name is empty"},
        {{"price-report", "--preview-png", ""}, "the output file name is empty"},
        {{"price-report", "--tables", "1"}, "needs a display"},
        {{"post", "--invoice", "1003", "--preview-png", ""}, "--preview-png needs a file name"},
        {{"post", "--invoice", "1003"}, "needs a display"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Result r = host(c.args, {}, 60000);
        EXPECT_EQ(r.code, 2) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
    }
}

// `init --force` that cannot finish (a full disk, a kill) leaves the database
// that was there, and the next command works on it.
TEST_F(OutputTargetsTest, AnInitThatCannotFinishLeavesTheOldDatabase) {
    const QString count = QStringLiteral("select count(*) from vorna_ven.nota_saida");
    const Result first = host({"sql", count});
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    const QMap<QString, QByteArray> before = databaseFiles();
    ASSERT_EQ(before.size(), 6);
    const struct {
        const char* what;
        bool killed;
    } cases[] = {{"the disk is full", false}, {"the process is killed", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Confinement how;
        how.fileSizeLimit = 64 * 1024;  // the new schema files grow past it
        how.killedAtLimit = c.killed;
        const QStringList leftBefore = entries(demo.folder());
        const Result r = host({"init", "--force"}, how);
        if (c.killed) {
            EXPECT_TRUE(r.crashed) << r.out.toStdString() << r.err.toStdString();
        } else {
            EXPECT_FALSE(r.crashed);
            EXPECT_EQ(r.code, 1) << r.out.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("O banco que havia ficou como estava"))) << r.err.toStdString();
            // A failure tidies up after itself.
            EXPECT_EQ(entries(demo.folder()), leftBefore);
        }
        EXPECT_EQ(databaseFiles(), before);
        const Result after = host({"sql", count});
        EXPECT_EQ(after.code, 0) << after.err.toStdString();
        EXPECT_EQ(after.out, first.out);
    }
    // What the killed one left (its temporary files and their journals)
    // goes with the next creation.
    const Result rebuilt = host({"init", "--force"});
    EXPECT_EQ(rebuilt.code, 0) << rebuilt.err.toStdString();
    const QStringList left = entries(demo.folder()).filter(QRegularExpression(QStringLiteral("^\\.")));
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
}

// A database that is not whole is refused by every command, naming the way
// out; `init --force` replaces it.
TEST_F(OutputTargetsTest, AHalfBuiltDatabaseIsRefusedUntilItIsBuiltAgain) {
    QTemporaryDir other;
    const Result made = run(QStringLiteral(VORNA_HOST_PROGRAM), {"init", "--db", other.path()}, {}, 120000);
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    const QString schemaFile = QDir(demo.folder()).filePath(QStringLiteral("VORNA_RH.db"));
    const struct {
        const char* what;
        QByteArray contents;
    } cases[] = {
        {"a schema file created but never built", QByteArray()},
        {"a schema file of another creation", readAll(QDir(other.path()).filePath(QStringLiteral("VORNA_RH.db")))},
        {"a schema file that is no database", QByteArray(4096, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeAll(schemaFile, c.contents);
        for (const QStringList& args : {QStringList{"sql", "select 1 from dual"},
                                        QStringList{"mirror", "quemora", "--invoices", "1001", "--text", file("x.txt")},
                                        QStringList{"init"}}) {
            const Result r = host(args);
            EXPECT_EQ(r.code, 1) << args.join(u' ').toStdString() << "\n" << r.out.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("vorna-host init --force")))
                << args.join(u' ').toStdString() << "\n" << r.err.toStdString();
        }
        const Result rebuilt = host({"init", "--force"});
        EXPECT_EQ(rebuilt.code, 0) << rebuilt.err.toStdString();
        const Result works = host({"sql", "select 1 from dual"});
        EXPECT_EQ(works.code, 0) << works.err.toStdString();
    }
}

// With the configuration file on a full disk, init says why it stopped and
// claims nothing stored. No database is made with a role password that was
// not stored (nobody could open it again), and one that was there stays as
// it was; a password that is given is used, and then only the legal name is
// missing, which init says.
TEST_F(OutputTargetsTest, AnInitWhoseSettingsCannotBeStoredSaysWhyAndLeavesNoPasswordNobodyHas) {
    if (!namespacesAvailable())
        GTEST_SKIP() << "this machine gives no user and mount namespaces, so no small disk of our own";
    const QString count = QStringLiteral("select count(*) from vorna_ven.nota_saida");
    const Result first = host({"sql", count});
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    const QMap<QString, QByteArray> before = databaseFiles();
    const struct {
        const char* what;
        bool existing;          // over the test's demo database with --force, or into a new folder
        bool passwordGiven;     // VORNA_ROLE_PASSWORD set
        const char* setting;    // the one init could not store
        bool databaseMade;
    } cases[] = {
        {"a new database", false, false, "ROLE PASSWORD", false},
        {"a database replaced", true, false, "ROLE PASSWORD", false},
        {"a password given", false, true, "SOLMERA LEGAL NAME", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString disk = file(QStringLiteral("configdisk%1").arg(++n));
        const QString filled = file(QStringLiteral("filled%1").arg(n));
        const QString after = file(QStringLiteral("configafter%1").arg(n));
        const QString fresh = file(QStringLiteral("newdb%1").arg(n));
        for (const QString& folder : {disk, filled, after, fresh})
            ASSERT_TRUE(QDir().mkpath(folder));
        writeAll(QDir(filled).filePath(QStringLiteral("filler")), QByteArray(8192, 'x'));  // the whole disk
        Confinement how;
        how.smallDisk = disk;
        how.smallDiskBefore = filled;
        how.smallDiskAfter = after;
        how.environment.insert(QStringLiteral("VORNA_CONFIG"), QDir(disk).filePath(QStringLiteral("vorna.ini")));
        if (!c.passwordGiven)
            how.environment.insert(QStringLiteral("VORNA_ROLE_PASSWORD"), QString());
        const Result r = c.existing ? host({"init", "--force"}, how)
                                    : run(QStringLiteral(VORNA_HOST_PROGRAM), {"init", "--db", fresh}, how, 120000);
        ASSERT_LT(r.code, 97) << "the small disk could not be set up: " << r.err.toStdString();
        EXPECT_EQ(r.code, 1) << r.out.toStdString() << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("stored"), Qt::CaseInsensitive)) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("cannot store the setting \"%1\"").arg(QLatin1String(c.setting))))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("cannot be written"))) << r.err.toStdString();
        EXPECT_EQ(entries(after), QStringList{QStringLiteral("filler")});
        EXPECT_EQ(databaseFiles(), before);
        EXPECT_EQ(!QDir(fresh).entryList({QStringLiteral("*.db")}, QDir::Files).isEmpty(), c.databaseMade)
            << entries(fresh).join(u' ').toStdString();
        EXPECT_EQ(r.out.contains(QStringLiteral("Created the demo database")), c.databaseMade) << r.out.toStdString();
    }
    // The database that was there still opens with the password it had.
    const Result still = host({"sql", count});
    EXPECT_EQ(still.code, 0) << still.err.toStdString();
    EXPECT_EQ(still.out, first.out);
}
