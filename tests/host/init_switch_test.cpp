// `vorna-host init --force` killed at random points of its whole run, many
// times over: whatever the point, the next command opens the folder without
// a refusal and finds every schema file of one creation -- the old one or
// the new one -- the folder's other entries where they were, and nothing
// left over beside or in it. Once where the two folders can be swapped,
// once where they cannot (a parent folder the user may not write).

#include "tests/support/host_process.h"
#include "tests/support/other_user.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <iostream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using vorna::test::giveTo;
using vorna::test::kNobody;
using vorna::test::readAll;
using vorna::test::writeAll;
constexpr int kKills = 40;

const QStringList kSchemaFiles = {"VORNA.db", "VORNA_FIS.db", "VORNA_VEN.db", "VORNA_MAT.db", "VORNA_PCP.db",
                                  "VORNA_RH.db"};

// The creation mark of a schema file as its header holds it (SQLite's user
// version: four bytes at offset 60, most significant first); 0 when the
// file is missing or too short.
quint32 markOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray header = f.read(100);
    if (header.size() < 64)
        return 0;
    return quint32(quint8(header[60])) << 24 | quint32(quint8(header[61])) << 16 | quint32(quint8(header[62])) << 8 |
           quint32(quint8(header[63]));
}

ino_t inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

struct Mode {
    const char* what;
    bool parentLocked;  // the folder's parent is not the user's to write
    bool folderSwapped; // what a finished replacement does to the folder itself
};

void PrintTo(const Mode& mode, std::ostream* os) { *os << mode.what; }

class InitSwitchTest : public testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        // Everybody may pass through; only the test's own user may write.
        ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
        parent = root.filePath(QStringLiteral("parent"));
        home = root.filePath(QStringLiteral("home"));
        folder = parent + QStringLiteral("/demo");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QDir().mkpath(home));
        if (GetParam().parentLocked) {
            if (::geteuid() == 0) {
                // The superuser may write anywhere: the program runs as
                // nobody, who owns the folder but not its parent.
                runAs = kNobody;
                giveTo(folder, kNobody);
                giveTo(home, kNobody);
            } else {
                ASSERT_EQ(::chmod(QFile::encodeName(parent).constData(), 0555), 0);
            }
        }
    }
    void TearDown() override { ::chmod(QFile::encodeName(parent).constData(), 0755); }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VORNA_ROLE_PASSWORD"), vorna::test::DemoDatabase::rolePassword());
        env.insert(QStringLiteral("VORNA_SOLMERA_LEGAL_NAME"), QStringLiteral("ENTREPOSTO PAULISTA DE FRIOS LTDA"));
        env.insert(QStringLiteral("VORNA_CONFIG"), home + QStringLiteral("/vorna.ini"));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("TMPDIR"), home);
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("DISPLAY"));
        return env;
    }
    void start(QProcess& p, const QStringList& args) const {
        p.setProcessEnvironment(environment());
        if (runAs != 0)
            vorna::test::runAsUser(p, runAs);
        p.start(QStringLiteral(VORNA_HOST_PROGRAM), args);
    }
    vorna::test::HostResult host(const QStringList& args) const {
        QProcess p;
        start(p, args);
        return vorna::test::finishHost(p);
    }

    // The six marks of the folder, after the command given opened it.
    QList<quint32> marks() const {
        QList<quint32> found;
        for (const QString& name : kSchemaFiles)
            found << markOf(folder + u'/' + name);
        return found;
    }

    QTemporaryDir root;
    QString parent;
    QString home;
    QString folder;
    uid_t runAs = 0;
};

TEST_P(InitSwitchTest, AKillAtAnyPointLeavesTheWholeOldSetOrTheWholeNewOne) {
    const QString count = QStringLiteral("select count(*) from vorna_ven.nota_saida");
    ASSERT_EQ(host({"init", "--db", folder}).code, 0);
    // The folder's own entries, which no replacement may touch.
    writeAll(folder + QStringLiteral("/notas.txt"), "não apagar");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/anexos")));
    writeAll(folder + QStringLiteral("/anexos/carta.txt"), "carta");
    if (runAs != 0)
        giveTo(folder, runAs);
    const vorna::test::HostResult first = host({"sql", "--db", folder, count});
    ASSERT_EQ(first.code, 0) << first.errText().toStdString();

    // How long a whole replacement takes, and what it does to the folder.
    const ino_t before = inodeOf(folder);
    QElapsedTimer clock;
    clock.start();
    const vorna::test::HostResult whole = host({"init", "--force", "--db", folder});
    const qint64 runMs = clock.elapsed();
    ASSERT_EQ(whole.code, 0) << whole.errText().toStdString();
    EXPECT_EQ(inodeOf(folder) != before, GetParam().folderSwapped);

    QList<quint32> current = marks();
    int oldSets = 0;
    int newSets = 0;
    int kills = 0;
    // One point in each of kKills slices of the run and a little past it,
    // at random within its slice. The machine may be busier than when the
    // run was timed, so that every kill falls before the switch: further
    // rounds then spread their kills over a longer stretch, until both
    // sides have been seen.
    for (; kills < kKills || ((oldSets == 0 || newSets == 0) && kills < 4 * kKills); ++kills) {
        const int round = kills / kKills;
        const double slice = runMs * 1.1 * (round + 1) / kKills;
        const auto at = std::chrono::microseconds(
            qint64((kills % kKills + QRandomGenerator::global()->generateDouble()) * slice * 1000));
        SCOPED_TRACE(QStringLiteral("killed after %1 ms of about %2").arg(at.count() / 1000.0).arg(runMs).toStdString());
        QProcess p;
        start(p, {"init", "--force", "--db", folder});
        ASSERT_TRUE(p.waitForStarted());
        std::this_thread::sleep_for(at);
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished();

        const vorna::test::HostResult after = host({"sql", "--db", folder, count});
        ASSERT_EQ(after.code, 0) << after.errText().toStdString();
        EXPECT_EQ(after.out, first.out);
        const QList<quint32> now = marks();
        ASSERT_EQ(QSet<quint32>(now.begin(), now.end()).size(), 1) << "files of two creations";
        ASSERT_NE(now.first(), 0u);
        (now == current ? oldSets : newSets)++;
        current = now;
        EXPECT_EQ(readAll(folder + QStringLiteral("/notas.txt")), QByteArray("não apagar"));
        EXPECT_EQ(readAll(folder + QStringLiteral("/anexos/carta.txt")), QByteArray("carta"));
        // Nothing a switch makes outlives the next command: no hidden
        // folder beside it, no journal or temporary file in it.
        const QStringList beside = entries(parent).filter(QRegularExpression(QStringLiteral("^\\.demo\\.")));
        EXPECT_TRUE(beside.isEmpty()) << beside.join(u' ').toStdString();
        const QStringList hidden = entries(folder).filter(QRegularExpression(QStringLiteral("^\\.")));
        EXPECT_TRUE(hidden.isEmpty()) << hidden.join(u' ').toStdString();
    }
    std::cout << GetParam().what << ": a whole run takes " << runMs << " ms; " << kills << " kills left the old set "
              << oldSets << " times and the new one " << newSets << " times\n";
    // The kills fell both before and after the switch.
    EXPECT_GT(oldSets, 0);
    EXPECT_GT(newSets, 0);

    const vorna::test::HostResult last = host({"init", "--force", "--db", folder});
    EXPECT_EQ(last.code, 0) << last.errText().toStdString();
    EXPECT_EQ(entries(folder), (QStringList{"VORNA.db", "VORNA_FIS.db", "VORNA_MAT.db", "VORNA_PCP.db", "VORNA_RH.db",
                                            "VORNA_VEN.db", "anexos", "notas.txt"}));
}

// The help promises what the test above holds it to.
TEST(InitSwitchHelp, SaysTheReplacementIsOneStep) {
    QTemporaryDir dir;
    const vorna::test::HostResult r = vorna::test::runHost({"init", "--help"}, dir);
    ASSERT_EQ(r.code, 0);
    const QString help = r.outText().simplified();
    for (const char* words : {"swapped in one step", "a journal in the folder lets the next command finish",
                              "killed at any point leaves either the whole database that was there or the whole new one"})
        EXPECT_TRUE(help.contains(QLatin1String(words))) << words << "\n" << help.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Modes, InitSwitchTest,
                         testing::Values(Mode{"folders swapped", false, true},
                                         Mode{"journal in the folder", true, false}),
                         [](const testing::TestParamInfo<Mode>& info) {
                             return info.param.parentLocked ? std::string("Journal") : std::string("Swap");
                         });

} // namespace
