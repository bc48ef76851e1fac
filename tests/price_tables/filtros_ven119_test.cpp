/*
 * Checks how the seven table choices are read from and written to an INI-style file, comparing
 * bytes exactly, \r\n line ends included. ReadFiltrosVen119 returns seven values, taking the first
 * line of each name in any letter case whatever its section, and throws when the file is missing.
 * WriteFiltrosVen119 creates the section and the seven keys in a new file. In an existing file, it
 * rewrites keys only inside the matching section, adds the missing keys there, and leaves every
 * other line alone. A file that cannot be written is reported by an exception.
 */
#include "platform/core/exception.h"
#include "reports/price_tables/filtros_ven119.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorna;

namespace {

// Always writes FILTROS_VEN119.ini in the given folder, replacing any earlier content.
QString write(const QTemporaryDir& dir, const QByteArray& text) {
    const QString path = dir.filePath(QStringLiteral("FILTROS_VEN119.ini"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

QByteArray read(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

TEST(FiltrosVen119, ReadingTakesTheFirstLineOfEachNameAnywhere) {
    const struct {
        const char* file;
        QStringList values;
    } cases[] = {
        // One line, small letters, no section: still the first table.
        {"tabela1=5", {"5", "", "", "", "", "", ""}},
        // Section headers are not looked at: the first line wins.
        {"[OUTRA]\r\nTABELA2=9\r\n[FILTROS_VEN119]\r\nTABELA2=3\r\n", {"", "9", "", "", "", "", ""}},
        // Everything after the first "=", blanks included.
        {"TABELA3= 12 \nTABELA4=a=b\nTABELA7=\n", {"", "", " 12 ", "a=b", "", "", ""}},
        // A name with blanks around it is another name.
        {" TABELA1 =4\n", {"", "", "", "", "", "", ""}},
    };
    // A new folder for each case, so no file is left over from the previous one.
    for (const auto& c : cases) {
        QTemporaryDir dir;
        EXPECT_EQ(ReadFiltrosVen119(write(dir, c.file)), c.values) << c.file;
    }
    QTemporaryDir empty;
    // The folder is empty, so this file does not exist.
    EXPECT_THROW(ReadFiltrosVen119(empty.filePath(QStringLiteral("FILTROS_VEN119.ini"))), Exception);
}

TEST(FiltrosVen119, WritingSetsTheSevenKeysAndLeavesEverythingElse) {
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("novo.ini"));
    // A new file gets the header and all seven keys in order, blanks in values kept, each line
    // ending in \r\n.
    WriteFiltrosVen119(fresh, {"1", " 2 ", "", "", "", "", "7"});
    EXPECT_EQ(read(fresh), QByteArray("[FILTROS_VEN119]\r\nTABELA1=1\r\nTABELA2= 2 \r\nTABELA3=\r\nTABELA4=\r\n"
                                      "TABELA5=\r\nTABELA6=\r\nTABELA7=7\r\n"));
    EXPECT_EQ(ReadFiltrosVen119(fresh), (QStringList{"1", " 2 ", "", "", "", "", "7"}));

    const QString mixed = write(dir, "; notas do usuário\r\n[OUTRA]\r\nTABELA1=99\r\n\r\n[filtros_ven119]\r\n"
                                     "tabela3=old\r\nEXTRA=x\r\n\r\n[FIM]\r\nY=1\r\n");
    // The section is matched in any letter case, unlike reading. tabela3 is rewritten in place as
    // TABELA3. The missing keys go after EXTRA, before the blank line that precedes [FIM].
    // TABELA1=99 under [OUTRA] is untouched.
    WriteFiltrosVen119(mixed, {"", "", "", "", "", "", ""});
    EXPECT_EQ(read(mixed), QByteArray("; notas do usuário\r\n[OUTRA]\r\nTABELA1=99\r\n\r\n[filtros_ven119]\r\n"
                                      "TABELA3=\r\nEXTRA=x\r\nTABELA1=\r\nTABELA2=\r\nTABELA4=\r\nTABELA5=\r\n"
                                      "TABELA6=\r\nTABELA7=\r\n\r\n[FIM]\r\nY=1\r\n"));
    // Nothing half-written stays beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST(FiltrosVen119, AFileThatCannotBeWrittenIsReportedAndLeftAsItWas) {
    QTemporaryDir dir;
    // The folder "nao" does not exist, so the file cannot be created.
    EXPECT_THROW(WriteFiltrosVen119(dir.filePath(QStringLiteral("nao/existe.ini")), QStringList(7, QString())),
                 Exception);
}
