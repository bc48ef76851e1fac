#include "host/command.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vorna::host {
// The host's main() owns this list; the test links the soap command alone.
std::vector<Command>& commands()
{
    static std::vector<Command> all;
    return all;
}
} // namespace vorna::host

namespace {

struct Output {
    int code;
    QString out;
    QString err;
};

Output soap(const QStringList& args)
{
    for (const auto& c : vorna::host::commands()) {
        if (c.name == QLatin1String("soap")) {
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            const int code = c.run(args);
            const std::string out = testing::internal::GetCapturedStdout();
            const std::string err = testing::internal::GetCapturedStderr();
            return {code, QString::fromStdString(out), QString::fromStdString(err)};
        }
    }
    ADD_FAILURE() << "soap command not registered";
    return {-1, {}, {}};
}

TEST(SoapCommand, ListShowsInterfacesAndEnumerations)
{
    const Output o = soap({"list"});
    EXPECT_EQ(o.code, 0) << o.err.toStdString();
    const QStringList lines = o.out.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(QStringLiteral("interface ATMWebSvrPortType namespace=urn:ATMWebSvr encoding=ISO-8859-1 "
                                              "soapaction=urn:ATMWebSvr#%operationName% options=none")));
    EXPECT_TRUE(lines.contains(QStringLiteral("interface ICargas namespace=http://tempuri.org/ encoding=utf-8 "
                                              "soapaction=http://tempuri.org/ICargas/%operationName% options=ioDocument")));
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^interface "))).size(), 5);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^enum "))).size(), 105);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^value TipoIntegracao "))).size(), 117);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^value TipoEmbarcacao "))).size(), 56);
    EXPECT_TRUE(lines.contains(QStringLiteral("value TipoContaBanco 2 Poupança")));
    // Stable: a second listing is identical.
    EXPECT_EQ(soap({"list"}).out, o.out);
}

TEST(SoapCommand, WriteAndRoundtrip)
{
    const Output w = soap({"write", "RetornoOfstring"});
    EXPECT_EQ(w.code, 0);
    EXPECT_TRUE(w.out.contains(QStringLiteral("<q1:RetornoOfstring xmlns:q1=\"http://schemas.datacontract.org/2004/07/"
                                              "SGT.WebService\"/>")));

    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("in.xml")));
    f.open(QIODevice::WriteOnly);
    f.write("<RetornoOfRetornoSolicitacaoCancelamentoTRAZTvlX><Objeto>Talvez</Objeto><Status>true</Status>"
            "<Extra/></RetornoOfRetornoSolicitacaoCancelamentoTRAZTvlX>");
    f.close();
    const Output r = soap({"roundtrip", "RetornoOfRetornoSolicitacaoCancelamentoTRAZTvlX", f.fileName(), "--encoding",
                           "ISO-8859-1"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("<q1:Status>true</q1:Status>")));
    EXPECT_FALSE(r.out.contains(QStringLiteral("Objeto")));
    EXPECT_TRUE(r.err.contains(QStringLiteral("warning: \"Talvez\" is not a member of enumeration "
                                              "RetornoSolicitacaoCancelamento")));
}

TEST(SoapCommand, ErrorsAndHelp)
{
    struct Case {
        QStringList args;
        int code;
        const char* text;  // on stdout for help, on stderr otherwise
        bool onStdout;
    } cases[] = {
        {{"--help"}, 0, "Subcommands:", true},
        {{"list", "--help"}, 0, "value ENUM ORDINAL NAME", true},
        {{"write", "--help"}, 0, "NAME@NAMESPACE", true},
        {{"roundtrip", "--help"}, 0, "32 MiB", true},
        {{}, 2, "Subcommands:", false},
        {{"frobnicate"}, 2, "unknown subcommand 'frobnicate'", false},
        {{"list", "records"}, 2, "Usage: vorna-host soap list", false},
        {{"write", "Nada"}, 1, "no record type Nada is registered", false},
        {{"write", "RetornoOfint", "--encoding", "ebcdic"}, 2, "Unsupported message encoding", false},
        {{"roundtrip", "RetornoOfint", "/nonexistent/x.xml"}, 1, "cannot read /nonexistent/x.xml", false},
    };
    for (const Case& c : cases) {
        const Output o = soap(c.args);
        EXPECT_EQ(o.code, c.code) << c.args.join(u' ').toStdString();
        EXPECT_TRUE((c.onStdout ? o.out : o.err).contains(QString::fromUtf8(c.text)))
            << c.args.join(u' ').toStdString() << "\n" << o.out.toStdString() << o.err.toStdString();
    }
}

TEST(SoapCommand, MalformedDocumentIsAClearError)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("bad.xml")));
    f.open(QIODevice::WriteOnly);
    f.write("<RetornoOfint><Objeto>1</RetornoOfint>");
    f.close();
    const Output o = soap({"roundtrip", "RetornoOfint", f.fileName()});
    EXPECT_EQ(o.code, 1);
    EXPECT_TRUE(o.err.startsWith(QStringLiteral("vorna-host soap: Malformed XML at offset"))) << o.err.toStdString();
}

} // namespace
