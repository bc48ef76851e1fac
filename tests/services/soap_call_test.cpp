// vorna-host soap call against services no one here wrote: spyne serving
// operations of the four document/literal platform services (it validates
// every request against its own schema), and Python's http.server for the
// rpc/encoded endorsement service and for every way an answer can go wrong.
// Each call runs with --trace, and no output ever holds a credential.

#include "tests/support/run_tool.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// kUser and kPassword are given to the test servers through SOAP_TEST_USER and SOAP_TEST_PASSWORD,
// and to the tool through VORNA_SOAP_USER and VORNA_SOAP_PASSWORD, so the credentials the servers
// expect and the ones the tool sends are the same; expectNoSecret searches every call's output for
// them.
constexpr const char* kUser = "agente";
constexpr const char* kPassword = "s3gr3d0!";
// kSenha travels only inside the --params JSON as the senha field, so finding it in any output
// means a parameter value leaked, not the basic credentials.
constexpr const char* kSenha = "segredo-param";

// One run of the tool: its exit code, its standard output (the JSON answer) and its standard error
// (trace and messages).
struct CallResult {
    int code = -1;
    QByteArray out;
    QString err;
};

class SoapCall : public testing::Test {
protected:
    // Runs once for the whole suite, and the order matters: the certificate must exist before the
    // servers start with --tls pointing at it, and ports must be filled before any test builds a
    // url.
    static void SetUpTestSuite()
    {
        dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(dir->isValid());
        // A self-signed certificate for localhost only.
        vorna::test::RunTool(QStringLiteral("openssl"),
                             {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                              QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                              path("key.pem"), QStringLiteral("-out"), path("cert.pem"), QStringLiteral("-days"),
                              QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
                              QStringLiteral("-addext"), QStringLiteral("subjectAltName=DNS:localhost")});
        // This single server process serves every test in the suite and lives until
        // TearDownTestSuite.
        servers = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SOAP_TEST_USER"), QLatin1String(kUser));
        env.insert(QStringLiteral("SOAP_TEST_PASSWORD"), QLatin1String(kPassword));
        servers->setProcessEnvironment(env);
        // The servers' standard error goes straight to the test's own stderr, so only their
        // standard output is read here for the ports and the ready line.
        servers->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        servers->start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral(VORNA_SOAP_SERVERS), QStringLiteral("--workdir"), dir->path(),
                        QStringLiteral("--tls"), path("cert.pem"), path("key.pem")});
        // The servers print their ports, then "ready".
        QByteArray lines;
        // Output can arrive in pieces, so reading loops until the whole ready line is buffered;
        // each wait lasts at most 60 s, and a failed assertion ends the suite setup.
        while (!lines.contains("ready\n")) {
            ASSERT_TRUE(servers->waitForReadyRead(60000)) << "the SOAP test servers did not start";
            lines += servers->readAllStandardOutput();
        }
        // A line of exactly two space-separated words is taken as a name and a port, so "plain
        // 41234" sets ports["plain"] to 41234; "ready" and the empty piece after the last newline
        // have one word each and are skipped.
        for (const QByteArray& line : lines.split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() == 2)
                ports[QString::fromLatin1(words[0])] = words[1].toInt();
        }
        // The tests use the names "spyne", "plain" and "tls", so exactly three entries are
        // required.
        ASSERT_EQ(ports.size(), 3);
    }

    // The process is killed and reaped before the temporary directory, which holds the
    // certificate, the key and requests.log, is removed.
    static void TearDownTestSuite()
    {
        servers->kill();
        servers->waitForFinished();
        servers.reset();
        dir.reset();
    }

    // Valid only after SetUpTestSuite has created dir.
    static QString path(const char* name) { return dir->filePath(QLatin1String(name)); }

    static QString url(const char* server, const char* where)
    {
        const char* scheme = QLatin1String(server) == QLatin1String("tls") ? "https" : "http";
        return QStringLiteral("%1://127.0.0.1:%2%3").arg(QLatin1String(scheme)).arg(ports[QLatin1String(server)]).arg(
            QLatin1String(where));
    }

    // vorna-host soap call with --trace; `credentials` puts the basic
    // credentials in the settings' environment variables.
    CallResult call(const QStringList& args, bool credentials, const QStringList& extraEnv = {})
    {
        // Each run starts from the test's environment but clears the credential and proxy
        // variables, so the outcome depends only on args, credentials and extraEnv.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VORNA_CONFIG"), path("vorna.ini"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("VORNA_SOAP_USER"));
        env.remove(QStringLiteral("VORNA_SOAP_PASSWORD"));
        for (const char* proxy : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            env.remove(QLatin1String(proxy));
        // Each entry is split at its first '=' into a name and a value. These entries are applied
        // after the removals, so they can bring back a proxy variable, and before the credentials,
        // so credentials set to true overrides them for those two names.
        for (const QString& setting : extraEnv)
            env.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
        if (credentials) {
            env.insert(QStringLiteral("VORNA_SOAP_USER"), QLatin1String(kUser));
            env.insert(QStringLiteral("VORNA_SOAP_PASSWORD"), QLatin1String(kPassword));
        }
        QProcess p;
        p.setProcessEnvironment(env);
        // --trace always comes last, so every run writes the exchange to stderr, which
        // expectNoSecret then scans as well.
        p.start(QStringLiteral(VORNA_HOST_PROGRAM),
                QStringList{QStringLiteral("soap"), QStringLiteral("call")} + args + QStringList{QStringLiteral("--trace")});
        // After 120 s a hung run is recorded as a failure and killed; whatever output it left
        // still goes through the checks below.
        if (!p.waitForFinished(120000)) {
            ADD_FAILURE() << "vorna-host did not finish";
            p.kill();
            p.waitForFinished();
        }
        // Every result, failed runs included, is checked for secrets before it is returned.
        CallResult r{p.exitCode(), p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError())};
        expectNoSecret(r);
        return r;
    }

    // Four forms are searched for in both streams: the raw password, its percent-encoded form as
    // it would appear in an address, the base64 of user:password as carried by a Basic header, and
    // the senha parameter.
    static void expectNoSecret(const CallResult& r)
    {
        const QByteArray basic = (QByteArray(kUser) + ':' + kPassword).toBase64();
        for (const QByteArray& secret :
             {QByteArray(kPassword), QUrl::toPercentEncoding(kPassword), basic, QByteArray(kSenha)}) {
            EXPECT_FALSE(r.out.contains(secret)) << "a secret in the output: " << r.out.toStdString();
            EXPECT_FALSE(r.err.toUtf8().contains(secret)) << "a secret on standard error: " << r.err.toStdString();
        }
    }

    // Expects standard output to be a single JSON object and returns its "result" member; a parse
    // error is recorded, and the empty value that comes back makes later comparisons fail instead
    // of crashing.
    static QJsonValue result(const CallResult& r)
    {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
        return doc.object().value(QStringLiteral("result"));
    }

    // %1 becomes kSenha. The xmlCTe value holds non-ASCII characters, which gives the ISO-8859-1
    // check in EndorsementServiceWithCredentials something to find.
    static QString atmParams()
    {
        return QStringLiteral(R"({"usuario": "u1", "senha": "%1", "codatm": "77", "xmlCTe": "<CTe>ação</CTe>"})")
            .arg(QLatin1String(kSenha));
    }

    // The endorsement service's averbaCTe at `endpoint`.
    CallResult averbaCTe(const QString& endpoint, const QStringList& extra, bool credentials,
                         const QStringList& extraEnv = {})
    {
        // extra goes after --params and before the --trace that call adds, which is where the
        // cases put --ca or --timeout.
        return call(QStringList{QStringLiteral("ATMWebSvrPortType"), QStringLiteral("averbaCTe"),
                                QStringLiteral("--endpoint"), endpoint, QStringLiteral("--params"), atmParams()} +
                        extra,
                    credentials, extraEnv);
    }

    // What the plain server received, as it logged it.
    static QByteArray received()
    {
        // A missing log yields an empty array, so checks on it fail rather than error. Nothing
        // here clears the log between tests.
        QFile log(path("requests.log"));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

    // Shared by every test in the suite and set only in SetUpTestSuite.
    static std::unique_ptr<QTemporaryDir> dir;
    static std::unique_ptr<QProcess> servers;
    static std::map<QString, int> ports;
};

std::unique_ptr<QTemporaryDir> SoapCall::dir;
std::unique_ptr<QProcess> SoapCall::servers;
std::map<QString, int> SoapCall::ports;

// One operation of each document/literal service, answered by spyne: the
// parameters (records, nil, decimals, lists) reach it as sent, and its
// answer (result wrappers, lists of strings and ints) is read back.
TEST_F(SoapCall, DocumentServicesAnswerThroughSpyne)
{
    // contract is both the tool's contract name and the path on the spyne server.
    const struct {
        const char* contract;
        const char* operation;
        const char* params;
        const char* expected;
    } cases[] = {
        {"ICTe", "QuitarTituloCTe",
         R"({"codigoTitulo": 17, "dataPagamento": "2024-05-01", "observacao": "à vista", "valorAcrescimo": "10.50", "valorDesconto": "0.25"})",
         R"({"CodigoMensagem": 17, "Mensagem": "titulo 17 pago em 2024-05-01 (à vista): saldo 10.25", "Objeto": true, "Status": true})"},
        // A nillable parameter left out travels as nil.
        {"IMDFe", "SolicitarEncerramentoMDFePorChaveCTe", "{}",
         R"({"Mensagem": "chave ausente", "Objeto": false, "Status": false})"},
        {"IMDFe", "SolicitarEncerramentoMDFePorChaveCTe", R"({"chaveCTe": "3524 0101"})",
         R"({"Mensagem": "encerramento de 3524 0101", "Objeto": true, "Status": true})"},
        {"INFe", "ExcluirNotaFiscalPorChave",
         R"({"protocolo": {"protocoloIntegracaoCarga": 1201, "Remetente": {"CPFCNPJ": "1", "RazaoSocial": "Transportes & Cia"}}, "chaveNFe": "3524"})",
         R"({"Mensagem": "nota 3524 da carga 1201 de Transportes & Cia", "Objeto": true, "Status": true})"},
        {"ICargas", "BuscarListaReciboValePedagio", R"({"protocoloCarga": 5})",
         R"({"Objeto": ["recibo 5-1", "recibo 5-2 ção"], "Status": true})"},
        {"ICargas", "BuscarCargasAguardandoConfirmacaoCancelamento", R"({"inicio": 3, "limite": 2})",
         R"({"Objeto": {"Itens": [3, 4], "NumeroTotalDeRegistro": 1000}, "Status": true})"},
        {"ICargas", "ConfirmarIntegracaoCarga", "{}", R"({"Objeto": false, "Status": false})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.contract) + "." + c.operation + " " + c.params);
        const QString endpoint = url("spyne", "/") + QLatin1String(c.contract);
        const CallResult r = call({QLatin1String(c.contract), QLatin1String(c.operation), QStringLiteral("--endpoint"),
                                   endpoint, QStringLiteral("--params"), QString::fromUtf8(c.params)},
                                  false);
        // ASSERT_EQ stops the whole test at the first case that exits with a nonzero code.
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        // The answer is compared as a JSON object, so the order of keys in the tool's output does
        // not matter.
        EXPECT_EQ(result(r), QJsonDocument::fromJson(c.expected).object()) << r.out.toStdString();
    }
}

// The rpc/encoded endorsement service over HTTP, HTTPS and gzip: the text
// arrives in ISO-8859-1 with its SOAPAction and the basic credentials (from
// the settings or the address), and the answer's string is read back.
TEST_F(SoapCall, EndorsementServiceWithCredentials)
{
    // Every case must decode to this same string, so HTTP, HTTPS, gzip and the way credentials are
    // supplied must not change the answer.
    const QString expected = QStringLiteral("averbaCTe por u1: <CTe>ação</CTe>");
    // The password is percent-encoded so it is legal in the address, and the host is localhost so
    // it matches the certificate; this case passes credentials as false, so only the address
    // supplies them.
    const QString userInUrl = QStringLiteral("https://%1:%2@localhost:%3/atm")
                                  .arg(QLatin1String(kUser), QString::fromLatin1(QUrl::toPercentEncoding(kPassword)))
                                  .arg(ports["tls"]);
    const struct {
        const char* name;
        QString endpoint;
        QStringList extra;
        bool credentials;
    } cases[] = {
        {"plain HTTP", url("plain", "/atm"), {}, true},
        {"gzip answer", url("plain", "/gzip"), {}, true},
        {"HTTPS with the CA file", QStringLiteral("https://localhost:%1/atm").arg(ports["tls"]),
         {QStringLiteral("--ca"), path("cert.pem")}, true},
        {"credentials in the address", userInUrl, {QStringLiteral("--ca"), path("cert.pem")}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CallResult r = averbaCTe(c.endpoint, c.extra, c.credentials);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(result(r).toString(), expected);
        // The trace shows the exchange with the secrets hidden.
        EXPECT_TRUE(r.err.contains(QLatin1String("trace: > SOAPAction: \"urn:ATMWebSvr#averbaCTe\""))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String("Authorization: Basic (hidden)"))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String("<senha i:type=\"d:string\">(hidden)</senha>"))) << r.err.toStdString();
    }
    // These checks run once, after all four cases, against what the plain server logged.
    const QByteArray log = received();
    EXPECT_TRUE(log.contains("SOAPAction: \"urn:ATMWebSvr#averbaCTe\"")) << log.toStdString();
    EXPECT_TRUE(log.contains("Content-Type: text/xml; charset=ISO-8859-1")) << log.toStdString();
    // Sent in ISO-8859-1: "ação" as its single bytes.
    EXPECT_TRUE(log.contains("&lt;CTe&gt;a\xe7\xe3o&lt;/CTe&gt;")) << log.toStdString();
}

// Every way an answer can go wrong ends with its own exit code and a message
// that says what happened, and nothing secret.
TEST_F(SoapCall, FailuresAreTypedAndClear)
{
    // code is the exit code the tool must return and message a fragment its stderr must contain.
    // In this table a fault gives 3, an HTTP status or redirect 4, a timeout 5, TLS 6, a short or
    // oversized body 7, and an answer that is not an envelope 8.
    const struct {
        const char* name;
        QString endpoint;
        QStringList extra;
        bool credentials;
        int code;
        const char* message;
    } cases[] = {
        {"SOAP fault", url("plain", "/fault"), {}, true, 3,
         "SOAP fault SOAP-ENV:Server: Protocolo de averbação inválido"},
        {"500 without an envelope", url("plain", "/error500"), {}, true, 4,
         "answered HTTP 500: <html><body><h1>Internal Server Error</h1>"},
        {"credentials missing", url("plain", "/atm"), {}, false, 4, "answered HTTP 401: credentials required"},
        {"redirect", url("plain", "/redirect"), {}, true, 4, "answered with a redirect (HTTP 302)"},
        {"slow answer", url("plain", "/slow"), {QStringLiteral("--timeout"), QStringLiteral("1")}, true, 5,
         "did not answer in time"},
        {"self-signed certificate", QStringLiteral("https://localhost:%1/atm").arg(ports["tls"]), {}, true, 6,
         "TLS with https://localhost"},
        {"host name not in the certificate", url("tls", "/atm"), {QStringLiteral("--ca"), path("cert.pem")}, true,
         6, "TLS with https://127.0.0.1"},
        {"truncated body", url("plain", "/truncated"), {}, true, 7, "ended early"},
        {"50 MB body", url("plain", "/big"), {}, true, 7, "is larger than 33554432 bytes"},
        {"50 MB once decoded", url("plain", "/bomb"), {}, true, 7, "is larger than 33554432 bytes"},
        {"not a SOAP answer", url("plain", "/notsoap"), {}, true, 8,
         "answered with no valid response: Response is not a SOAP 1.1 envelope"},
    };
    // EXPECT is used here instead of ASSERT, so every case runs even after one fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CallResult r = averbaCTe(c.endpoint, c.extra, c.credentials);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        // A failed call must leave standard output empty, so anything reading it never sees a
        // partial result.
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        // The server's control characters never reach the terminal.
        EXPECT_FALSE(r.err.contains(QChar(0x1b))) << r.err.toStdString();
    }
    // The fault's detail is shown, and a redirect was not followed: the
    // redirected call never reached /atm without its credentials.
    const QByteArray log = received();
    // The redirect was sent exactly once, neither retried nor followed.
    EXPECT_EQ(log.count("POST /redirect"), 1);
    // listaErros is called with no --params and no credentials against /fault, to check that the
    // fault's detail element is printed.
    const CallResult fault = call({QStringLiteral("ATMWebSvrPortType"), QStringLiteral("listaErros"),
                                   QStringLiteral("--endpoint"), url("plain", "/fault")},
                                  false);
    EXPECT_TRUE(fault.err.contains(QString::fromUtf8("fault detail: <Erro codigo=\"17\">Protocolo de averbação inválido</Erro>")))
        << fault.err.toStdString();
}

// A proxy named by the environment carries the call: the service's host name
// is one that never resolves, so only the proxy can have answered.
TEST_F(SoapCall, ProxyFromTheEnvironment)
{
    // The http_proxy value comes through extraEnv, which call applies after clearing the proxy
    // variables, so this test's proxy is the only one in effect.
    const CallResult r = averbaCTe(QStringLiteral("http://averbacao.invalid/atm"), {}, true,
                                   {QStringLiteral("http_proxy=http://127.0.0.1:%1").arg(ports["plain"])});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(result(r).toString(), QStringLiteral("averbaCTe por u1: <CTe>ação</CTe>"));
    // A request line with an absolute address shows that the request went through the proxy.
    EXPECT_TRUE(received().contains("POST http://averbacao.invalid/atm")) << received().toStdString();
}

// An address with credentials in it shows them nowhere, not even when the
// call fails.
TEST_F(SoapCall, CredentialsInTheAddressAreNeverShown)
{
    // The user and password go into the address as they stand, and the /error500 path makes the
    // call fail with exit code 4, so the error message prints the address.
    const QString endpoint = QStringLiteral("http://%1:%2@127.0.0.1:%3/error500")
                                 .arg(QLatin1String(kUser), QLatin1String(kPassword))
                                 .arg(ports["plain"]);
    const CallResult r = call({QStringLiteral("ATMWebSvrPortType"), QStringLiteral("listaErros"),
                               QStringLiteral("--endpoint"), endpoint},
                              false);
    EXPECT_EQ(r.code, 4) << r.err.toStdString();
    // The userinfo part must be shown as *** in place of the user and password.
    EXPECT_TRUE(r.err.contains(QLatin1String("http://***@127.0.0.1"))) << r.err.toStdString();
}

} // namespace
