#pragma once

// A registered contract bound to an endpoint: one call of one operation is a
// SOAP 1.1 POST of the request envelope (BuildRequest) with the operation's
// SOAPAction, and the answer read back into the result (ReadResponse).
//
// Every way a call can fail raises a typed error whose message says what
// happened in a user's words:
// - ESoapFault: the service answered with a SOAP fault (code, string, detail);
// - EHttpStatus: an HTTP status other than 200 without a fault, a redirect
//   included (never followed), with a short excerpt of the body;
// - ETransportError: no whole answer (timeout, TLS refused, connection,
//   size bound, cut short);
// - EMalformedResponse: a 200 answer that is not the operation's response.
// Basic credentials and the parameters that carry a password never appear in
// a message or in the trace.

#include "platform/soap/http_transport.h"
#include "platform/soap/invoke_registry.h"
#include "platform/soap/slot.h"
#include "platform/soap/xml_reader.h"

#include <vector>

namespace vorna::soap {

class VORNA_PLATFORM_API EHttpStatus : public ESoapError {
public:
    EHttpStatus(int status, const QString& message) : ESoapError(message), status_(status) {}
    ~EHttpStatus() override;
    int status() const { return status_; }

private:
    int status_;
};

class VORNA_PLATFORM_API EMalformedResponse : public ESoapError {
public:
    using ESoapError::ESoapError;
    ~EMalformedResponse() override;
};

struct SoapEndpoint {
    QString url;
    HttpPostOptions http;  // CA file, timeouts, size bound, credentials, trace
};

// Calls `operation` of `iface` at the endpoint with one argument per
// parameter (as for BuildRequest). Returns false when the answer holds no
// result (absent or nil), true with the value in `result` otherwise.
VORNA_PLATFORM_API bool CallOperation(const InterfaceInfo& iface, const QString& operation,
                                      const std::vector<Slot>& args, const SoapEndpoint& endpoint, Slot& result,
                                      ReadReport* report = nullptr);

// Whether a parameter's value is a secret that a trace leaves out (the
// endorsement service's `senha`, any `password`).
VORNA_PLATFORM_API bool IsSecretParameter(const QString& name);

} // namespace vorna::soap
