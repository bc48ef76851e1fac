#include "platform/core/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vorna;

namespace {

// A configuration file of the test's own, and the environment put back.
class SettingsTest : public testing::Test {
protected:
    SettingsTest() {
        qputenv("VORNA_CONFIG", file().toUtf8());
        qunsetenv("VORNA_ROLE_PASSWORD");
    }
    ~SettingsTest() override {
        qunsetenv("VORNA_CONFIG");
        qunsetenv("VORNA_ROLE_PASSWORD");
    }
    QString folder() const { return dir.filePath(QStringLiteral("vorna")); }
    QString file() const { return folder() + QStringLiteral("/vorna.ini"); }

    QTemporaryDir dir;
};

mode_t modeOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

} // namespace

TEST_F(SettingsTest, TheFileAndItsFolderAreTheOwnersAloneFromTheStart) {
    const mode_t previous = ::umask(022);  // the usual mask, that makes files world-readable
    EXPECT_TRUE(StoreSetting(QStringLiteral("ROLE PASSWORD"), QStringLiteral("S3CRET")));
    EXPECT_TRUE(StoreSetting(QStringLiteral("SOLMERA LEGAL NAME"), QStringLiteral("Solmera Ltda")));
    ::umask(previous);
    EXPECT_EQ(modeOf(folder()), 0700u);
    EXPECT_EQ(modeOf(file()), 0600u);
    // Nothing else was left in the folder (no temporary file).
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_EQ(Setting(QStringLiteral("ROLE PASSWORD")), QStringLiteral("S3CRET"));
    EXPECT_EQ(Setting(QStringLiteral("SOLMERA LEGAL NAME")), QStringLiteral("Solmera Ltda"));
}

TEST_F(SettingsTest, AnEmptyVariableIsNoSetting) {
    ASSERT_TRUE(StoreSetting(QStringLiteral("ROLE PASSWORD"), QStringLiteral("FROMFILE")));
    const struct {
        const char* variable;  // null: not set
        const char* expected;
    } cases[] = {{nullptr, "FROMFILE"}, {"", "FROMFILE"}, {"FROMENV", "FROMENV"}};
    for (const auto& c : cases) {
        if (c.variable)
            qputenv("VORNA_ROLE_PASSWORD", c.variable);
        else
            qunsetenv("VORNA_ROLE_PASSWORD");
        EXPECT_EQ(Setting(QStringLiteral("ROLE PASSWORD")), QString::fromLatin1(c.expected))
            << (c.variable ? c.variable : "(unset)");
    }
}

// A value that never reached the file is reported with why, never as stored,
// and what the file held before is still there. (Made so that even the
// superuser cannot write: permissions would not stop a test run as root.)
TEST_F(SettingsTest, AValueThatCannotBeWrittenIsAFailureWithItsReason) {
    const struct {
        const char* what;
        const char* blocker;  // made a folder or a file, so that the write cannot succeed
        bool blockerIsFolder;
        const char* reason;
    } cases[] = {
        {"the folder is a file", "vorna", false, "cannot be created"},
        {"the file is a folder", "vorna/vorna.ini", true, "cannot be written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder()).removeRecursively();
        QFile::remove(folder());
        const QString blocker = dir.filePath(QLatin1String(c.blocker));
        if (c.blockerIsFolder) {
            ASSERT_TRUE(QDir().mkpath(blocker));
        } else {
            QFile f(blocker);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        QString reason;
        EXPECT_FALSE(StoreSetting(QStringLiteral("ROLE PASSWORD"), QStringLiteral("S3CRET"), &reason));
        EXPECT_TRUE(reason.contains(QLatin1String(c.reason))) << reason.toStdString();
        EXPECT_TRUE(reason.contains(QStringLiteral("ROLE PASSWORD"))) << reason.toStdString();
        EXPECT_TRUE(Setting(QStringLiteral("ROLE PASSWORD")).isEmpty());
    }
}
