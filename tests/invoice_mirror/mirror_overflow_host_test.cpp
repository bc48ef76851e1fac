// vorna-host mirror with an invoice too long for a quemora-family form: the
// pages are written exactly as laid out, the command succeeds, and the user
// reads on stderr which invoice's body ran over the totals.

#include "tests/support/host_process.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using vorna::test::HostResult;
using vorna::test::runHost;

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(MirrorOverflowHost, TextOutputIsUnchangedAndTheOverflowIsToldOnStderr)
{
    QTemporaryDir dir;
    vorna::test::DemoDatabase demo;
    struct Case {
        const char* layout;
        QString invoices;
        const char* golden;
        QString warning; // the line on stderr; empty: no warning at all
    };
    const Case cases[] = {
        {"quemora", QStringLiteral("5006"), "quemora_5006.txt",
         QStringLiteral("vorna-host: warning: page 1: Nota 5006: o corpo não cabe no formulário (linhas 21 a 42); "
                        "21 linha(s) foram impressas sobre os totais.\n")},
        {"tenio", QStringLiteral("5006"), "tenio_5006.txt",
         QStringLiteral("vorna-host: warning: page 1: Nota 5006: o corpo não cabe no formulário (linhas 31 a 57); "
                        "16 linha(s) foram impressas sobre os totais.\n")},
        {"quemora", QStringLiteral("1003"), "quemora_1003.txt", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " " + c.invoices.toStdString());
        const QString text = dir.filePath(QStringLiteral("%1_%2.txt").arg(QLatin1String(c.layout), c.invoices));
        const HostResult r = runHost({"mirror", QLatin1String(c.layout), "--invoices", c.invoices, "--text", text,
                                      "--db", demo.folder()},
                                     dir);
        EXPECT_EQ(r.code, 0) << r.errText().toStdString();
        EXPECT_TRUE(r.outText().contains(QLatin1String("1 page(s) written to"))) << r.outText().toStdString();
        if (c.warning.isEmpty())
            EXPECT_FALSE(r.errText().contains(QLatin1String("warning"))) << r.errText().toStdString();
        else
            EXPECT_EQ(r.errText().count(c.warning), 1) << r.errText().toStdString();
        const QByteArray golden = readAll(QStringLiteral(VORNA_MIRROR_GOLDEN_DIR "/") + QLatin1String(c.golden));
        ASSERT_FALSE(golden.isEmpty());
        EXPECT_EQ(readAll(text).toStdString(), golden.toStdString());
    }
}

// The PDF a user hands on: the warning goes to stderr only, never onto the
// page, read back with pdftotext.
TEST(MirrorOverflowHost, PdfCarriesNoWarning)
{
    QTemporaryDir dir;
    vorna::test::DemoDatabase demo;
    const QString pdf = dir.filePath(QStringLiteral("5006.pdf"));
    const HostResult r =
        runHost({"mirror", "quemora", "--invoices", "5006", "--pdf", pdf, "--db", demo.folder()}, dir);
    ASSERT_EQ(r.code, 0) << r.errText().toStdString();
    EXPECT_TRUE(r.errText().contains(QLatin1String("vorna-host: warning: page 1: Nota 5006:")))
        << r.errText().toStdString();
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString pages = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(pages.contains(QLatin1String("Valor aproximado dos tributos"))) << pages.toStdString();
    EXPECT_FALSE(pages.contains(QLatin1String("não cabe"))) << pages.toStdString();
}

} // namespace
