// The invoice mirror as a user gets it from the demo host: vorna-host in a
// process of its own, its text output read back from the file.

#include "tests/support/host_process.h"
#include "tests/support/demo_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Result {
    int code = -1;
    QString out;
    QString err;
};

class MirrorHostTest : public testing::Test {
protected:
    // Runs vorna-host with the test's own configuration file and no display;
    // `env` adds or overrides variables.
    Result host(const QStringList& args, const QMap<QString, QString>& env = {})
    {
        QProcessEnvironment e = vorna::test::hostEnvironment(dir);
        e.remove(QStringLiteral("VORNA_SOLMERA_LEGAL_NAME"));
        for (auto it = env.cbegin(); it != env.cend(); ++it)
            e.insert(it.key(), it.value());
        const vorna::test::HostResult r = vorna::test::runHost(args, e);
        return {r.code, r.outText(), r.errText()};
    }
    QString config() const { return dir.filePath(QStringLiteral("vorna.ini")); }
    QString file(const QString& name) const { return dir.filePath(name); }
    static QString read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The pages of a text dump, each a list of its lines.
    static QList<QStringList> pages(const QString& dump)
    {
        static const QRegularExpression separator(QStringLiteral("^==== página \\d+ ====$"));
        QList<QStringList> out{{}};
        for (const QString& line : dump.split(QLatin1Char('\n'))) {
            if (separator.match(line).hasMatch())
                out.append(QStringList());
            else
                out.last().append(line);
        }
        return out;
    }

    QTemporaryDir dir;
};

// A demo made with `vorna-host init` prints every layout: the solmera
// responsibility line gets the demo's legal name unless one is set already.
TEST_F(MirrorHostTest, InitGivesTheSolmeraLayoutALegalNameUnlessOneIsSet)
{
    const QString demoName = QStringLiteral("ENTREPOSTO PAULISTA DE FRIOS LTDA");
    struct Case {
        const char* what;
        QString inIni;      // a name in the configuration before init
        QString inEnv;      // a name in the environment
        QString printed;
        bool storedByInit;
    };
    const Case cases[] = {
        {"nothing set", {}, {}, demoName, true},
        {"a name in the configuration", QStringLiteral("FRIGORIFICO DO CLIENTE S.A."), {},
         QStringLiteral("FRIGORIFICO DO CLIENTE S.A."), false},
        {"a name in the environment", {}, QStringLiteral("CHARQUEADA DO AMBIENTE LTDA"),
         QStringLiteral("CHARQUEADA DO AMBIENTE LTDA"), false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(config());
        if (!c.inIni.isEmpty()) {
            QFile ini(config());
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write("[General]\nSOLMERA%20LEGAL%20NAME=" + c.inIni.toUtf8() + "\n");
        }
        QMap<QString, QString> env;
        if (!c.inEnv.isEmpty())
            env.insert(QStringLiteral("VORNA_SOLMERA_LEGAL_NAME"), c.inEnv);
        const QString db = file(QStringLiteral("db%1").arg(++n));
        const Result init = host({"init", "--db", db}, env);
        ASSERT_EQ(init.code, 0) << init.err.toStdString();
        EXPECT_EQ(read(config()).contains(demoName), c.storedByInit) << read(config()).toStdString();

        const QString text = file(QStringLiteral("solmera%1.txt").arg(n));
        const Result r = host({"mirror", "solmera", "--invoices", "9001", "--text", text, "--db", db}, env);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QStringList page = pages(read(text)).value(0);
        EXPECT_EQ(page.value(58).mid(9), QStringLiteral("RESPONSAVEL PELO ICMS - ") + c.printed);
    }
}

TEST_F(MirrorHostTest, WithoutALegalNameTheSolmeraLayoutStopsWithItsError)
{
    vorna::test::DemoDatabase demo; // made without init, as a real installation is
    const Result r = host({"mirror", "solmera", "--invoices", "9001", "--text", file("x.txt"), "--db", demo.folder()});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("VORNA_SOLMERA_LEGAL_NAME"))) << r.err.toStdString();
}

TEST_F(MirrorHostTest, FormNumberReachesTheDarnwickPages)
{
    vorna::test::DemoDatabase demo;
    struct Case {
        QStringList option;
        QString printed;
    };
    const Case cases[] = {
        {{"--form-number", "4321"}, QStringLiteral("004321")},
        {{}, QStringLiteral("000000")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed.toStdString());
        const QString text = file(QStringLiteral("darnwick%1.txt").arg(++n));
        const Result r = host(QStringList{"mirror", "darnwick", "--invoices", "5005", "--text", text, "--db",
                                          demo.folder()} + c.option);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QList<QStringList> doc = pages(read(text));
        ASSERT_EQ(doc.size(), 2);
        // The masked footer of page 1 and the top of page 2.
        EXPECT_EQ(doc[0].value(89).mid(150, 6), c.printed);
        EXPECT_EQ(doc[1].value(3).mid(154, 6), c.printed);
    }
    const Result bad = host({"mirror", "darnwick", "--invoices", "5005", "--text", file("bad.txt"), "--db",
                             demo.folder(), "--form-number", "abc"});
    EXPECT_EQ(bad.code, 2);
    EXPECT_TRUE(bad.err.contains(QLatin1String("--form-number"))) << bad.err.toStdString();
}

} // namespace
