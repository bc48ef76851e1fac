// Where the text printer's pages go: a file is replaced whole or not at all,
// a FIFO (a pipe to a spooler) or a printer device is written to and never
// replaced.

#include "platform/core/exception.h"
#include "platform/textprint/escp_encoder.h"
#include "platform/textprint/rdprint.h"
#include "platform/textprint/text_dump.h"
#include "tests/support/fifo_reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace vorna {
namespace {

// Pairs an output kind with a name, so SCOPED_TRACE can say which kind failed.
struct Kind {
    const char* name;
    TTextOutput::Kind kind;
};

// Each case below runs once for each of these three kinds.
const Kind kKinds[] = {
    {"text dump", TTextOutput::Kind::Text},
    {"ESC/P stream", TTextOutput::Kind::EscP},
    {"PDF", TTextOutput::Kind::Pdf},
};

// Three full pages: several kilobytes in every output.
void printJob(TRDprint& printer)
{
    printer.StartJob();
    for (int page = 1; page <= 3; ++page) {
        if (page > 1)
            printer.NextPage();
        // Sixty lines of about fifty characters on each of three pages is far more than the 1024
        // bytes FullDisk allows.
        for (int line = 1; line <= 60; ++line)
            printer.PutText(line, 1, QStringLiteral("Página %1, linha %2: açúcar, feijão e óleo de soja")
                                         .arg(page).arg(line));
    }
    printer.EndJob();
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // An empty array stands for a file that could not be opened.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool isFifo(const QString& path)
{
    struct stat st {};
    // lstat does not follow a symbolic link, so a link put in place of the FIFO counts as a
    // replacement. A missing path gives false.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// Files may not grow beyond `bytes` while it lives, and a write past that
// fails instead of ending the process: a disk that is full.
class FullDisk {
public:
    // Only the soft limit changes, and the hard limit stays, so the destructor can raise the soft
    // limit back to the saved value. Ignoring SIGXFSZ makes a write past the limit fail with an
    // error instead of the signal ending the process.
    explicit FullDisk(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, saved_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, oldHandler_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit saved_{};
    sighandler_t oldHandler_;
};

TEST(TextPrinterOutputTargets, AFifoIsWrittenToAndStaysAFifo)
{
    QTemporaryDir dir;
    int n = 0;
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        // Each kind gets its own FIFO, spooler1 to spooler3, in the one temporary directory.
        const QString fifo = dir.filePath(QStringLiteral("spooler%1").arg(++n));
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // The reader opens its end before the printer writes, since opening a FIFO for writing
        // waits until there is a reader.
        test::FifoReader reader(fifo);
        ASSERT_TRUE(reader.opened());
        TRDprint printer;
        printer.setOutput({kind.kind, fifo, {}});
        ASSERT_NO_THROW(printJob(printer));
        const QByteArray received = reader.finish();
        EXPECT_TRUE(isFifo(fifo)) << "the FIFO was replaced";
        // Text and ESC/P output must equal what dumpText and encodeEscP make from the same
        // document. PDF bytes are checked only for the header and the end marker.
        switch (kind.kind) {
        case TTextOutput::Kind::Text:
            EXPECT_EQ(received, dumpText(printer.document()).toUtf8());
            break;
        case TTextOutput::Kind::EscP:
            EXPECT_EQ(received, encodeEscP(printer.document()));
            break;
        default:
            EXPECT_TRUE(received.startsWith("%PDF-")) << received.left(20).toStdString();
            EXPECT_TRUE(received.trimmed().endsWith("%%EOF")) << received.right(20).toStdString();
            break;
        }
    }
}

TEST(TextPrinterOutputTargets, AWriteThatFailsLeavesThePreviousFileAndSaysSo)
{
    const QByteArray previous = "the previous job\n";
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        // Each kind gets a fresh directory, so the entry check below sees only that kind's files.
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("job.out"));
        {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(previous);
        }
        TRDprint printer;
        printer.setOutput({kind.kind, target, {}});
        {
            // The limit lasts only for this block, so the checks below and the next case's set-up
            // run without it.
            const FullDisk full(1024);
            EXPECT_THROW(printJob(printer), Exception);
        }
        EXPECT_FALSE(printer.jobOpen());
        EXPECT_EQ(readAll(target), previous);
        // Hidden is included so that a leftover dot-named file would also show up. Only job.out
        // may remain.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("job.out")});
    }
}

} // namespace
} // namespace vorna
