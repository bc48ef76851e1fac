// A benchmark asked for --help says what it measures and how it is run,
// and measures nothing: a run of the whole comparison takes minutes of a
// shared machine. One given an option it does not know refuses it.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

struct Result {
    int code = -1;
    QString out;
    QString err;
};

Result run(const QString& program, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(120000)) << program.toStdString();
    Result r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

struct Bench {
    const char* program;
    const char* says;        // in its help: what it measures
    const char* measured;    // in what a run prints, never in the help
    bool googleBenchmark;    // takes the benchmark library's options
};

const Bench kBenches[] = {
    {VORNA_BENCH_QUERY_SCAN, "no per-call", "TQuery / raw SQLite scan", true},
    {VORNA_BENCH_ODBC_SCAN, "raw\nODBC calls", "TQuery on ODBC / raw ODBC scan", true},
    {VORNA_INVOICE_MIRROR_BENCH, "quemora mirror", "mirror SQL of 1,000 invoices", true},
    {VORNA_TEXTPRINT_BENCH, "drawn straight", "text printer PDF /", true},
    {VORNA_BENCH_LOOKUP, "bare QTableView", "one search over all rows", false},
    {VORNA_LIBRARY_ATTACH_LOOP, "leak checkers", "cycles in process", false},
};

} // namespace

TEST(BenchHelp, SaysWhatItMeasuresAndRunsNothing) {
    for (const Bench& b : kBenches) {
        SCOPED_TRACE(b.program);
        const Result help = run(QString::fromUtf8(b.program), {QStringLiteral("--help")});
        EXPECT_EQ(help.code, 0) << help.err.toStdString();
        EXPECT_TRUE(help.out.contains(QString::fromUtf8(b.says))) << help.out.toStdString();
        EXPECT_FALSE(help.out.contains(QString::fromUtf8(b.measured))) << help.out.toStdString();
        if (b.googleBenchmark) {
            // The library's own options follow, and how the figures are made.
            EXPECT_TRUE(help.out.contains(QStringLiteral("--benchmark_filter"))) << help.out.toStdString();
            EXPECT_TRUE(help.out.contains(QStringLiteral("median"))) << help.out.toStdString();
            EXPECT_FALSE(help.out.contains(QStringLiteral("BM_"))) << help.out.toStdString();
        } else {
            EXPECT_TRUE(help.out.startsWith(QStringLiteral("usage: "))) << help.out.toStdString();
        }
    }
}

TEST(BenchHelp, RefusesAnOptionItDoesNotKnow) {
    for (const Bench& b : kBenches) {
        if (b.googleBenchmark)
            continue;  // the benchmark library decides what it accepts
        SCOPED_TRACE(b.program);
        const Result wrong = run(QString::fromUtf8(b.program), {QStringLiteral("--rosw"), QStringLiteral("10")});
        EXPECT_EQ(wrong.code, 2);
        EXPECT_TRUE(wrong.err.startsWith(QStringLiteral("usage: "))) << wrong.err.toStdString();
        EXPECT_FALSE(wrong.out.contains(QString::fromUtf8(b.measured))) << wrong.out.toStdString();
    }
}
