// One call of a registered operation over HTTP(S): the envelope out, the
// answer judged in the order a SOAP 1.1 service signals its outcome (a fault
// first, whatever the status; then the status; then the response itself).

#include "platform/soap/soap_client.h"

#include "platform/soap/soap_message.h"

#include <pugixml.hpp>

#include <cstring>

namespace vorna::soap {

EHttpStatus::~EHttpStatus() = default;
EMalformedResponse::~EMalformedResponse() = default;

namespace {

constexpr qsizetype kTracedBodyBytes = 64 * 1024;
constexpr qsizetype kExcerptChars = 200;

// The start of a body as one line of plain text.
QString excerpt(const QByteArray& body)
{
    QString text = QString::fromUtf8(body.left(kExcerptChars * 4));
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = u' ';
    text = text.simplified();
    if (text.size() > kExcerptChars)
        text = text.left(kExcerptChars) + QStringLiteral("...");
    return text.isEmpty() ? QStringLiteral("(empty body)") : text;
}

// The request envelope as the trace shows it: the text of every secret
// parameter replaced. The envelope is our own output, so it parses.
QString tracedRequest(const QByteArray& envelope)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(envelope.constData(), size_t(envelope.size())))
        return QStringLiteral("(request envelope)");
    for (pugi::xml_node body : doc.document_element().children()) {
        for (pugi::xml_node call : body.children()) {
            for (pugi::xml_node param : call.children()) {
                const char* name = param.name();
                const char* colon = std::strchr(name, ':');
                if (!IsSecretParameter(QString::fromUtf8(colon ? colon + 1 : name)))
                    continue;
                while (param.first_child())
                    param.remove_child(param.first_child());
                param.text().set("(hidden)");
            }
        }
    }
    struct Sink : pugi::xml_writer {
        std::string s;
        void write(const void* data, size_t size) override { s.append(static_cast<const char*>(data), size); }
    } sink;
    doc.save(sink, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return QString::fromUtf8(sink.s);
}

QString tracedAnswer(const HttpAnswer& answer)
{
    const QByteArray head = answer.body.left(kTracedBodyBytes);
    const bool latin1 = answer.contentType.contains(QLatin1String("8859-1"), Qt::CaseInsensitive) ||
                        head.left(100).contains("8859-1");
    QString text = latin1 ? QString::fromLatin1(head) : QString::fromUtf8(head);
    const QByteArray& body = answer.body;
    if (body.size() > kTracedBodyBytes)
        text += QStringLiteral("... (%1 bytes in all)").arg(body.size());
    return text;
}

} // namespace

bool IsSecretParameter(const QString& name)
{
    return name.compare(QLatin1String("senha"), Qt::CaseInsensitive) == 0 ||
           name.contains(QLatin1String("password"), Qt::CaseInsensitive);
}

bool CallOperation(const InterfaceInfo& iface, const QString& operation, const std::vector<Slot>& args,
                   const SoapEndpoint& endpoint, Slot& result, ReadReport* report)
{
    const QByteArray envelope = BuildRequest(iface, operation, args);
    const auto& trace = endpoint.http.trace;
    const QByteArray action = iface.soapActionFor(operation).toUtf8();
    const QList<QPair<QByteArray, QByteArray>> headers = {
        {"Content-Type", "text/xml; charset=" + iface.encoding.toLatin1()},
        {"SOAPAction", '"' + action + '"'},
    };
    HttpPostOptions http = endpoint.http;
    if (trace)
        http.tracedBody = tracedRequest(envelope);
    const HttpAnswer answer = HttpPost(endpoint.url, headers, envelope, http);
    if (trace)
        trace(QStringLiteral("< ") + tracedAnswer(answer));

    const QString where = QStringLiteral("%1 (%2)").arg(RedactedUrl(endpoint.url), operation);
    if (answer.status >= 300 && answer.status < 400) {
        throw EHttpStatus(answer.status,
                          QStringLiteral("%1 answered with a redirect (HTTP %2) to %3, which a SOAP call does not "
                                         "follow: correct the endpoint address")
                              .arg(where)
                              .arg(answer.status)
                              .arg(answer.location.isEmpty() ? QStringLiteral("no address")
                                                             : RedactedUrl(answer.location)));
    }
    if (answer.status != 200) {
        // A service reports a fault with an error status (500 for SOAP 1.1).
        try {
            Slot ignored;
            ReadResponse(answer.body, iface, operation, ignored, {}, nullptr);
        } catch (const ESoapFault&) {
            throw;
        } catch (const ESoapError&) {
            // Not a fault envelope: the status is what there is to report.
        }
        throw EHttpStatus(answer.status,
                          QStringLiteral("%1 answered HTTP %2: %3").arg(where).arg(answer.status).arg(excerpt(answer.body)));
    }
    try {
        return ReadResponse(answer.body, iface, operation, result, {}, report);
    } catch (const ESoapFault&) {
        throw;
    } catch (const ESoapError& e) {
        throw EMalformedResponse(QStringLiteral("%1 answered with no valid response: %2").arg(where, e.message()));
    }
}

} // namespace vorna::soap
