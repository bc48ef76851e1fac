// Texts of every kind through `vorna-host export --pdf`, read back by
// poppler's pdftotext and pdfinfo: scripts no installed font covers, right-
// to-left scripts, text no file may hold as it is, and binary fields.

#include "tests/support/demo_fixture.h"
#include "tests/support/host_process.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class PdfExportText : public testing::Test {
protected:
    // Exports `sql` and returns what pdftotext reads in the file, with the
    // direction marks it puts around right-to-left lines taken out and
    // runs of blanks made one.
    QString exported(const QString& sql)
    {
        const QString file = out.filePath(QStringLiteral("texto.pdf"));
        QFile::remove(file);
        const vorna::test::HostResult r =
            vorna::test::runHost({QStringLiteral("export"), QStringLiteral("--pdf"), file, QStringLiteral("--db"),
                                  demo.folder(), sql},
                                 out);
        EXPECT_EQ(r.code, 0) << r.errText().toStdString();
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {file});
        EXPECT_TRUE(info.waitForFinished(30000));
        EXPECT_EQ(info.exitCode(), 0) << info.readAllStandardError().toStdString();
        EXPECT_EQ(info.readAllStandardError(), QByteArray()) << "pdfinfo found faults in the file";
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
        EXPECT_TRUE(text.waitForFinished(30000));
        EXPECT_EQ(text.readAllStandardError(), QByteArray()) << "pdftotext found faults in the file";
        QString read = QString::fromUtf8(text.readAllStandardOutput());
        read.remove(QRegularExpression(QStringLiteral("[\u200E\u200F\u202A-\u202E\u2066-\u2069]")));
        return read.replace(QRegularExpression(QStringLiteral("[ \t]+")), QStringLiteral(" "));
    }

    vorna::test::DemoDatabase demo;
    QTemporaryDir out;
};

} // namespace

// No installed font has these scripts: the file holds the font's missing-
// glyph boxes and still reads as the text that was printed.
TEST_F(PdfExportText, ScriptsNoFontCoversPrintAsBoxesAndReadAsThemselves)
{
    const char* const words[] = {
        "हिन्दी",        // Devanagari
        "தமிழ்",        // Tamil
        "বাংলা",         // Bengali
        "ગુજરાતી",      // Gujarati
        "ਪੰਜਾਬੀ",        // Gurmukhi
        "తెలుగు",       // Telugu
        "ಕನ್ನಡ",         // Kannada
        "മലയാളം",      // Malayalam
        "සිංහල",         // Sinhala
        "ខ្មែរ",           // Khmer
    };
    for (const char* word : words) {
        const QString text = QString::fromUtf8(word);
        SCOPED_TRACE(text.toStdString());
        const QString read = exported(QStringLiteral("select 'x %1 y' texto from dual").arg(text));
        EXPECT_TRUE(read.contains(QStringLiteral("x %1 y").arg(text))) << read.toStdString();
    }
}

// Right-to-left text comes back whole and in reading order: its letters
// take their joined forms and lam with alef is one glyph.
TEST_F(PdfExportText, RightToLeftTextReadsBackInReadingOrder)
{
    const char* const lines[] = {
        "سلام عليكم",
        "اللغة العربية",
        "שלום עולם",
        "עברית",
    };
    for (const char* line : lines) {
        const QString text = QString::fromUtf8(line);
        SCOPED_TRACE(text.toStdString());
        const QString read = exported(QStringLiteral("select '%1' texto from dual").arg(text));
        EXPECT_TRUE(read.contains(text)) << read.toStdString();
    }
}

// What a database hands over is made text the file can hold: nothing after
// a NUL or a control character is lost, and a lone surrogate, invalid UTF-8
// or a non-character reads as U+FFFD.
TEST_F(PdfExportText, TextNoFileMayHoldReadsAsReplacementCharacters)
{
    const struct {
        const char* select;
        const char* reads;  // a pattern
    } cases[] = {
        {"'antes' || char(0) || 'depois'", "antes\uFFFDdepois"},
        {"'sino' || char(7) || char(27) || char(127) || 'fim'", "sino\uFFFD{3}fim"},
        {"'meio' || char(65534) || char(64976) || 'fim'", "meio\uFFFD{2}fim"},
        {"'par' || cast(x'EDA080' as text) || 'solto'", "par\uFFFD+solto"},  // a lone surrogate as CESU-8 has it
        {"cast(x'616263FF78797A' as text)", "abc\uFFFDxyz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.select);
        const QString read = exported(QStringLiteral("select %1 texto from dual").arg(QString::fromUtf8(c.select)));
        EXPECT_TRUE(read.contains(QRegularExpression(QString::fromUtf8(c.reads)))) << read.toStdString();
        EXPECT_TRUE(read.contains(QStringLiteral("TEXTO"))) << read.toStdString();
    }
}

// A binary column prints "(BLOB)", as in a workbook; an empty one nothing.
TEST_F(PdfExportText, BinaryFieldsPrintAsBlob)
{
    const QString logos = exported(QStringLiteral(
        "select codigo_empresa, logotipo from vorna_fis.empresa where logotipo is not null order by 1"));
    EXPECT_TRUE(logos.contains(QStringLiteral("LOGOTIPO"))) << logos.toStdString();
    EXPECT_EQ(logos.count(QStringLiteral("(BLOB)")), 3) << logos.toStdString();  // the demo's three logos
    const QString none = exported(QStringLiteral(
        "select codigo_empresa, logotipo from vorna_fis.empresa where logotipo is null order by 1"));
    EXPECT_EQ(none.count(QStringLiteral("(BLOB)")), 0) << none.toStdString();
    const QString literal = exported(QStringLiteral("select x'89504E470D0A1A0A00' bytes from dual"));
    EXPECT_TRUE(literal.contains(QStringLiteral("(BLOB)"))) << literal.toStdString();
    EXPECT_FALSE(literal.contains(QStringLiteral("PNG"))) << literal.toStdString();
}
