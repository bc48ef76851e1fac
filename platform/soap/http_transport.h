#pragma once

// The HTTP client side of a SOAP call: one POST of an envelope to an endpoint
// over HTTP or HTTPS (libcurl), and the answer as status, headers and body.
//
// Certificate and host-name checks are always on; a caller can only choose
// which CA certificates to trust (the system's store, or a file). A proxy
// comes from the environment (http_proxy, https_proxy, no_proxy), as for any
// command-line HTTP client. Redirects are never followed: a SOAP POST that
// moved is a fault of the endpoint's configuration, and following it would
// resend the body (and the credentials) somewhere the caller did not name.
// gzip and deflate answers are accepted and decoded, and the size bound
// applies to the decoded body.
//
// Basic credentials travel in the Authorization header only: they are never
// part of a trace, an error message or a URL shown to anyone. Failures raise
// ETransportError with its kind; what the server answered, whatever its
// status, is returned to the caller to judge.
//
// Synchronous, and so meant for a worker thread or a command-line tool, not
// for a handler of Qt's event loop.

#include "platform/soap/soap_error.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

namespace vorna::soap {

class VORNA_PLATFORM_API ETransportError : public ESoapError {
public:
    enum class Kind {
        Timeout,     // no connection, or no whole answer, within the time allowed
        Tls,         // the certificate or the TLS handshake was refused
        Connection,  // no connection (name not found, refused, proxy failed)
        TooLarge,    // the answer passed the size bound
        Truncated,   // the connection ended before the answer did
        Malformed,   // the answer's content encoding (gzip, deflate) is damaged
        Usage,       // an endpoint or option the transport cannot use
    };
    ETransportError(Kind kind, const QString& message) : ESoapError(message), kind_(kind) {}
    ~ETransportError() override;
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

struct HttpPostOptions {
    QString caFile;                // PEM file of trusted CA certificates; empty: the system's store
    int connectTimeoutMs = 10000;  // to establish the connection (TLS included)
    int totalTimeoutMs = 60000;    // for the whole exchange
    qint64 maxResponseBytes = 32 * 1024 * 1024;  // decoded body
    QString user;                  // basic credentials; empty user: none sent
    QString password;
    // Receives one line per event (request line, headers sent and received,
    // status), credentials left out. May be empty.
    std::function<void(const QString&)> trace;
    // The request body as the trace shows it (secrets left out), traced
    // after the request headers; the body itself never is.
    QString tracedBody;
};

struct HttpAnswer {
    int status = 0;
    QString contentType;
    QString location;  // the Location header of a redirect
    QByteArray body;
};

// POSTs `body` to `url` with the given headers (name, value). Returns the
// answer of any HTTP status; throws ETransportError when there is no whole
// answer.
VORNA_PLATFORM_API HttpAnswer HttpPost(const QString& url, const QList<QPair<QByteArray, QByteArray>>& headers,
                                       const QByteArray& body, const HttpPostOptions& options);

// `url` with any user name and password in it replaced by "***", for
// messages and traces.
VORNA_PLATFORM_API QString RedactedUrl(const QString& url);

} // namespace vorna::soap
