// The price report's saved tables, through `vorna-host price-report` run as
// users run it: each user keeps them in a cache folder of their own, an old
// file in the temporary folder every user shares is taken over only when it
// is the user's own, and a restored table the window refuses on opening is a
// warning, not a failure of the report the host was asked for.

#include "tests/support/host_process.h"
#include "tests/support/other_user.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using vorna::test::giveTo;
using vorna::test::kNobody;
using vorna::test::readAll;
using vorna::test::writeAll;

mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The value of a key of the saved file ("" when it is not there).
QString savedValue(const QString& path, const QString& key) {
    for (const QString& line : QString::fromUtf8(readAll(path)).split(QRegularExpression(QStringLiteral("\r?\n"))))
        if (line.section(u'=', 0, 0).compare(key, Qt::CaseInsensitive) == 0)
            return line.section(u'=', 1);
    return QString();
}

class PriceReportFiltersTest : public testing::Test {
protected:
    PriceReportFiltersTest() {
        // A temporary folder every user shares, as /tmp is.
        shared = out.filePath(QStringLiteral("tmp"));
        QDir().mkpath(shared);
        ::chmod(QFile::encodeName(shared).constData(), 01777);
        ::chmod(QFile::encodeName(out.path()).constData(), 0755);
    }

    // The user's cache folder and the file the window keeps there.
    QString cacheOf(const QString& user) const { return out.filePath(user + QStringLiteral("/cache")); }
    QString savedIn(const QString& user) const { return cacheOf(user) + QStringLiteral("/vorna/FILTROS_VEN119.ini"); }
    QString oldFile() const { return shared + QStringLiteral("/FILTROS_VEN119.ini"); }

    vorna::test::HostResult report(const QString& user, const QStringList& args, uid_t uid = 0) {
        QDir().mkpath(out.filePath(user));
        QProcessEnvironment env = vorna::test::hostEnvironment(out);
        env.insert(QStringLiteral("TMPDIR"), shared);
        env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheOf(user));
        env.insert(QStringLiteral("HOME"), out.filePath(user));
        env.insert(QStringLiteral("VORNA_CONFIG"), out.filePath(user + QStringLiteral("/vorna.ini")));
        QProcess p;
        if (uid != 0) {
            giveTo(out.filePath(user), uid);
            giveTo(demo.folder(), uid);
            vorna::test::runAsUser(p, uid);
        }
        vorna::test::startHost(p, QStringList{"price-report"} + args + QStringList{"--db", demo.folder()}, env);
        return vorna::test::finishHost(p);
    }
    QString file(const QString& name) const { return out.filePath(name); }

    vorna::test::DemoDatabase demo;
    QTemporaryDir out;
    QString shared;
};

TEST_F(PriceReportFiltersTest, EachUserKeepsTheTablesInAFolderOfTheirOwn) {
    const vorna::test::HostResult r =
        report(QStringLiteral("ana"), {"--company", "1", "--warehouse", "0", "--tables", "2", "--pdf", file("a.pdf")});
    ASSERT_EQ(r.code, 0) << r.errText().toStdString();
    EXPECT_EQ(savedValue(savedIn(QStringLiteral("ana")), QStringLiteral("TABELA1")), QStringLiteral("2"));
    EXPECT_FALSE(QFileInfo::exists(oldFile())) << "the shared temporary folder holds no tables";
    // The folders the window made are the user's alone.
    EXPECT_EQ(modeOf(cacheOf(QStringLiteral("ana"))), 0700u);
    EXPECT_EQ(modeOf(cacheOf(QStringLiteral("ana")) + QStringLiteral("/vorna")), 0700u);
}

// An old file in the shared temporary folder: what the window restores
// shows in what it saves on closing (the host types no table).
TEST_F(PriceReportFiltersTest, AnOldFileInTheSharedFolderIsTakenOverOnlyWhenItIsTheUsersOwn) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of another user can only be made by the superuser";
    const struct {
        const char* what;
        const char* old;       // "own", "other's", "link" (to a file of the user's own)
        const char* saved;     // in the user's cache folder before the run, when not null
        bool asSecondUser;     // run as nobody, the old file being the superuser's
        const char* restored;  // TABELA1 afterwards
    } cases[] = {
        {"the user's own old file", "own", nullptr, false, "2"},
        {"another user's old file", "other's", nullptr, false, ""},
        {"a link to a file of the user's own", "link", nullptr, false, ""},
        {"the file in the user's folder comes first", "own", "[FILTROS_VEN119]\r\nTABELA1=1\r\n", false, "1"},
        {"a second user after the first", "own", nullptr, true, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString user = QStringLiteral("user%1").arg(++n);
        QFile::remove(oldFile());
        const QString target = file(QStringLiteral("mine%1.ini").arg(n));
        writeAll(target, "[FILTROS_VEN119]\r\nTABELA1=2\r\n");
        if (QLatin1String(c.old) == QLatin1String("link")) {
            ASSERT_TRUE(QFile::link(target, oldFile()));
        } else {
            writeAll(oldFile(), "[FILTROS_VEN119]\r\nTABELA1=2\r\n");
            if (QLatin1String(c.old) == QLatin1String("other's"))
                giveTo(oldFile(), kNobody);
        }
        if (c.saved) {
            QDir().mkpath(QFileInfo(savedIn(user)).absolutePath());
            writeAll(savedIn(user), c.saved);
        }
        const QByteArray oldBefore = readAll(oldFile());
        const vorna::test::HostResult r = report(user, {"--company", "1", "--warehouse", "0", "--pdf",
                                                        file(user + QStringLiteral("/relatorio.pdf"))},
                                                 c.asSecondUser ? kNobody : 0);
        ASSERT_NE(r.code, vorna::test::kCouldNotChangeUser) << "could not become the second user";
        EXPECT_EQ(r.code, 0) << r.errText().toStdString();
        EXPECT_EQ(savedValue(savedIn(user), QStringLiteral("TABELA1")), QLatin1String(c.restored));
        EXPECT_EQ(readAll(oldFile()), oldBefore) << "the old file is left as it was";
    }
}

// The window re-checks the tables it restored against the host's company;
// what it refuses there was not asked for by the host, whose own tables are
// typed in afterwards and make the report.
TEST_F(PriceReportFiltersTest, ARestoredTableTheWindowRefusesIsAWarningAndTheReportIsWritten) {
    const QString user = QStringLiteral("ana");
    const vorna::test::HostResult first =
        report(user, {"--company", "1", "--warehouse", "0", "--tables", "2", "--pdf", file("primeiro.pdf")});
    ASSERT_EQ(first.code, 0) << first.errText().toStdString();
    const struct {
        const char* what;
        QStringList args;
        int code;
        const char* message;  // on the error stream
        bool written;
    } cases[] = {
        {"a restored table the company lacks", {"--company", "3", "--warehouse", "0", "--tables", "1,4"}, 0,
         "vorna-host: warning: Atenção! Tabela 2 não é do Tipo Único!", true},
        // The host stops there, as a user told so would: no report is made
        // without the table asked for.
        {"a typed table the company lacks", {"--company", "1", "--warehouse", "0", "--tables", "3"}, 1,
         "vorna-host: Atenção! Tabela 3 não é do Tipo Único!", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The tables the window restores: 2 each time.
        writeAll(savedIn(user), "[FILTROS_VEN119]\r\nTABELA1=2\r\n");
        const QString pdf = file(QStringLiteral("relatorio%1.pdf").arg(++n));
        const vorna::test::HostResult r = report(user, c.args + QStringList{"--pdf", pdf});
        EXPECT_EQ(r.code, c.code) << r.errText().toStdString();
        EXPECT_TRUE(r.errText().contains(QString::fromUtf8(c.message))) << r.errText().toStdString();
        EXPECT_EQ(r.outText().contains(QStringLiteral("written to ") + pdf), c.written) << r.outText().toStdString();
        EXPECT_EQ(QFileInfo::exists(pdf), c.written);
        if (!c.written)
            continue;
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        ASSERT_TRUE(text.waitForFinished(30000));
        EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains(QStringLiteral("VEN119")));
    }
}

} // namespace
