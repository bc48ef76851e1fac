// The contracts as zeep, a SOAP client no one here wrote, sees them: it loads
// the WSDL vorna-host writes for each contract, lists every operation with
// its parameters and result as registered, builds every request as
// `soap request` does (bodies equal after canonicalisation) and reads every
// response `soap reply` writes. The comparison itself is zeep_contracts.py;
// this runs it on the built program.

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(ZeepContracts, EveryOperationReadsAndWritesAsZeepDoes)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(VORNA_ZEEP_CONTRACTS), QStringLiteral(VORNA_HOST_PROGRAM), work.path()});
    ASSERT_TRUE(p.waitForFinished(30 * 60 * 1000)) << "the zeep comparison did not finish";
    const QString out = QString::fromUtf8(p.readAll());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    // All five contracts, every operation: requests in two samples each.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("operations=(\\d+) requests=(\\d+) responses=(\\d+) records=(\\d+) "
                                          "mismatches=(\\d+)"))
            .match(out);
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();
    EXPECT_EQ(m.captured(1).toInt(), 195);
    EXPECT_EQ(m.captured(2).toInt(), 390);
    EXPECT_EQ(m.captured(3).toInt(), 195);
    EXPECT_GT(m.captured(4).toInt(), 250);
    EXPECT_EQ(m.captured(5).toInt(), 0) << out.toStdString();
}

struct SoapRun {
    int code = -1;
    QString out;
    QString err;
};

SoapRun soap(const QStringList& args, const QTemporaryDir& dir)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VORNA_CONFIG"), dir.filePath(QStringLiteral("vorna.ini")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VORNA_HOST_PROGRAM), QStringList{QStringLiteral("soap")} + args);
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// The wsdl and call commands refuse what they cannot use with a clear
// message, before anything is written or sent.
TEST(SoapCommands, WsdlAndCallRefuseWhatTheyCannotUse)
{
    QTemporaryDir dir;
    const struct {
        QStringList args;
        int code;
        const char* message;
    } cases[] = {
        {{QStringLiteral("wsdl"), QStringLiteral("ICTX")}, 1, "no contract ICTX is registered (contracts: ATMWebSvrPortType,ICTe"},
        {{QStringLiteral("wsdl"), QStringLiteral("ICTe"), QStringLiteral("--out")}, 2, "--out needs a value"},
        {{QStringLiteral("call"), QStringLiteral("ICTe"), QStringLiteral("QuitarTituloCTe")}, 2, "call needs --endpoint URL"},
        {{QStringLiteral("call"), QStringLiteral("ICTe"), QStringLiteral("QuitarTituloCTe"), QStringLiteral("--endpoint"),
          QStringLiteral("ftp://127.0.0.1/x")},
         7, "is neither http nor https"},
        {{QStringLiteral("call"), QStringLiteral("ICTe"), QStringLiteral("QuitarTituloCTe"), QStringLiteral("--endpoint"),
          QStringLiteral("http://127.0.0.1:9/x"), QStringLiteral("--timeout"), QStringLiteral("-1")},
         2, "--timeout takes seconds"},
        {{QStringLiteral("call"), QStringLiteral("ICTe"), QStringLiteral("QuitarTituloCTe"), QStringLiteral("--endpoint"),
          QStringLiteral("http://127.0.0.1:9/x"), QStringLiteral("--params"), QStringLiteral("{\"codigo\": 1}")},
         1, "codigo: QuitarTituloCTe has no such parameter"},
        {{QStringLiteral("call"), QStringLiteral("ICTe"), QStringLiteral("QuitarTituloCTe"), QStringLiteral("--endpoint"),
          QStringLiteral("http://127.0.0.1:9/x"), QStringLiteral("--params"), QStringLiteral("[1]")},
         1, "--params: expected a JSON object of parameters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const SoapRun r = soap(c.args, dir);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }
}

// The document written with --out is the one on standard output, with the
// address given, and Python's own XML parser reads it.
TEST(SoapCommands, WsdlGoesToTheFileWithTheAddressGiven)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("IMDFe.wsdl"));
    const SoapRun written = soap({QStringLiteral("wsdl"), QStringLiteral("IMDFe"), QStringLiteral("--out"), file,
                              QStringLiteral("--address"), QStringLiteral("https://mdfe.example/IMDFe.svc")},
                             dir);
    ASSERT_EQ(written.code, 0) << written.err.toStdString();
    EXPECT_TRUE(written.out.isEmpty());
    const SoapRun printed = soap({QStringLiteral("wsdl"), QStringLiteral("IMDFe"), QStringLiteral("--address"),
                              QStringLiteral("https://mdfe.example/IMDFe.svc")},
                             dir);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()).trimmed(), printed.out.trimmed());
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sys, xml.etree.ElementTree as ET\n"
                             "root = ET.parse(sys.argv[1]).getroot()\n"
                             "a = root.find('.//{http://schemas.xmlsoap.org/wsdl/soap/}address')\n"
                             "print(root.tag, a.get('location'))\n"),
              file});
    ASSERT_TRUE(py.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(),
              QStringLiteral("{http://schemas.xmlsoap.org/wsdl/}definitions https://mdfe.example/IMDFe.svc"));
}

} // namespace
