#pragma once

// Another program at work on one schema file of the demo database: a python3
// process holding an exclusive SQLite transaction on it until released (or
// killed), so that nothing may even read the file meanwhile.

#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

namespace vorna::test {

class SchemaFileLock {
public:
    explicit SchemaFileLock(const QString& file) {
        static const char* const script =
            "import sqlite3, sys\n"
            "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
            "c.execute('BEGIN EXCLUSIVE')\n"
            "print('locked', flush=True)\n"
            "sys.stdin.read()\n"  // held until the test closes our input
            "c.execute('ROLLBACK')\n"
            "c.close()\n";
        holder_.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script), file});
        // The holder says when it has the lock; the wait is only a bound on
        // a holder that hangs.
        while (!holder_.canReadLine() && holder_.waitForReadyRead(60000)) {
        }
        held_ = holder_.readLine().trimmed() == "locked";
        if (!held_)
            ADD_FAILURE() << "the lock holder did not take the lock: "
                          << holder_.readAllStandardError().toStdString();
    }
    ~SchemaFileLock() {
        if (holder_.state() != QProcess::NotRunning) {
            holder_.kill();
            holder_.waitForFinished();
        }
    }
    SchemaFileLock(const SchemaFileLock&) = delete;
    SchemaFileLock& operator=(const SchemaFileLock&) = delete;

    bool held() const { return held_; }

    // Ends the holder's transaction, changing nothing, and waits for it to
    // let go of the file.
    void release() {
        holder_.closeWriteChannel();
        EXPECT_TRUE(holder_.waitForFinished(60000));
        EXPECT_EQ(holder_.exitCode(), 0) << holder_.readAllStandardError().toStdString();
        held_ = false;
    }

private:
    QProcess holder_;
    bool held_ = false;
};

} // namespace vorna::test
