// One HTTP POST through libcurl's easy interface. libcurl does what a SOAP
// client needs and a hand-written one gets wrong: TLS with the system's CA
// store and host-name checks, proxies from the environment, gzip, and exact
// timeouts, without an event loop.

#include "platform/soap/http_transport.h"

#include <QUrl>
#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace vorna::soap {

ETransportError::~ETransportError() = default;

namespace {

// curl_global_init is not thread-safe and must run before any easy handle exists; call_once makes
// the first HttpPost on any thread run it exactly once.
void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Both callbacks share this through the WRITEDATA and HEADERDATA pointers; it lives on HttpPost's
// stack for the duration of curl_easy_perform.
struct Receiver {
    HttpAnswer answer;
    qint64 limit = 0;
    bool tooLarge = false;
    const std::function<void(const QString&)>* trace = nullptr;
};

// Appends body bytes until the next chunk would pass the limit. Returning fewer bytes than given
// makes libcurl abort with a write error, and tooLarge lets HttpPost report that as TooLarge
// rather than as a connection failure.
size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* r = static_cast<Receiver*>(user);
    const size_t n = size * count;
    if (r->answer.body.size() + qint64(n) > r->limit) {
        r->tooLarge = true;
        return 0;  // ends the transfer
    }
    r->answer.body.append(data, qsizetype(n));
    return n;
}

size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* r = static_cast<Receiver*>(user);
    const size_t n = size * count;
    // libcurl passes one header line per call, including its CRLF, which trimmed() drops; the
    // empty line ending the headers is neither parsed nor traced.
    const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
    if (line.startsWith("HTTP/")) {
        // A new answer begins (after an interim 1xx one): forget the earlier headers.
        r->answer.contentType.clear();
        r->answer.location.clear();
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QString value = QString::fromLatin1(line.mid(colon + 1).trimmed());
        if (name == "content-type")
            r->answer.contentType = value;
        else if (name == "location")
            r->answer.location = value;
    }
    // Received cookies are kept out of the trace; the header name is matched lower-cased.
    if (!line.isEmpty() && r->trace && *r->trace && !line.toLower().startsWith("set-cookie"))
        (*r->trace)(QStringLiteral("< ") + QString::fromLatin1(line));
    return n;
}

// Maps libcurl's result codes to the kinds callers see; any code not listed, such as a failed name
// lookup or a refused connection, counts as Connection.
ETransportError::Kind kindOf(CURLcode code)
{
    using K = ETransportError::Kind;
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return K::Timeout;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED: return K::Tls;
    case CURLE_FILESIZE_EXCEEDED: return K::TooLarge;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2_STREAM: return K::Truncated;
    case CURLE_BAD_CONTENT_ENCODING: return K::Malformed;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return K::Usage;
    default: return K::Connection;
    }
}

// Builds the message from the redacted URL. Only the timeout message names the configured limits,
// and only the size message names the byte bound, since that case has no libcurl detail.
QString describe(ETransportError::Kind kind, const QString& url, const QString& detail, const HttpPostOptions& o)
{
    using K = ETransportError::Kind;
    switch (kind) {
    case K::Timeout:
        return QStringLiteral("%1 did not answer in time (connect %2 ms, total %3 ms): %4")
            .arg(url)
            .arg(o.connectTimeoutMs)
            .arg(o.totalTimeoutMs)
            .arg(detail);
    case K::Tls: return QStringLiteral("TLS with %1 failed: %2").arg(url, detail);
    case K::TooLarge:
        return QStringLiteral("The answer of %1 is larger than %2 bytes").arg(url).arg(o.maxResponseBytes);
    case K::Truncated: return QStringLiteral("The answer of %1 ended early: %2").arg(url, detail);
    case K::Malformed: return QStringLiteral("The answer of %1 cannot be decoded: %2").arg(url, detail);
    case K::Usage: return QStringLiteral("Cannot call %1: %2").arg(url, detail);
    case K::Connection: break;
    }
    return QStringLiteral("Cannot reach %1: %2").arg(url, detail);
}

// The URL without user information; any found there becomes the credentials
// unless the caller gave some.
QString splitCredentials(const QString& url, HttpPostOptions& o)
{
    // Strict parsing rejects addresses a lenient parse would repair, and the errors show the
    // redacted form so credentials in a bad URL are not printed.
    QUrl u(url, QUrl::StrictMode);
    if (!u.isValid())
        throw ETransportError(ETransportError::Kind::Usage,
                              QStringLiteral("Not a valid endpoint address: %1").arg(RedactedUrl(url)));
    const QString scheme = u.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        throw ETransportError(ETransportError::Kind::Usage,
                              QStringLiteral("The endpoint %1 is neither http nor https").arg(RedactedUrl(url)));
    if (!u.userInfo().isEmpty()) {
        if (o.user.isEmpty()) {
            // Decoded, so a percent-encoded password such as p%40ss is sent as p@ss.
            o.user = u.userName(QUrl::FullyDecoded);
            o.password = u.password(QUrl::FullyDecoded);
        }
        // Cleared so that libcurl receives the credentials only through the basic-auth options and
        // never in the URL.
        u.setUserInfo(QString());
    }
    return u.toString(QUrl::FullyEncoded);
}

} // namespace

QString RedactedUrl(const QString& url)
{
    QUrl u(url);
    if (!u.isValid() || u.userInfo().isEmpty()) {
        // Not parseable: cut anything that may be user information.
        const qsizetype at = url.lastIndexOf(u'@');
        const qsizetype scheme = url.indexOf(QStringLiteral("://"));
        if (at > 0 && scheme >= 0 && at > scheme)
            return url.left(scheme + 3) + QStringLiteral("***@") + url.mid(at + 1);
        return url;
    }
    u.setUserInfo(QStringLiteral("***"));
    return u.toString();
}

HttpAnswer HttpPost(const QString& url, const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& body,
                    const HttpPostOptions& options)
{
    globalInit();
    // A copy, because splitCredentials may fill in user and password from the URL.
    HttpPostOptions o = options;
    const QString target = splitCredentials(url, o);
    const QByteArray targetBytes = target.toUtf8();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        throw ETransportError(ETransportError::Kind::Usage, QStringLiteral("libcurl could not start a transfer"));
    CURL* c = curl.get();

    std::unique_ptr<curl_slist, SlistDeleter> list;
    // curl_slist_append returns the list head, which is the old head once the list is non-empty.
    // Releasing before reset keeps unique_ptr from freeing the list it is handed back. On failure
    // the old list stays owned and is freed as the exception unwinds.
    auto addHeader = [&](const QByteArray& line) {
        curl_slist* grown = curl_slist_append(list.get(), line.constData());
        if (!grown)
            throw ETransportError(ETransportError::Kind::Usage, QStringLiteral("Out of memory for a header"));
        (void)list.release();
        list.reset(grown);
    };
    // No "Expect: 100-continue" round trip before the envelope.
    addHeader("Expect:");
    for (const auto& [name, value] : headers)
        addHeader(name + ": " + value);

    Receiver rx;
    rx.limit = o.maxResponseBytes;
    rx.trace = &o.trace;
    // libcurl writes its failure text into this buffer during perform. The buffer, the header list
    // and body (POSTFIELDS is not copied) must stay alive until perform returns, which holds
    // because all of them live in this function's scope.
    char errors[CURL_ERROR_SIZE] = {};
    const QByteArray caFile = o.caFile.toLocal8Bit();
    const QByteArray user = o.user.toUtf8();
    const QByteArray password = o.password.toUtf8();

    curl_easy_setopt(c, CURLOPT_URL, targetBytes.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // Peer verification together with host check level 2 requires the certificate to chain to a
    // trusted CA and to name the host.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(o.connectTimeoutMs));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(o.totalTimeoutMs));
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");  // every encoding libcurl decodes
    // libcurl refuses an advertised Content-Length above the bound up front (FILESIZE_EXCEEDED),
    // while onBody enforces the bound on the bytes actually decoded.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(o.maxResponseBytes));
    // Keeps libcurl from using signals for its timeouts, which matters when transfers run on
    // threads other than the main one.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errors);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &rx);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &rx);
    if (!o.user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }

    // The trace and every error message use this redacted form of the caller's original URL.
    const QString shown = RedactedUrl(url);
    if (o.trace) {
        o.trace(QStringLiteral("> POST ") + shown);
        for (const auto& [name, value] : headers)
            o.trace(QStringLiteral("> ") + QString::fromLatin1(name + ": " + value));
        if (!o.user.isEmpty())
            o.trace(QStringLiteral("> Authorization: Basic (hidden)"));
        if (!o.tracedBody.isEmpty())
            o.trace(QStringLiteral("> ") + o.tracedBody);
    }

    const CURLcode code = curl_easy_perform(c);
    // Checked before the result code, because the aborted write comes back from libcurl as a
    // generic write error.
    if (rx.tooLarge)
        throw ETransportError(ETransportError::Kind::TooLarge,
                              describe(ETransportError::Kind::TooLarge, shown, QString(), o));
    if (code != CURLE_OK) {
        const ETransportError::Kind kind = kindOf(code);
        // libcurl's error buffer is usually more specific; when it stayed empty, the generic text
        // for the code is used.
        const QString detail = errors[0] ? QString::fromUtf8(errors) : QString::fromUtf8(curl_easy_strerror(code));
        throw ETransportError(kind, describe(kind, shown, detail, o));
    }
    long status = 0;
    // The code of the last response; an interim 1xx answer has already been superseded, as in
    // onHeader.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    rx.answer.status = int(status);
    return std::move(rx.answer);
}

} // namespace vorna::soap
