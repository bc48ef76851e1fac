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
    StoreSetting(QStringLiteral("ROLE PASSWORD"), QStringLiteral("S3CRET"));
    StoreSetting(QStringLiteral("SOLMERA LEGAL NAME"), QStringLiteral("Solmera Ltda"));
    ::umask(previous);
    EXPECT_EQ(modeOf(folder()), 0700u);
    EXPECT_EQ(modeOf(file()), 0600u);
    // Nothing else was left in the folder (no temporary file).
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_EQ(Setting(QStringLiteral("ROLE PASSWORD")), QStringLiteral("S3CRET"));
    EXPECT_EQ(Setting(QStringLiteral("SOLMERA LEGAL NAME")), QStringLiteral("Solmera Ltda"));
}

TEST_F(SettingsTest, AnEmptyVariableIsNoSetting) {
    StoreSetting(QStringLiteral("ROLE PASSWORD"), QStringLiteral("FROMFILE"));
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
