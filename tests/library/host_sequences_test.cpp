// Sequences of calls a host makes on the real module, each in a fresh
// process (library_host_sequences) that loads it with dlopen: what every
// step did is compared line by line, and the process must end normally.

#include "tests/support/demo_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The error text every export gives once LibExit has run; the after-libexit sequence expects it on
// each export until the module is unloaded and loaded again, after which the same calls answer
// "ok".
const QString kReleased = QStringLiteral("The library was released by LibExit; unload it and load it again to use it");

// Builds one "name: outcome" line per export, in the fixed order the host program calls them;
// there are seven, and LibExit is not among them, so each caller adds LibExit's own line. For
// example, everyExport("ok") starts with "DBSync: ok".
QStringList everyExport(const QString& outcome) {
    QStringList lines;
    for (const char* name : {"DBSync", "Ex_F_RTabelaPrecoMultiplas", "ex_impressao_nota_espelho_solmera",
                             "ex_impressao_nota_espelho_darnwick", "ex_impressaonotaespelhotenio",
                             "ex_impressao_nota_espelho_vessopalta", "ex_impressao_nota_espelho_quemora"})
        lines << QString::fromLatin1(name) + QStringLiteral(": ") + outcome;
    return lines;
}

// The library does not start; every call says why; after the cause is gone
// a new load works.
QStringList startFailure(const QString& reason) {
    // The reason follows the fixed prefix, and the same text is expected from all seven exports
    // and from LibExit. The second load, made once the cause is gone, must then answer DBSync and
    // LibExit with "ok".
    const QString error = QStringLiteral("error: The library could not start: ") + reason;
    return QStringList{"load: ok"} + everyExport(error) +
           QStringList{"LibExit: " + error, "unload: ok", "interfaces unloaded: (none)", "types unloaded: (none)",
                       "load: ok", "DBSync: ok", "LibExit: ok", "unload: ok"};
}

// Three identical rounds, each headed "cycle N". After each unload, both "unloaded" lines must
// read "(none)", so nothing a round loaded may outlive its unload.
QStringList reloadCycles() {
    QStringList lines;
    for (int cycle = 1; cycle <= 3; ++cycle)
        lines << QStringLiteral("cycle %1").arg(cycle) << "load: ok"
              << "interfaces loaded: ATMWebSvrPortType ICTe IMDFe INFe ICargas"
              << "types loaded: some"
              << "DBSync: ok"
              << "Ex_F_RTabelaPrecoMultiplas: ok"
              << "LibExit: ok"
              << "unload: ok"
              << "interfaces unloaded: (none)"
              << "types unloaded: (none)";
    return lines;
}

// One parameter of the suite. `name` becomes the test's name, `scenario` is the first argument the
// host program gets and what failure messages print, and `lines` is its exact expected standard
// output.
struct Sequence {
    const char* name;
    const char* scenario;
    // The program runs from a folder of its own whose translation file
    // cannot be read (%DIR% in the lines stands for that folder).
    bool unreadableTranslations;
    QStringList lines;
};

const Sequence kSequences[] = {
    {"LoadUseUnloadThreeTimes", "reload", false, reloadCycles()},
    {"HostDateFormatGivenBackAtLibExitAndUnload", "date-format", false,
     {"load: ok", "date while loaded: 16/12/2026", "DBSync: ok", "LibExit: ok", "date after LibExit: 2026-12-16",
      "unload: ok", "date after unload: 2026-12-16", "load: ok", "date while loaded: 16/12/2026", "unload: ok",
      "date after unload: 2026-12-16"}},
    {"EveryExportAfterLibExitRaisesAClearError", "after-libexit", false,
     QStringList{"load: ok", "DBSync: ok", "LibExit: ok"} + everyExport("error: " + kReleased) +
         QStringList{"LibExit: ok", "unload: ok", "load: ok", "DBSync: ok", "Ex_F_RTabelaPrecoMultiplas: ok",
                     "LibExit: ok", "unload: ok"}},
    {"WindowErrorAfterLibExitGetsTheDefaultErrorBox", "error-after-libexit", false,
     {"load: ok", "DBSync: ok", "Ex_F_RTabelaPrecoMultiplas: ok", "LibExit: ok", "warehouse lookup button: found",
      "message box (error): The lookup dialog is not there (the library was released)", "unload: ok"}},
    {"HostSessionAlreadyHasDataBase", "host-has-data-base", false,
     startFailure(QStringLiteral("Duplicate database name 'Data_Base'"))},
    {"UnreadableTranslationFile", "unreadable-translations", true,
     startFailure(QStringLiteral("Cannot open file \"%DIR%/traducaodevexpress.ini\". Permission denied"))},
};

// GoogleTest finds this overload to print a parameter in failure messages; only the scenario is
// shown, not the expected lines.
void PrintTo(const Sequence& s, std::ostream* os) { *os << s.scenario; }

class HostSequence : public testing::TestWithParam<Sequence> {};

TEST_P(HostSequence, RunsToTheEndAsExpected) {
    const Sequence& s = GetParam();
    vorna::test::DemoDatabase demo;
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    QString program = QStringLiteral(VORNA_HOST_SEQUENCES_PROGRAM);
    // By default %DIR% stands for the folder of the built program; only the
    // unreadable-translations case replaces it with a folder of its own.
    QString folder = QFileInfo(program).absolutePath();
    if (s.unreadableTranslations) {
        // A folder everyone may enter, holding the program and a translation
        // file nobody may read.
        folder = temp.filePath(QStringLiteral("program"));
        ASSERT_TRUE(QDir().mkpath(folder));
        // The execute bits are added to the existing ones, never removed, on the temporary folder
        // and on the program folder alike, so the path stays traversable for group and others.
        QFile::setPermissions(temp.path(), QFile::permissions(temp.path()) | QFile::ExeOther | QFile::ExeGroup);
        QFile::setPermissions(folder, QFile::permissions(folder) | QFile::ExeOther | QFile::ExeGroup);
        const QString copy = folder + QStringLiteral("/library_host_sequences");
        ASSERT_TRUE(QFile::copy(program, copy));
        program = copy;
        QFile ini(folder + QStringLiteral("/traducaodevexpress.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Languages]\nPortuguese=Português\n");
        ini.close();
        // An empty permission set clears every read bit, so the library's open fails with
        // "Permission denied", the reason the expected lines name.
        ASSERT_TRUE(ini.setPermissions({}));
    }

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VORNA_ROLE_PASSWORD"), vorna::test::DemoDatabase::rolePassword());
    // The configuration file lives in the temporary folder, so each run starts without one left by
    // an earlier run.
    env.insert(QStringLiteral("VORNA_CONFIG"), temp.filePath(QStringLiteral("vorna.ini")));
    // With the offscreen platform and no DISPLAY, the host can create its windows with no display
    // server.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TMPDIR"), temp.path());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), temp.filePath(QStringLiteral("cache")));  // the window's filters
    env.remove(QStringLiteral("DISPLAY"));
    p.setProcessEnvironment(env);
    // The arguments are the scenario, the module to dlopen and the demo database's folder, in that
    // order.
    p.start(program, {QString::fromLatin1(s.scenario), QStringLiteral(VORNA_MODULE_PATH), demo.folder()});
    // The limit is two minutes. On a timeout the child is killed and waited for before the test
    // fails, so QProcess is not destroyed while it still runs.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        FAIL() << "the host did not finish";
    }
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // Standard output is printed along with the error text, so a crash shows the last step that
    // completed.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "the host crashed after:\n"
                                                    << out.toStdString() << err.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();

    QStringList expected = s.lines;
    expected.replaceInStrings(QStringLiteral("%DIR%"), folder);
    // Empty lines are dropped, and both sides are compared as one joined string, so a mismatch
    // shows as a single diff.
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString())
        << err.toStdString();
}

// Test names come from Sequence::name rather than an index, for example
// Library/HostSequence.RunsToTheEndAsExpected/UnreadableTranslationFile.
INSTANTIATE_TEST_SUITE_P(Library, HostSequence, testing::ValuesIn(kSequences),
                         [](const testing::TestParamInfo<Sequence>& info) { return std::string(info.param.name); });

} // namespace
