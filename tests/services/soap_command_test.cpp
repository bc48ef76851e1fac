/*
 * Tests the soap subcommand in-process by finding the registered command by name, running it with
 * gtest capturing stdout and stderr, and checking the exit code and the captured text. The tests
 * cover listing interfaces and enumerations, writing empty records, round-tripping files with a
 * chosen encoding, building request envelopes from JSON parameter files, and reading responses
 * into result wrappers. Inputs are written to temporary files that are deleted when their scope
 * ends. In these cases help and success exit with 0 on stdout, bad usage with 2, and failures on
 * data or files with 1, always on stderr.
 */
#include "host/command.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vorna::host {
// The host's main() owns this list; the test links the soap command alone.
std::vector<Command>& commands()
{
    // A function-local static is constructed on its first use, so any code that adds to the list
    // before main runs still finds a built vector, and the vector lasts for the rest of the
    // process.
    static std::vector<Command> all;
    return all;
}
} // namespace vorna::host

namespace {

// out is stdout decoded as UTF-8, so ISO-8859-1 bytes that are not valid UTF-8 are lost in it; the
// Latin-1 checks compare raw instead.
struct Output {
    int code;
    QString out;
    QString err;
    QByteArray raw;  // standard output as bytes
};

// Runs the first registered command named soap with the given arguments and returns what it
// printed; the command list is searched on every call.
Output soap(const QStringList& args)
{
    for (const auto& c : vorna::host::commands()) {
        if (c.name == QLatin1String("soap")) {
            // Both captures start before the run so nothing reaches the terminal, and each
            // GetCaptured call ends its capture, so every call of soap starts with empty buffers.
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            const int code = c.run(args);
            const std::string out = testing::internal::GetCapturedStdout();
            const std::string err = testing::internal::GetCapturedStderr();
            // The same stdout bytes are kept twice, once decoded as UTF-8 text and once unchanged.
            return {code, QString::fromStdString(out), QString::fromStdString(err), QByteArray::fromStdString(out)};
        }
    }
    // ADD_FAILURE does not stop the test, so the caller goes on with code -1, which matches none
    // of the expected codes, and its checks fail too.
    ADD_FAILURE() << "soap command not registered";
    return {-1, {}, {}, {}};
}

// A file in a temporary folder that lives as long as the test.
class TempFile {
public:
    // The member dir_ is constructed before this body runs, so the folder exists here; open and
    // write results are not checked, and empty content still leaves an empty file.
    explicit TempFile(const QByteArray& content)
    {
        QFile f(dir_.filePath(QStringLiteral("f")));
        f.open(QIODevice::WriteOnly);
        f.write(content);
    }
    // The path is rebuilt from the same fixed name that the constructor wrote.
    QString path() const { return dir_.filePath(QStringLiteral("f")); }

private:
    // QTemporaryDir removes its folder and the file in it when the TempFile is destroyed.
    QTemporaryDir dir_;
};

TEST(SoapCommand, ListShowsInterfacesAndEnumerations)
{
    const Output o = soap({"list"});
    EXPECT_EQ(o.code, 0) << o.err.toStdString();
    // SkipEmptyParts drops the empty piece after the final newline, so only real lines are
    // counted.
    const QStringList lines = o.out.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(QStringLiteral("interface ATMWebSvrPortType namespace=urn:ATMWebSvr encoding=ISO-8859-1 "
                                              "soapaction=urn:ATMWebSvr#%operationName% options=none")));
    EXPECT_TRUE(lines.contains(QStringLiteral("interface ICargas namespace=http://tempuri.org/ encoding=utf-8 "
                                              "soapaction=http://tempuri.org/ICargas/%operationName% options=ioDocument")));
    // The exact counts pin the whole listing: five interfaces, which matches the five contract
    // lines of the summary.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^interface "))).size(), 5);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^enum "))).size(), 105);
    // A value line is printed for each member of an enumeration, so 117 lines with this prefix
    // means TipoIntegracao has 117 members.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^value TipoIntegracao "))).size(), 117);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^value TipoEmbarcacao "))).size(), 56);
    // The line holds a non-ASCII character, so it only matches if the listing is printed in UTF-8.
    EXPECT_TRUE(lines.contains(QStringLiteral("value TipoContaBanco 2 Poupança")));
    // Stable: a second listing is identical.
    EXPECT_EQ(soap({"list"}).out, o.out);
}

TEST(SoapCommand, WriteAndRoundtrip)
{
    // Writing a record by name alone gives an empty element, with the q1 prefix bound to the
    // record's namespace.
    const Output w = soap({"write", "RetornoOfstring"});
    EXPECT_EQ(w.code, 0);
    EXPECT_TRUE(w.out.contains(QStringLiteral("<q1:RetornoOfstring xmlns:q1=\"http://schemas.datacontract.org/2004/07/"
                                              "SGT.WebService\"/>")));

    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("in.xml")));
    f.open(QIODevice::WriteOnly);
    // Objeto holds a text that is not a member of the enumeration, and Extra is an element the
    // record does not declare.
    f.write("<RetornoOfRetornoSolicitacaoCancelamentoTRAZTvlX xmlns=\"http://schemas.datacontract.org/2004/07/"
            "SGT.WebService\"><Objeto>Talvez</Objeto><Status>true</Status>"
            "<Extra/></RetornoOfRetornoSolicitacaoCancelamentoTRAZTvlX>");
    f.close();
    const Output r = soap({"roundtrip", "RetornoOfRetornoSolicitacaoCancelamentoTRAZTvlX", f.fileName(), "--encoding",
                           "ISO-8859-1"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // The declaration names the encoding passed with --encoding, not the default.
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("<q1:Status>true</q1:Status>")));
    // The bad enumeration value only causes a warning on stderr: the member is left out of the
    // output and the run still exits with 0.
    EXPECT_FALSE(r.out.contains(QStringLiteral("Objeto")));
    EXPECT_TRUE(r.err.contains(QStringLiteral("warning: \"Talvez\" is not a member of enumeration "
                                              "RetornoSolicitacaoCancelamento")));
}

TEST(SoapCommand, ErrorsAndHelp)
{
    // text is looked for in stdout for help cases and in stderr otherwise, as onStdout says.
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
        {{"request", "--help"}, 0, "PARAMS-FILE is a JSON object", true},
        {{"response", "--help"}, 0, "result wrapper", true},
        {{}, 2, "Subcommands:", false},
        {{"frobnicate"}, 2, "unknown subcommand 'frobnicate'", false},
        {{"list", "records"}, 2, "Usage: vorna-host soap list", false},
        {{"response", "ICTe", "BuscarCTePorChave"}, 2, "Usage: vorna-host soap response", false},
        {{"write", "Nada"}, 1, "no record type Nada is registered", false},
        {{"write", "RetornoOfint", "--encoding", "ebcdic"}, 2, "Unsupported message encoding", false},
        {{"roundtrip", "RetornoOfint", "/nonexistent/x.xml"}, 1, "cannot read /nonexistent/x.xml", false},
    };
    // Each failure message carries the joined arguments so the failing case can be told apart.
    for (const Case& c : cases) {
        const Output o = soap(c.args);
        EXPECT_EQ(o.code, c.code) << c.args.join(u' ').toStdString();
        EXPECT_TRUE((c.onStdout ? o.out : o.err).contains(QString::fromUtf8(c.text)))
            << c.args.join(u' ').toStdString() << "\n" << o.out.toStdString() << o.err.toStdString();
    }
}

// Objeto is never closed, so its end tag does not match the open element.
TEST(SoapCommand, MalformedDocumentIsAClearError)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("bad.xml")));
    f.open(QIODevice::WriteOnly);
    f.write("<RetornoOfint><Objeto>1</RetornoOfint>");
    f.close();
    const Output o = soap({"roundtrip", "RetornoOfint", f.fileName()});
    EXPECT_EQ(o.code, 1);
    // The error text starts with the program and subcommand name and gives the offset into the
    // document.
    EXPECT_TRUE(o.err.startsWith(QStringLiteral("vorna-host soap: Malformed XML at offset"))) << o.err.toStdString();
}

// Each summary line counts one contract's operations, records and enumerations, or one namespace's
// records and enumerations.
TEST(SoapCommand, SummaryCountsOperationsAndRecords)
{
    const Output o = soap({"list", "summary"});
    EXPECT_EQ(o.code, 0) << o.err.toStdString();
    const QStringList lines = o.out.split(u'\n', Qt::SkipEmptyParts);
    for (const char* line : {"contract ATMWebSvrPortType operations=7 records=0 enumerations=0",
                             "contract ICTe operations=42 records=119 enumerations=105",
                             "contract IMDFe operations=11 records=47 enumerations=105",
                             "contract INFe operations=34 records=87 enumerations=105",
                             "contract ICargas operations=101 records=234 enumerations=105",
                             "namespace http://schemas.datacontract.org/2004/07/Dominio.ObjetosDeValor.WebService.Carga "
                             "records=40 enumerations=0",
                             "namespace http://schemas.datacontract.org/2004/07/SGT.WebService records=68 enumerations=0"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line;
    // Forty namespace lines are expected in all, though only two are checked word for word.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^namespace "))).size(), 40);
    // The full listing starts with the summary.
    EXPECT_TRUE(soap({"list"}).out.startsWith(QStringLiteral("contract ATMWebSvrPortType ")));
}

// The fixed start of every request to the tempuri.org contracts: a UTF-8 declaration, the envelope
// with the s, i and d prefixes, and the opening Body tag.
const char kEnvelopeStart[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope "
                              "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                              "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\" "
                              "xmlns:d=\"http://www.w3.org/2001/XMLSchema\"><s:Body>";

// The cases show how parameters are written: omitted nillable ones become i:nil elements in the
// operation's own order, an empty string gives an empty element, and a null array item gives a nil
// item.
TEST(SoapCommand, RequestOfAPlatformOperation)
{
    struct Case {
        const char* contract;
        const char* operation;
        QByteArray params;
        const char* body;  // the operation element
    } cases[] = {
        {"ICTe", "VerificarSituacaoCTe", R"({"chavesCTe": ["3519", "3520"]})",
         "<q1:VerificarSituacaoCTe xmlns:q1=\"http://tempuri.org/\"><q1:chavesCTe "
         "xmlns:q2=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\"><q2:string>3519</q2:string>"
         "<q2:string>3520</q2:string></q1:chavesCTe></q1:VerificarSituacaoCTe>"},
        {"ICTe", "AnularCTe", R"({"protocoloCTe": 77, "valorCTeSustituicao": "1500.10", "cnpjTomador": ""})",
         "<q1:AnularCTe xmlns:q1=\"http://tempuri.org/\"><q1:protocoloCTe>77</q1:protocoloCTe>"
         "<q1:dataEventoDesacordo i:nil=\"true\"/><q1:valorCTeSustituicao>1500.10</q1:valorCTeSustituicao>"
         "<q1:cnpjTomador/><q1:observacaoCTeAnulacao i:nil=\"true\"/><q1:observacaoCTeSustituicao i:nil=\"true\"/>"
         "</q1:AnularCTe>"},
        {"ICTe", "IntegrarDadosCTesAnteriores", R"({"Ctes": [{"CFOP": 5353}, null]})",
         "<q1:IntegrarDadosCTesAnteriores xmlns:q1=\"http://tempuri.org/\"><q1:protocolo i:nil=\"true\"/>"
         "<q1:Ctes xmlns:q2=\"http://schemas.datacontract.org/2004/07/Dominio.ObjetosDeValor.Embarcador.CTe\">"
         "<q2:CTe><q2:CFOP>5353</q2:CFOP></q2:CTe><q2:CTe i:nil=\"true\"/></q1:Ctes></q1:IntegrarDadosCTesAnteriores>"},
        {"ICTe", "IntegrarCTesAnteriores", R"({"TokensXMLCtes": [{"Token": "abc"}]})",
         "<q1:IntegrarCTesAnteriores xmlns:q1=\"http://tempuri.org/\"><q1:protocolo i:nil=\"true\"/>"
         "<q1:TokensXMLCtes xmlns:q2=\"http://schemas.datacontract.org/2004/07/Dominio.ObjetosDeValor.Embarcador.CTe\">"
         "<q2:TokenCte><q2:Token>abc</q2:Token></q2:TokenCte></q1:TokensXMLCtes></q1:IntegrarCTesAnteriores>"},
        {"IMDFe", "AtualizarSituacaoMDFeAquaviario",
         R"({"statusMDFe": "Encerrado", "dataEvento": "2024-05-02T10:15:00-03:00"})",
         "<q1:AtualizarSituacaoMDFeAquaviario xmlns:q1=\"http://tempuri.org/\"><q1:chaveMDFe i:nil=\"true\"/>"
         "<q1:statusMDFe>Encerrado</q1:statusMDFe><q1:protocolo i:nil=\"true\"/>"
         "<q1:dataEvento>2024-05-02T10:15:00-03:00</q1:dataEvento><q1:mensagemRetornoSefaz i:nil=\"true\"/>"
         "<q1:motivo i:nil=\"true\"/></q1:AtualizarSituacaoMDFeAquaviario>"},
        {"IMDFe", "EnviarArquivoXMLMDFe", R"({"arquivo": {"text": "<MDFe/>"}})",
         "<q1:EnviarArquivoXMLMDFe xmlns:q1=\"http://tempuri.org/\"><q1:arquivo>PE1ERmUvPg==</q1:arquivo>"
         "</q1:EnviarArquivoXMLMDFe>"},
        {"ICargas", "BuscarCargasPorTransportadorV2", "{}",
         "<q1:BuscarCargasPorTransportadorV2 xmlns:q1=\"http://tempuri.org/\">"
         "<q1:naoRetornarCargasComplementares i:nil=\"true\"/></q1:BuscarCargasPorTransportadorV2>"},
        {"ICargas", "BuscarCargasPorTransportadorV2", R"({"naoRetornarCargasComplementares": false})",
         "<q1:BuscarCargasPorTransportadorV2 xmlns:q1=\"http://tempuri.org/\">"
         "<q1:naoRetornarCargasComplementares>false</q1:naoRetornarCargasComplementares>"
         "</q1:BuscarCargasPorTransportadorV2>"},
        {"ICargas", "BuscarCargaPedidoDestinado", "{}",
         "<q1:BuscarCargaPedidoDestinado xmlns:q1=\"http://tempuri.org/\"/>"},
    };
    for (const Case& c : cases) {
        // A fresh parameter file is written for each case and deleted at the end of the loop step.
        const TempFile params(c.params);
        const Output o = soap({"request", c.contract, c.operation, params.path()});
        EXPECT_EQ(o.code, 0) << c.operation << ": " << o.err.toStdString();
        const QString action =
            QStringLiteral("SOAPAction: \"http://tempuri.org/%1/%2\"\n").arg(QLatin1StringView(c.contract),
                                                                                 QLatin1StringView(c.operation));
        // Exact equality means stdout holds only the action line, the envelope and one final
        // newline.
        EXPECT_EQ(o.out, action + QString::fromUtf8(kEnvelopeStart) + QString::fromUtf8(c.body) +
                             QStringLiteral("</s:Body></s:Envelope>\n"))
            << c.operation;
    }
}

TEST(SoapCommand, RequestOfTheEndorsementServiceInLatin1)
{
    // The raw string literal holds UTF-8 bytes, so the command has to convert the parameters to
    // ISO-8859-1 for this contract.
    const TempFile params(R"({"usuario": "joão", "senha": "s", "codatm": "1", "xmlCTe": "<CTe>Açúcar</CTe>"})");
    const Output o = soap({"request", "ATMWebSvrPortType", "averbaCTe", params.path()});
    EXPECT_EQ(o.code, 0) << o.err.toStdString();
    // Checked on raw bytes because the envelope is ISO-8859-1, whose single-byte letters are not
    // valid UTF-8.
    EXPECT_TRUE(o.raw.startsWith("SOAPAction: \"urn:ATMWebSvr#averbaCTe\"\n<?xml version=\"1.0\" "
                                 "encoding=\"ISO-8859-1\"?>"));
    // Parameters of this contract carry an i:type attribute, and \xe3 is the single Latin-1 byte
    // of the accented letter.
    EXPECT_TRUE(o.raw.contains("<usuario i:type=\"d:string\">jo\xe3o</usuario>"));
    // The literal is split after \xfa because a hex escape would otherwise take the following c as
    // one more hex digit; the angle brackets of the text are escaped.
    EXPECT_TRUE(o.raw.contains("<xmlCTe i:type=\"d:string\">&lt;CTe&gt;A\xe7\xfa" "car&lt;/CTe&gt;</xmlCTe>"));

    // Characters that ISO-8859-1 cannot hold make the command fail with code 1 instead of writing
    // a lossy envelope.
    const TempFile outside(R"({"xmlCTe": "<CTe>日本</CTe>"})");
    const Output refused = soap({"request", "ATMWebSvrPortType", "averbaCTe", outside.path()});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("cannot be represented in ISO-8859-1"))) << refused.err.toStdString();
}

TEST(SoapCommand, RequestErrors)
{
    // Each case gives the expected exit code and a piece of the stderr text.
    struct Case {
        QStringList args;
        QByteArray params;  // written to a file appended to args when not empty
        int code;
        const char* error;
    } cases[] = {
        {{"request", "IFrete", "X"}, {}, 1, "no contract IFrete is registered (contracts: ATMWebSvrPortType,ICTe,"},
        {{"request", "ICTe", "BuscarCTe"}, {}, 1, "contract ICTe has no operation BuscarCTe"},
        {{"request", "ICTe"}, {}, 2, "Usage: vorna-host soap request"},
        {{"request", "ICTe", "AnularCTe"}, R"({"valorCTeSubstituicao": "1"})", 1,
         "valorCTeSubstituicao: AnularCTe has no such parameter (parameters: protocoloCTe, dataEventoDesacordo, "
         "valorCTeSustituicao,"},
        {{"request", "ICTe", "AnularCTe"}, R"({"protocoloCTe": 1.5})", 1, "protocoloCTe: 1.5 is not an int"},
        {{"request", "ICTe", "AnularCTe"}, R"({"protocoloCTe": null})", 1, "protocoloCTe: the parameter is not nillable"},
        {{"request", "ICTe", "AnularCTe"}, R"({"valorCTeSustituicao": "1,50"})", 1,
         "valorCTeSustituicao: \"1,50\" is not a decimal"},
        {{"request", "ICTe", "BuscarCTes"}, R"({"tipoDocumentoRetorno": "Planilha"})", 1,
         "tipoDocumentoRetorno: \"Planilha\" is not a member of enumeration TipoDocumentoRetorno"},
        {{"request", "ICTe", "BuscarCTes"}, R"({"protocolo": {"Protocolo": 1}})", 1,
         "protocolo.Protocolo: Protocolos has no such member"},
        {{"request", "ICTe", "VerificarSituacaoCTe"}, R"({"chavesCTe": ["1", null]})", 1,
         "chavesCTe[1]: items of ArrayOfstring cannot be nil"},
        {{"request", "IMDFe", "AtualizarSituacaoMDFeAquaviario"}, "{}", 1,
         "dataEvento: a date-time parameter needs a value"},
        {{"request", "IMDFe", "AtualizarSituacaoMDFeAquaviario"}, R"({"dataEvento": "02/05/2024"})", 1, "dataEvento: "},
        {{"request", "ICTe", "BuscarCTes"}, "[1, 2]", 1, "expected a JSON object of parameters"},
        {{"request", "ICTe", "BuscarCTes"}, "{\"inicio\": ", 1, "at offset"},
    };
    for (const Case& c : cases) {
        // The file is created even for empty params but only appended when there are contents, so
        // cases without a file test argument counts and lookups.
        const TempFile params(c.params);
        QStringList args = c.args;
        if (!c.params.isEmpty())
            args << params.path();
        const Output o = soap(args);
        EXPECT_EQ(o.code, c.code) << c.error;
        EXPECT_TRUE(o.err.contains(QString::fromUtf8(c.error))) << c.error << "\n" << o.err.toStdString();
        // Nothing is printed on stdout when a request fails, so no partial envelope appears.
        EXPECT_TRUE(o.out.isEmpty()) << o.out.toStdString();
    }
}

// The two CT-e queries read their answers into different result wrappers
// holding different CT-e records.
TEST(SoapCommand, ResponseIntoItsResultWrapper)
{
    // The answer uses prefixes a and b; the output rewrites them as q1 and q2, adds a UTF-8
    // declaration and ends with a newline.
    const QByteArray byKey =
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
        "<BuscarCTePorChaveResponse xmlns=\"http://tempuri.org/\"><BuscarCTePorChaveResult "
        "xmlns:a=\"http://schemas.datacontract.org/2004/07/SGT.WebService\">"
        "<a:Objeto xmlns:b=\"http://schemas.datacontract.org/2004/07/Dominio.ObjetosDeValor.Embarcador.CTe\">"
        "<b:CFOP>5353</b:CFOP><b:Chave>3519</b:Chave></a:Objeto><a:Status>true</a:Status>"
        "</BuscarCTePorChaveResult></BuscarCTePorChaveResponse></s:Body></s:Envelope>";
    const TempFile keyFile(byKey);
    const Output key = soap({"response", "ICTe", "BuscarCTePorChave", keyFile.path()});
    EXPECT_EQ(key.code, 0) << key.err.toStdString();
    EXPECT_EQ(key.out, QStringLiteral(
                           "<?xml version=\"1.0\" encoding=\"utf-8\"?><q1:RetornoOfCTe_S2VakUsz "
                           "xmlns:q1=\"http://schemas.datacontract.org/2004/07/SGT.WebService\"><q1:Objeto "
                           "xmlns:q2=\"http://schemas.datacontract.org/2004/07/Dominio.ObjetosDeValor.Embarcador.CTe\">"
                           "<q2:CFOP>5353</q2:CFOP><q2:Chave>3519</q2:Chave></q1:Objeto><q1:Status>true</q1:Status>"
                           "</q1:RetornoOfCTe_S2VakUsz>\n"));

    // QByteArray::replace changes the copy in place and returns it, so the three replacements
    // apply in turn: the operation's element names, the record's namespace and the record's
    // members.
    QByteArray byProtocol = byKey;
    byProtocol.replace("BuscarCTePorChave", "BuscarCTePorProtocolo")
        .replace("Embarcador.CTe", "WebService.CTe")
        .replace("<b:CFOP>5353</b:CFOP><b:Chave>3519</b:Chave>", "<b:Chave>3519</b:Chave><b:Numero>12</b:Numero>");
    const TempFile protocolFile(byProtocol);
    const Output protocol = soap({"response", "ICTe", "BuscarCTePorProtocolo", protocolFile.path()});
    EXPECT_EQ(protocol.code, 0) << protocol.err.toStdString();
    EXPECT_TRUE(protocol.out.contains(QStringLiteral(
        "<q1:RetornoOfCTepIzbOyUQ xmlns:q1=\"http://schemas.datacontract.org/2004/07/SGT.WebService\"><q1:Objeto "
        "xmlns:q2=\"http://schemas.datacontract.org/2004/07/Dominio.ObjetosDeValor.WebService.CTe\">"
        "<q2:Chave>3519</q2:Chave><q2:Numero>12</q2:Numero></q1:Objeto>")))
        << protocol.out.toStdString();

    // Each answer belongs to its own operation.
    const Output wrong = soap({"response", "ICTe", "BuscarCTePorProtocolo", keyFile.path()});
    // Reading one operation's answer as another's fails with code 1 and names both the expected
    // and the received element.
    EXPECT_EQ(wrong.code, 1);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("Expected BuscarCTePorProtocoloResponse, received "
                                                  "BuscarCTePorChaveResponse")));
}

TEST(SoapCommand, ResponseEdgeCases)
{
    // A fault with its own envelope prefix is reported on stderr as its code and string, with exit
    // code 1.
    const TempFile fault("<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body><e:Fault>"
                         "<faultcode>e:Server</faultcode><faultstring>Carga inexistente</faultstring>"
                         "</e:Fault></e:Body></e:Envelope>");
    const Output f = soap({"response", "ICargas", "BuscarCarga", fault.path()});
    EXPECT_EQ(f.code, 1);
    EXPECT_TRUE(f.err.contains(QStringLiteral("SOAP fault e:Server: Carga inexistente"))) << f.err.toStdString();

    // A nil result is not a failure: the exit code is 0, stdout stays empty and stderr explains
    // why.
    const TempFile nil("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                       "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"><s:Body><FecharCargaResponse "
                       "xmlns=\"http://tempuri.org/\"><FecharCargaResult i:nil=\"true\"/></FecharCargaResponse>"
                       "</s:Body></s:Envelope>");
    const Output n = soap({"response", "ICargas", "FecharCarga", nil.path()});
    EXPECT_EQ(n.code, 0);
    EXPECT_TRUE(n.out.isEmpty());
    EXPECT_TRUE(n.err.contains(QStringLiteral("FecharCargaResult is absent or nil"))) << n.err.toStdString();

    // An ISO-8859-1 answer holding a string result is printed as plain UTF-8 text with a newline,
    // which is why out compares equal to the accented text.
    const TempFile atm("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><SOAP-ENV:Envelope "
                       "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
                       "<ns1:listaErrosResponse xmlns:ns1=\"urn:ATMWebSvr\"><return>Sem erros n\xe3o lidos</return>"
                       "</ns1:listaErrosResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>");
    const Output a = soap({"response", "ATMWebSvrPortType", "listaErros", atm.path()});
    EXPECT_EQ(a.code, 0) << a.err.toStdString();
    EXPECT_EQ(a.out, QStringLiteral("Sem erros não lidos\n"));
}

} // namespace
