/*
 * Tests for TcxLocalizer, which loads an INI-style translation file and answers control texts by
 * id through ControlText, falling back to the caller's default. Each test writes a file into a
 * temporary directory, then loads or activates it with a language position. It checks the language
 * list, the clamped index, the parsing rules and which localizer answers ControlText while several
 * exist or after one is destroyed.
 */
#include "platform/core/exception.h"
#include "platform/lang/cx_localizer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vorna {
namespace {

// A control id and its default text, used as the lookup key and fallback throughout these tests.
const char kGroupBox[] = "cxSGridGroupByBox";
const char kGroupBoxDefault[] = "Drag a column header here to group by that column";

class TcxLocalizerTest : public ::testing::Test {
protected:
    // Writes the given bytes into the temporary directory and returns the path. The open is
    // checked with EXPECT, so a failed write still returns the path and the later asserts report
    // the failure.
    QString write(const QByteArray& contents, const QString& name = "traducaodevexpress.ini")
    {
        const QString path = QDir(dir.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return path;
    }

    QTemporaryDir dir;
    TcxLocalizer cxLocalizer;
};

TEST_F(TcxLocalizerTest, TheSecondLanguageOfAFileWithTwoBecomesActive)
{
    const QString path = write("[Languages]\n"
                               "pt=Português (Brasil)\n"
                               "es=Español\n"
                               "\n"
                               "[pt]\n"
                               "cxSGridGroupByBox=Arraste um cabeçalho de coluna aqui\n"
                               "[es]\n"
                               "cxSGridGroupByBox=Arrastre un encabezado de columna aquí\n");
    // Position 1 selects the second language listed under [Languages]. The display names come back
    // in file order, and ids are matched regardless of case.
    ASSERT_TRUE(cxLocalizer.ActivateFromFile(path, 1));
    EXPECT_TRUE(cxLocalizer.Active());
    EXPECT_EQ(cxLocalizer.Languages(), (QStringList{"Português (Brasil)", "Español"}));
    EXPECT_EQ(cxLocalizer.LanguageIndex(), 1);
    EXPECT_EQ(ControlText(kGroupBox, kGroupBoxDefault), "Arrastre un encabezado de columna aquí");
    EXPECT_EQ(ControlText("CXSGRIDGROUPBYBOX", kGroupBoxDefault),
              "Arrastre un encabezado de columna aquí");
    // An id missing from the active section answers the caller's default.
    EXPECT_EQ(ControlText("cxSGridNone", "None"), "None");
}

TEST_F(TcxLocalizerTest, NoFileIsNoErrorAndControlsKeepTheirTexts)
{
    // A missing file or a folder path makes ActivateFromFile return false with no languages
    // loaded, whereas LoadFromFile on a missing file throws.
    EXPECT_FALSE(cxLocalizer.ActivateFromFile(QDir(dir.path()).filePath("traducaodevexpress.ini"), 1));
    EXPECT_FALSE(cxLocalizer.ActivateFromFile(dir.path(), 1)) << "a folder is not a file";
    EXPECT_FALSE(cxLocalizer.Active());
    EXPECT_EQ(cxLocalizer.LanguageCount(), 0);
    EXPECT_EQ(ControlText(kGroupBox, kGroupBoxDefault), kGroupBoxDefault);
    EXPECT_THROW(cxLocalizer.LoadFromFile(QDir(dir.path()).filePath("outro.ini")), Exception);
}

TEST_F(TcxLocalizerTest, PositionsPastTheLastLanguageAreClamped)
{
    const QString path = write("[Languages]\nen=English\n[en]\ncxSGridGroupByBox=Group here\n");
    // A position past the last language clamps to the last one; with one language, any position
    // from -3 to 5 ends at index 0.
    ASSERT_TRUE(cxLocalizer.ActivateFromFile(path, 1));
    EXPECT_EQ(cxLocalizer.LanguageIndex(), 0);
    EXPECT_EQ(ControlText(kGroupBox, kGroupBoxDefault), "Group here");

    const std::pair<int, int> cases[] = {{-3, 0}, {0, 0}, {5, 0}};
    for (const auto& [position, index] : cases) {
        cxLocalizer.setLanguageIndex(position);
        EXPECT_EQ(cxLocalizer.LanguageIndex(), index) << position;
    }
}

TEST_F(TcxLocalizerTest, FileFormatDetails)
{
    struct Case {
        const char* name;
        QByteArray file;
        const char* id;
        const char* expected;
    };
    const Case cases[] = {
        {"BOM, CRLF and comments",
         "\xEF\xBB\xBF; traduções\r\n[Languages]\r\n# só um\r\nx=X\r\n[x]\r\nid1 = valor \r\n",
         "id1", "valor"},
        {"quotes keep spaces", "[Languages]\nx=X\n[x]\nid1=\"  com espaços  \"\n", "id1",
         "  com espaços  "},
        {"escapes", "[Languages]\nx=X\n[x]\nid1=linha 1\\nlinha 2\\t\\\\fim\\q\n", "id1",
         "linha 1\nlinha 2\t\\fim\\q"},
        {"first of a repeated id wins", "[Languages]\nx=X\n[x]\nid1=primeiro\nid1=segundo\n",
         "id1", "primeiro"},
        {"a repeated section is one section", "[Languages]\nx=X\n[x]\nid1=um\n[X]\nid2=dois\n",
         "id2", "dois"},
        {"value with an equals sign", "[Languages]\nx=X\n[x]\nid1=a=b\n", "id1", "a=b"},
        {"listed language without a section", "[Languages]\nx=X\n", "id1", "padrão"},
        {"entries before any section are ignored", "id1=solto\n[Languages]\nx=X\n", "id1",
         "padrão"},
    };
    for (const Case& c : cases) {
        const QString path = write(c.file);
        ASSERT_TRUE(cxLocalizer.ActivateFromFile(path, 0)) << c.name;
        EXPECT_EQ(cxLocalizer.text(c.id, QStringLiteral("padrão")), QString::fromUtf8(c.expected))
            << c.name;
    }
}

TEST_F(TcxLocalizerTest, AFileWithoutLanguagesAnswersTheDefaults)
{
    // Activation still succeeds without a [Languages] section, but no language is chosen (index
    // -1), so every lookup answers its default.
    ASSERT_TRUE(cxLocalizer.ActivateFromFile(write("[pt]\ncxSGridGroupByBox=Arraste\n"), 1));
    EXPECT_EQ(cxLocalizer.LanguageIndex(), -1);
    EXPECT_EQ(ControlText(kGroupBox, kGroupBoxDefault), kGroupBoxDefault);
}

TEST_F(TcxLocalizerTest, OnlyTheActiveLocalizerAnswersControls)
{
    const QString path = write("[Languages]\nen=English\n[en]\ncxSGridGroupByBox=Group here\n");
    // Loading alone does not activate, and an inactive localizer answers the default even from
    // text().
    cxLocalizer.LoadFromFile(path);
    EXPECT_FALSE(cxLocalizer.Active());
    EXPECT_EQ(cxLocalizer.text(kGroupBox, kGroupBoxDefault), kGroupBoxDefault);
    {
        TcxLocalizer other;
        other.LoadFromFile(path);
        // Only one localizer is active at a time: activating other turns cxLocalizer off, and once
        // other is destroyed ControlText falls back to defaults.
        cxLocalizer.setActive(true);
        other.setActive(true);
        EXPECT_FALSE(cxLocalizer.Active());
        EXPECT_EQ(ControlText(kGroupBox, kGroupBoxDefault), "Group here");
    }
    EXPECT_EQ(ControlText(kGroupBox, kGroupBoxDefault), kGroupBoxDefault)
        << "a freed localizer must stop answering";

    // Reloading keeps the active state and takes the new file's texts.
    cxLocalizer.setActive(true);
    // Reloading while active keeps the localizer active and takes the new file's texts.
    cxLocalizer.LoadFromFile(write("[Languages]\nen=English\n[en]\ncxSGridGroupByBox=Novo\n"));
    EXPECT_TRUE(cxLocalizer.Active());
    EXPECT_EQ(ControlText(kGroupBox, kGroupBoxDefault), "Novo");
}

} // namespace
} // namespace vorna
