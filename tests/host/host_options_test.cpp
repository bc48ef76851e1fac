// vorna-host's command line and the order of its session steps, run as a
// user runs the program: help and refused options end before anything is
// created, and a session that fails leaves no handoff rows behind.

#include "tests/support/host_process.h"
#include "tests/support/demo_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Result {
    int code = -1;
    QString out;
    QString err;
};

Result run(const QStringList& args, const QProcessEnvironment& env) {
    const vorna::test::HostResult r = vorna::test::runHost(args, env);
    return {r.code, r.outText(), r.errText()};
}

// No role password given: these runs make their own database or none.
QProcessEnvironment hostEnvironment(const QTemporaryDir& dir) {
    QProcessEnvironment env = vorna::test::hostEnvironment(dir);
    env.remove(QStringLiteral("VORNA_ROLE_PASSWORD"));
    return env;
}

// The handoff rows left in the demo database's VORNA schema file, read by
// SQLite's own Python binding; a schema without the table holds none.
int handoffRowsInFile(const QString& folder) {
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral("import sqlite3, sys\n"
                                                   "c = sqlite3.connect(sys.argv[1])\n"
                                                   "t = c.execute(\"select count(*) from sqlite_master where type = 'table' "
                                                   "and lower(name) = 'vorna_session'\").fetchone()[0]\n"
                                                   "print(c.execute(\"select count(*) from vorna_session\").fetchone()[0] "
                                                   "if t else 0)\n"),
              QDir(folder).filePath(QStringLiteral("VORNA.db"))});
    if (!py.waitForFinished(30000) || py.exitCode() != 0) {
        ADD_FAILURE() << py.readAllStandardError().toStdString();
        return -1;
    }
    return QString::fromUtf8(py.readAllStandardOutput()).trimmed().toInt();
}

} // namespace

// Help, and every option refused, answer at once: no demo database is
// created, no role password generated, no step of the session taken.
TEST(HostOptions, HelpAndRefusedOptionsTouchNothing) {
    const QString platformLibrary = QStringLiteral(VORNA_PLATFORM_LIBRARY);
    const struct {
        QStringList args;
        int code;
        const char* out;  // the start of what is printed on stdout
        const char* err;  // a part of the message on stderr
    } cases[] = {
        {{"attach", "--help"}, 0, "Usage: vorna-host attach [options]", ""},
        {{"attach", "--help-all"}, 0, "Usage: vorna-host attach [options]", ""},
        {{"attach", "-h"}, 0, "Usage: vorna-host attach [options]", ""},
        {{"export", "--help"}, 0, "Usage: vorna-host export [options] STATEMENT", ""},
        {{"export", "--help-all"}, 0, "Usage: vorna-host export [options] STATEMENT", ""},
        {{"init", "--help"}, 0, "Usage: vorna-host init [options]", ""},
        {{"init", "--help-all"}, 0, "Usage: vorna-host init [options]", ""},
        {{"lookup", "--help"}, 0, "Usage: vorna-host lookup [options] KIND", ""},
        {{"lookup", "--help-all"}, 0, "Usage: vorna-host lookup [options] KIND", ""},
        {{"mirror", "--help"}, 0, "Usage: vorna-host mirror [options]", ""},
        {{"mirror", "--help-all"}, 0, "Usage: vorna-host mirror [options]", ""},
        {{"post", "--help"}, 0, "Usage: vorna-host post [options]", ""},
        {{"post", "--help-all"}, 0, "Usage: vorna-host post [options]", ""},
        {{"price-report", "--help"}, 0, "Usage: vorna-host price-report [options]", ""},
        {{"price-report", "--help-all"}, 0, "Usage: vorna-host price-report [options]", ""},
        {{"sql", "--help"}, 0, "Usage: vorna-host sql [options] STATEMENT", ""},
        {{"sql", "--help-all"}, 0, "Usage: vorna-host sql [options] STATEMENT", ""},
        {{"soap", "--help"}, 0, "Usage: vorna-host soap", ""},
        {{"soap", "--help-all"}, 0, "Usage: vorna-host soap", ""},
        {{"--help"}, 0, "Usage: vorna-host COMMAND", ""},
        {{"--help-all"}, 0, "Usage: vorna-host COMMAND", ""},
        // Refused before anything happens.
        {{"attach", "stray"}, 2, "", "vorna-host attach: unexpected argument 'stray'"},
        {{"attach", "--param", "=x"}, 2, "", "--param needs NAME=VALUE with a name, got '=x'"},
        {{"attach", "--param", " =x"}, 2, "", "--param needs NAME=VALUE with a name, got ' =x'"},
        {{"attach", "--param", "DEFAULT COMPANY"}, 2, "", "--param needs NAME=VALUE with a name, got 'DEFAULT COMPANY'"},
        {{"mirror", "quemora", "--invoices", "1003", "--text", "/nonexistent/x.txt", "--param", "=2"},
         2, "", "--param needs NAME=VALUE with a name, got '=2'"},
        {{"sql", "--param", "=5", "select :x from dual"}, 2, "", "vorna-host sql: --param needs NAME=VALUE, got '=5'"},
        {{"sql", "--param", "y=5", "select :x from dual"}, 2, "", "vorna-host sql:"},
        // The module is checked before the database is opened.
        {{"attach", "--library", "/nonexistent/V82559_IZ2087.so"}, 1, "",
         "the library module /nonexistent/V82559_IZ2087.so does not exist"},
        {{"attach", "--library", platformLibrary}, 1, "", "does not export"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("db"));
        const Result r = run(QStringList(c.args) << QStringLiteral("--db") << db, hostEnvironment(dir));
        const std::string what = c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(r.code, c.code) << what << "\n" << r.out.toStdString() << r.err.toStdString();
        if (*c.out) {
            EXPECT_TRUE(r.out.startsWith(QLatin1String(c.out))) << what << "\n" << r.out.toStdString();
        } else {
            EXPECT_TRUE(r.out.isEmpty()) << what << "\n" << r.out.toStdString();
        }
        EXPECT_TRUE(r.err.contains(QLatin1String(c.err))) << what << "\n" << r.err.toStdString();
        if (c.code == 0) {
            EXPECT_FALSE(r.out.contains(QLatin1String("<executable_name>"))) << what;
        }
        EXPECT_FALSE(QFileInfo::exists(db)) << what << ": the demo database was created";
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("vorna.ini"))))
            << what << ": a role password was generated";
    }
}

// A statement's parameters are bound once the statement is prepared, on the
// database; a malformed one is still refused clearly.
TEST(HostOptions, AStatementParameterNeedsAName) {
    vorna::test::DemoDatabase demo;
    const struct {
        const char* param;
        const char* err;
    } cases[] = {
        {"=5", "vorna-host sql: --param needs NAME=VALUE, got '=5'"},
        {":integer=5", "vorna-host sql: --param needs NAME=VALUE, got ':integer=5'"},
        {" :integer=5", "vorna-host sql: --param needs NAME=VALUE, got ' :integer=5'"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        QProcessEnvironment env = hostEnvironment(dir);
        env.insert(QStringLiteral("VORNA_ROLE_PASSWORD"), vorna::test::DemoDatabase::rolePassword());
        const Result r = run({"sql", "--db", demo.folder(), "--param", c.param, "select :a a from dual"}, env);
        EXPECT_EQ(r.code, 2) << c.param << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.err))) << c.param << "\n" << r.err.toStdString();
    }
}

// A module whose DBSync fails: the host reports it, releases and unloads the
// module, and removes the handoff rows it wrote, so that the next session
// does not adopt them.
TEST(HostOptions, AFailedHandoffLeavesNoRowsBehind) {
    vorna::test::DemoDatabase demo;
    QTemporaryDir dir;
    QProcessEnvironment env = hostEnvironment(dir);
    env.insert(QStringLiteral("VORNA_ROLE_PASSWORD"), vorna::test::DemoDatabase::rolePassword());
    const QString calls = dir.filePath(QStringLiteral("module-calls.txt"));
    env.insert(QStringLiteral("VORNA_TEST_MODULE_CALLS"), calls);
    ASSERT_EQ(handoffRowsInFile(demo.folder()), 0);

    const Result r = run({"attach", "--db", demo.folder(), "--library", QStringLiteral(VORNA_FAILING_MODULE), "--param",
                          "DEFAULT COMPANY=2", "--language", "3"},
                         env);
    EXPECT_EQ(r.code, 1) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String("the handoff was refused"))) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String("wrote 4 handoff rows"))) << r.out.toStdString();
    EXPECT_EQ(handoffRowsInFile(demo.folder()), 0);
    QFile log(calls);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll().toStdString(), "DBSync\nLibExit\n");

    // The next session hands over its own rows only.
    const Result next = run({"attach", "--db", demo.folder()}, env);
    ASSERT_EQ(next.code, 0) << next.err.toStdString();
    EXPECT_TRUE(next.out.contains(QLatin1String("wrote 2 handoff rows"))) << next.out.toStdString();
    EXPECT_EQ(handoffRowsInFile(demo.folder()), 0);
}

// The generated role password is one the SET ROLE statement can carry: 29
// capitals and digits, starting with a letter.
TEST(HostOptions, AGeneratedRolePasswordStartsWithALetter) {
    QTemporaryDir dir;
    const QRegularExpression shape(QStringLiteral("^[A-Z][A-Z0-9]{28}$"));
    const QRegularExpression stored(QStringLiteral("^ROLE%20PASSWORD=(.*)$"), QRegularExpression::MultilineOption);
    // A password that starts with a digit came up about once in four; thirty
    // fresh ones would all but surely show one.
    for (int i = 0; i < 30; ++i) {
        QTemporaryDir config;
        QProcessEnvironment env = hostEnvironment(config);
        const Result r = run({"init", "--force", "--db", dir.filePath(QStringLiteral("db"))}, env);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        QFile ini(config.filePath(QStringLiteral("vorna.ini")));
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        const QRegularExpressionMatch m = stored.match(QString::fromUtf8(ini.readAll()));
        ASSERT_TRUE(m.hasMatch());
        EXPECT_TRUE(shape.match(m.captured(1).trimmed()).hasMatch()) << m.captured(1).toStdString();
    }
}
