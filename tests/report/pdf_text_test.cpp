// The report PDF writer's text path on its own: what text it makes valid,
// and the fuzz target's seed corpus replayed (every file must come out
// whole, and poppler must read it without complaint).

#include "pdf_text_case.h"

#include "platform/report/pdf_report_writer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vorna {
namespace {

TEST(PdfText, TextIsMadeValidForTheFile)
{
    const QChar fffd = QChar::ReplacementCharacter;
    const struct {
        QString given;
        QString valid;
    } cases[] = {
        {QStringLiteral("Preço 1.234,56"), QStringLiteral("Preço 1.234,56")},
        {QString::fromUtf16(u"a\u0000b", 3), QStringLiteral("a") + fffd + QStringLiteral("b")},
        {QStringLiteral("a\tb"), QStringLiteral("a b")},
        {QString::fromUtf16(u"\u0001\u001F\u007F\u0080\u009F"), QString(5, fffd)},
        {QString::fromUtf16(u"x\uFFFE\uFFFF\uFDD0\uFDEFy"), QStringLiteral("x") + QString(4, fffd) + QStringLiteral("y")},
        {QString(QChar(0xD800)) + QStringLiteral("a") + QChar(0xDC00), fffd + QStringLiteral("a") + fffd},
        {QStringLiteral("a") + QChar(0xD83D), QStringLiteral("a") + fffd},  // cut in half at the end
        {QString::fromUcs4(U"\U0001F600\U00020000"), QString::fromUcs4(U"\U0001F600\U00020000")},
        {QString::fromUcs4(U"\U0001FFFE\U0010FFFF"), QString(2, fffd)},  // one each
        {QString::fromUtf16(u"\u202Eabc\u200F\u2067"), QString::fromUtf16(u"\u202Eabc\u200F\u2067")},  // bidi controls stay
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PdfValidText(c.given), c.valid) << c.given.toStdString();
        EXPECT_TRUE(test::IsValidPdfText(PdfValidText(c.given))) << c.given.toStdString();
    }
}

QString pdftotext(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.readAllStandardError(), QByteArray()) << file.toStdString();
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    // Direction marks pdftotext puts around right-to-left lines.
    return text.remove(QRegularExpression(QStringLiteral("[\u200E\u200F\u202A-\u202E\u2066-\u2069]")));
}

// Every script reads back as the text printed, whichever font or box draws
// it, in reading order, ligatures and all; and the kerned Latin text too.
TEST(PdfText, ScriptsReadBackAsPrinted)
{
    QTemporaryDir dir;
    const char* const texts[] = {
        "AVATAR office Wa To 1.234,56",
        "Café com açúcar e ﬁ",
        "سلام عليكم",
        "اللغة العربية",
        "שלום עולם",
        "हिन्दी नमस्ते",
        "தமிழ் ខ្មែរ",
        "中文 ภาษาไทย",
    };
    for (const char* t : texts) {
        const QString text = QString::fromUtf8(t);
        SCOPED_TRACE(text.toStdString());
        const QByteArray pdf = test::WriteTextPdf(text, 0);
        ASSERT_FALSE(pdf.isEmpty());
        EXPECT_EQ(test::PdfStructureError(pdf), QString());
        const QString file = dir.filePath(QStringLiteral("t.pdf"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pdf);
        f.close();
        EXPECT_TRUE(pdftotext(file).contains(text)) << pdftotext(file).toStdString();
    }
}

TEST(PdfText, FuzzCorpusWritesWholeFiles)
{
    QTemporaryDir dir;
    const QDir corpus(QStringLiteral(VORNA_PDF_TEXT_CORPUS));
    const QStringList seeds = corpus.entryList(QDir::Files, QDir::Name);
    ASSERT_GE(seeds.size(), 10);
    for (const QString& seed : seeds) {
        SCOPED_TRACE(seed.toStdString());
        QFile in(corpus.filePath(seed));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray input = in.readAll();
        const QString text = test::FuzzText(input);
        EXPECT_TRUE(test::IsValidPdfText(PdfValidText(text)));
        const QByteArray pdf = test::WriteTextPdf(text, input.size() > 1 ? quint8(input.at(1)) : 0);
        ASSERT_FALSE(pdf.isEmpty());
        EXPECT_EQ(test::PdfStructureError(pdf), QString());
        const QString file = dir.filePath(seed + QStringLiteral(".pdf"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(pdf);
        out.close();
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {file});
        ASSERT_TRUE(info.waitForFinished(30000));
        EXPECT_EQ(info.exitCode(), 0);
        EXPECT_EQ(info.readAllStandardError(), QByteArray());
        pdftotext(file);
    }
}

} // namespace
} // namespace vorna
