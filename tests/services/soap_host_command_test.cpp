// vorna-host soap as a user runs it: the built program in a process of its
// own, its output read back by the program itself and by Python's XML parser.

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Result {
    int code = -1;
    QByteArray out;
    QString err;
};

class SoapHostCommand : public testing::Test {
protected:
    Result run(const QString& program, const QStringList& args, const QByteArray& input = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VORNA_CONFIG"), dir.filePath(QStringLiteral("vorna.ini")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TMPDIR"), dir.path());
        env.remove(QStringLiteral("DISPLAY"));
        p.setProcessEnvironment(env);
        p.start(program, args);
        if (!input.isEmpty())
            p.write(input);
        p.closeWriteChannel();
        if (!p.waitForFinished(120000)) {
            ADD_FAILURE() << "did not finish: " << program.toStdString();
            p.kill();
            p.waitForFinished();
        }
        return {p.exitCode(), p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError())};
    }
    Result soap(const QStringList& args) { return run(QStringLiteral(VORNA_HOST_PROGRAM), QStringList{"soap"} + args); }
    QString file(const QString& name, const QByteArray& content)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    }
    // The text of every element named `local` in the document, as Python's
    // own XML parser reads it, one per line.
    QString textsOf(const QByteArray& xml, const char* local)
    {
        const QString script = QStringLiteral(
            "import sys, xml.etree.ElementTree as ET\n"
            "root = ET.fromstring(sys.stdin.buffer.read())\n"
            "for e in root.iter():\n"
            "    if e.tag.split('}')[-1] == sys.argv[1]:\n"
            "        print(e.text)\n");
        const Result r = run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, QString::fromLatin1(local)},
                             xml);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return QString::fromUtf8(r.out).trimmed();
    }

    QTemporaryDir dir;
};

// The booking records hold required date-times, which have no zero value: a
// fresh one is written with them at 0001-01-01T00:00:00, and what is written
// reads back unchanged.
TEST_F(SoapHostCommand, WriteGivesRequiredDateTimesTheirDefault)
{
    const struct {
        const char* type;
        const char* member;
    } cases[] = {
        {"BookingContainerDetails", "EmptyGateInDestination"},
        {"BookingPortageFreight", "DraftDeadline"},
        {"BookingPortageRoutingInformation", "PortOfDischarge"},
        {"BookingStatusAir", "StatusDateTime"},
        {"BookingStatusMaritme", "StatusDateTime"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const Result w = soap({"write", c.type});
        ASSERT_EQ(w.code, 0) << w.err.toStdString();
        EXPECT_EQ(textsOf(w.out, c.member), QStringLiteral("0001-01-01T00:00:00"));
        const Result back = soap({"roundtrip", c.type, file(QStringLiteral("w.xml"), w.out)});
        EXPECT_EQ(back.code, 0) << back.err.toStdString();
        EXPECT_EQ(back.out, w.out);
    }
    const Result help = soap({"write", "--help"});
    EXPECT_TRUE(help.out.contains("0001-01-01T00:00:00")) << help.out.constData();
}

// JSON numbers become decimals in plain notation, however JSON would print
// them; date-times take the end of a day as 24:00:00.
TEST_F(SoapHostCommand, RequestValuesFromJson)
{
    const struct {
        const char* operation;
        QByteArray params;
        const char* element;
        const char* expected;
    } cases[] = {
        {"EnvioNFeColeta", R"({"taraContainer": 0.0000001})", "taraContainer", "0.0000001"},
        {"EnvioNFeColeta", R"({"taraContainer": 1e21})", "taraContainer", "1000000000000000000000"},
        {"EnvioNFeColeta", R"({"taraContainer": -2.5e-3})", "taraContainer", "-0.0025"},
        {"EnvioNFeColeta", R"({"taraContainer": 1500.1})", "taraContainer", "1500.1"},
        {"EnviarImagemCanhoto", R"({"dataEntregaNotaCliente": "2024-05-31T24:00:00"})", "dataEntregaNotaCliente",
         "2024-06-01T00:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params.constData());
        const Result r = soap({"request", "INFe", c.operation, file(QStringLiteral("p.json"), c.params)});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QByteArray envelope = r.out.mid(r.out.indexOf('\n') + 1);  // after the SOAPAction line
        EXPECT_EQ(textsOf(envelope, c.element), QLatin1StringView(c.expected));
    }
    const Result late = soap({"request", "INFe", "EnviarImagemCanhoto",
                              file(QStringLiteral("late.json"), R"({"dataEntregaNotaCliente": "2024-05-31T24:00:01"})")});
    EXPECT_EQ(late.code, 1);
    EXPECT_TRUE(late.err.contains(QStringLiteral("dataEntregaNotaCliente: Invalid xs:dateTime"))) << late.err.toStdString();
}

// A list item is stored as received or the document is refused, naming the
// element and the text; a response element of another namespace is not the
// answer to the call.
TEST_F(SoapHostCommand, ReceivedDocumentsAreStoredAsSentOrRefused)
{
    const QByteArray carga =
        "<c:CargaIntegracao xmlns:c=\"http://schemas.datacontract.org/2004/07/Dominio.ObjetosDeValor.WebService.Carga\" "
        "xmlns:e=\"http://schemas.datacontract.org/2004/07/Dominio.ObjetosDeValor.Embarcador.Enumeradores\">"
        "<c:DiasRestricaoEntrega><e:DiaSemana>Segunda</e:DiaSemana><e:DiaSemana>DAY</e:DiaSemana>"
        "</c:DiasRestricaoEntrega></c:CargaIntegracao>";
    const Result good = soap({"roundtrip", "CargaIntegracao", file(QStringLiteral("good.xml"), QByteArray(carga).replace("DAY", "Sexta"))});
    EXPECT_EQ(good.code, 0) << good.err.toStdString();
    EXPECT_EQ(textsOf(good.out, "DiaSemana"), QStringLiteral("Segunda\nSexta"));
    const Result holiday = soap({"roundtrip", "CargaIntegracao", file(QStringLiteral("bad.xml"), QByteArray(carga).replace("DAY", "Feriado"))});
    EXPECT_EQ(holiday.code, 1);
    EXPECT_TRUE(holiday.out.isEmpty()) << holiday.out.constData();
    EXPECT_TRUE(holiday.err.contains(QStringLiteral("\"Feriado\" is not a member of enumeration DiaSemana in element DiaSemana")))
        << holiday.err.toStdString();

    const QByteArray response =
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
        "<BuscarCargaResponse xmlns=\"http://tempuri.org/\"><BuscarCargaResult "
        "xmlns:a=\"http://schemas.datacontract.org/2004/07/SGT.WebService\"><a:Status>true</a:Status>"
        "</BuscarCargaResult></BuscarCargaResponse></s:Body></s:Envelope>";
    const Result ok = soap({"response", "ICargas", "BuscarCarga", file(QStringLiteral("ok.xml"), response)});
    EXPECT_EQ(ok.code, 0) << ok.err.toStdString();
    EXPECT_EQ(textsOf(ok.out, "Status"), QStringLiteral("true"));
    const Result foreign = soap({"response", "ICargas", "BuscarCarga",
                                 file(QStringLiteral("f.xml"), QByteArray(response).replace("http://tempuri.org/", "http://example.com/"))});
    EXPECT_EQ(foreign.code, 1);
    EXPECT_TRUE(foreign.err.contains(QStringLiteral("http://example.com/"))) << foreign.err.toStdString();
}

// What the other party sent never commands the terminal: its DEL and C1
// control characters (U+009B starts an escape sequence as ESC [ does) are
// printed as \xNN in a string result, and as character references in a
// record's document, which still reads back as the same text.
TEST_F(SoapHostCommand, ResponsePrintsNoControlCharacters)
{
    // A string result of the endorsement contract, in ISO-8859-1: the peer's
    // bytes 0x9B and 0x7F, and a carriage return that would overwrite the
    // line.
    const QByteArray endorsement =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><SOAP-ENV:Envelope "
        "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
        "<ns1:averbaCTeResponse xmlns:ns1=\"urn:ATMWebSvr\"><Resultado>n\xe3o \x9b" "2J \x7f fim&#13;ok</Resultado>"
        "</ns1:averbaCTeResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    const Result text =
        soap({"response", "ATMWebSvrPortType", "averbaCTe", file(QStringLiteral("a.xml"), endorsement)});
    ASSERT_EQ(text.code, 0) << text.err.toStdString();
    EXPECT_EQ(text.out, QByteArray("n\xc3\xa3o \\x9b" "2J \\x7f fim\\x0dok\n"));

    // A record result, in UTF-8.
    const QString message = QStringLiteral("aviso \u009b31m vermelho \u007f \u0085 ação");
    const QByteArray record =
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
        "<BuscarCargaResponse xmlns=\"http://tempuri.org/\"><BuscarCargaResult "
        "xmlns:a=\"http://schemas.datacontract.org/2004/07/SGT.WebService\"><a:Mensagem>" +
        message.toUtf8() +
        "</a:Mensagem><a:Status>false</a:Status></BuscarCargaResult></BuscarCargaResponse></s:Body></s:Envelope>";
    const Result doc = soap({"response", "ICargas", "BuscarCarga", file(QStringLiteral("r.xml"), record)});
    ASSERT_EQ(doc.code, 0) << doc.err.toStdString();
    for (const char* control : {"\x7f", "\xc2\x9b", "\xc2\x85"})
        EXPECT_FALSE(doc.out.contains(control)) << doc.out.constData();
    EXPECT_TRUE(doc.out.contains("&#x9b;")) << doc.out.constData();
    EXPECT_EQ(textsOf(doc.out, "Mensagem"), message);
    EXPECT_EQ(textsOf(doc.out, "Status"), QStringLiteral("false"));
}

} // namespace
