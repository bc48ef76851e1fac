/*
 * Builds and reads SOAP 1.1 envelopes for operations of a registered interface. BuildRequest and
 * BuildResponse both open an Envelope, which writes the declaration and opens Envelope and Body
 * with the xsi and xsd namespaces bound. They then write the call or Response element in the
 * service namespace, with its parts in document/literal style through documentPart or rpc/encoded
 * style through rpcPart, as the ioDocument option chooses. ReadResponse parses an answer and
 * checks, in this order, envelope, body, fault, element name and namespace before decoding the
 * result element into a slot.
 */
#include "platform/soap/soap_message.h"

#include "platform/soap/remotable.h"
#include "platform/soap/soap_error.h"
#include "platform/soap/xml_reader_impl.h"
#include "platform/soap/xml_writer.h"

#include <cstring>

namespace vorna::soap {

namespace {

// An unknown operation name raises ESoapError instead of yielding null, so every caller can use
// the reference directly.
const OperationInfo& operationOf(const InterfaceInfo& iface, const QString& operation)
{
    const OperationInfo* op = iface.operation(operation);
    if (!op)
        throw ESoapError(QStringLiteral("Interface %1 has no operation %2").arg(iface.name, operation));
    return *op;
}

// Writes one part of an rpc/encoded message: an unqualified element typed by
// xsi:type. The contracts that use this style carry strings only.
void rpcPart(XmlWriter& w, const char* name, const TypeRef& type, const Slot& value)
{
    // Only string parts are written in this style; any other kind raises before its element is
    // started.
    if (type.kind != Kind::String)
        throw ESoapError(QStringLiteral("rpc/encoded part %1 must be a string").arg(QString::fromUtf8(name)));
    w.startUnqualified(name);
    // bind yields the prefix the writer uses for the XSD namespace, already bound on the Envelope,
    // and the type value is that prefix plus ":string".
    const std::string& xsd = w.bind(ns::kXsd);
    w.attribute(ns::kXsi, "type", QString::fromStdString(xsd + ":string"));
    // A null QString becomes a nil element while an empty non-null one becomes an empty element,
    // so callers tell absent from empty by isNull.
    if (value.s.isNull())
        w.nil();
    else
        w.text(value.s);
    w.end();
}

bool isNullableValue(Kind k)
{
    // These kinds live in the slot's union and have no in-band empty value, so for them the
    // specified flag stands for presence.
    return k == Kind::Int || k == Kind::Long || k == Kind::Double || k == Kind::Boolean || k == Kind::Enum;
}

// Parameter element of a document/literal request or the result element of
// its response: qualified in the interface namespace, content by type.
void documentPart(XmlWriter& w, const char* serviceNs, const ParamInfo& p, const QByteArray& name, const Slot& value)
{
    // Strings lack a value when null and union kinds when unspecified. For example, a nillable Int
    // parameter never set is written as nil even though its union holds 0. Other kinds are never
    // treated as valueless at this step.
    const bool noValue =
        p.type.kind == Kind::String ? value.s.isNull() : (isNullableValue(p.type.kind) && !value.specified);
    if (p.nillable && noValue) {
        w.start(serviceNs, name.constData());
        w.nil();
        w.end();
        return;
    }
    w.valueElement(serviceNs, name.constData(), p.type, value, p.nillable, true);
}

// The content of a fault's detail element as XML text, cut at a length a
// message can carry.
QString faultDetail(pugi::xml_node detail)
{
    // Detail children are printed until the collected bytes pass 4096. Because the last child may
    // overshoot, the text is cut again in characters and "..." appended.
    constexpr qsizetype kMax = 4096;
    struct Sink : pugi::xml_writer {
        std::string s;
        void write(const void* data, size_t size) override { s.append(static_cast<const char*>(data), size); }
    } sink;
    for (pugi::xml_node c = detail.first_child(); c && qsizetype(sink.s.size()) <= kMax; c = c.next_sibling())
        c.print(sink, "", pugi::format_raw, pugi::encoding_utf8);
    QString text = QString::fromUtf8(sink.s).trimmed();
    if (text.size() > kMax)
        text = text.left(kMax) + QStringLiteral("...");
    return text;
}

// The constructor opens Body and Envelope, and finish ends exactly two elements. Callers must
// therefore end their own operation element before calling finish.
struct Envelope {
    XmlWriter w;
    QByteArray ns;
    // The writer encodes in the interface's registered encoding; ns keeps the service namespace as
    // UTF-8 bytes for the element names written in it.
    explicit Envelope(const InterfaceInfo& iface) : w(encodingFromName(iface.encoding)), ns(iface.ns.toUtf8())
    {
        w.declaration();
        w.start(ns::kSoapEnvelope, "Envelope");
        w.bind(ns::kXsi);
        w.bind(ns::kXsd);
        w.start(ns::kSoapEnvelope, "Body");
    }
    QByteArray finish()
    {
        w.end();
        w.end();
        return w.take();
    }
};

} // namespace

QByteArray BuildRequest(const InterfaceInfo& iface, const QString& operation, const std::vector<Slot>& args)
{
    const OperationInfo& op = operationOf(iface, operation);
    // The argument count must match exactly; for example, two slots for a three-parameter
    // operation raise ESoapError before any XML exists.
    if (args.size() != op.params.size())
        throw ESoapError(QStringLiteral("%1.%2 takes %3 parameters, %4 given")
                             .arg(iface.name, operation)
                             .arg(op.params.size())
                             .arg(args.size()));
    Envelope env(iface);
    const QByteArray opName = op.name.toUtf8();
    // In both styles the wrapper is named after the operation and qualified in the service
    // namespace; rpc style adds the envelope namespace's encodingStyle attribute.
    env.w.start(env.ns.constData(), opName.constData());
    if (!iface.isDocument())
        env.w.attribute(ns::kSoapEnvelope, "encodingStyle", QString::fromLatin1(ns::kSoapEncoding));
    // Slots pair with parameters by position, so args must follow the declaration order.
    for (size_t i = 0; i < args.size(); ++i) {
        const ParamInfo& p = op.params[i];
        const QByteArray name = p.name.toUtf8();
        if (iface.isDocument())
            documentPart(env.w, env.ns.constData(), p, name, args[i]);
        else
            rpcPart(env.w, name.constData(), p.type, args[i]);
    }
    env.w.end();
    return env.finish();
}

QByteArray BuildResponse(const InterfaceInfo& iface, const QString& operation, const Slot& result)
{
    const OperationInfo& op = operationOf(iface, operation);
    Envelope env(iface);
    // The wrapper name is the operation name plus "Response", so GetStatus gives
    // GetStatusResponse, the name ReadResponse expects.
    const QByteArray respName = (op.name + QStringLiteral("Response")).toUtf8();
    env.w.start(env.ns.constData(), respName.constData());
    if (!iface.isDocument()) {
        env.w.attribute(ns::kSoapEnvelope, "encodingStyle", QString::fromLatin1(ns::kSoapEncoding));
        // In rpc style the result part is always named return and, like a parameter, must be a
        // string.
        rpcPart(env.w, "return", op.result.type, result);
    } else {
        // Without a registered result name the element defaults to the operation name plus
        // "Result", the same default ReadResponse looks for.
        const QString resultName = op.result.name.isEmpty() ? op.name + QStringLiteral("Result") : op.result.name;
        ParamInfo p = op.result;
        // The result is nillable if either its ParamInfo or the method's mfNillable flag says so;
        // working on a copy leaves the registry entry unchanged.
        p.nillable = p.nillable || (op.flags & mfNillable);
        documentPart(env.w, env.ns.constData(), p, resultName.toUtf8(), result);
    }
    env.w.end();
    return env.finish();
}

bool ReadResponse(const QByteArray& xml, const InterfaceInfo& iface, const QString& operation, Slot& result,
                  const ReaderLimits& limits, ReadReport* report)
{
    const OperationInfo& op = operationOf(iface, operation);
    detail::Reader r(limits, report);
    r.parse(xml);
    // This matches by local name and by the namespace the prefix resolves to, so any prefix bound
    // to the envelope namespace works. plen is the prefix length: for "soap:Body" it is 4, and for
    // an unprefixed name it is 0.
    auto isSoap = [](pugi::xml_node n, const char* local) {
        const char* name = n.name();
        const char* l = detail::localName(name);
        if (std::strcmp(l, local) != 0)
            return false;
        const size_t plen = l == name ? 0 : size_t(l - name - 1);
        return std::strcmp(detail::namespaceOf(n, name, plen), ns::kSoapEnvelope) == 0;
    };
    const pugi::xml_node envelope = r.root();
    if (!isSoap(envelope, "Envelope"))
        throw ESoapError(QStringLiteral("Response is not a SOAP 1.1 envelope"));
    pugi::xml_node body;
    // Every child is scanned without stopping, so when several Body elements occur the last one is
    // kept.
    for (pugi::xml_node c = envelope.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && isSoap(c, "Body"))
            body = c;
    if (!body)
        throw ESoapError(QStringLiteral("SOAP envelope without a Body"));
    pugi::xml_node payload;
    // Only the first element child of Body counts; text and comments before it are skipped.
    for (pugi::xml_node c = body.first_child(); c && !payload; c = c.next_sibling())
        if (c.type() == pugi::node_element)
            payload = c;
    if (!payload)
        throw ESoapError(QStringLiteral("SOAP Body is empty"));
    // A fault raises ESoapFault whatever the HTTP status, which CallOperation relies on to report
    // faults sent with an error status. faultcode and faultstring are looked up unqualified.
    if (isSoap(payload, "Fault")) {
        const QString code = r.textOf(payload.child("faultcode")).trimmed();
        const QString text = r.textOf(payload.child("faultstring")).trimmed();
        throw ESoapFault(code, text, faultDetail(payload.child("detail")));
    }
    const QByteArray expected = (op.name + QStringLiteral("Response")).toUtf8();
    // Only the local name is compared here; the namespace check follows with its own message.
    if (std::strcmp(detail::localName(payload.name()), expected.constData()) != 0)
        throw ESoapError(QStringLiteral("Expected %1, received %2")
                             .arg(QString::fromUtf8(expected), QString::fromUtf8(detail::localName(payload.name()))));
    // The response element, and in document style the result element, are
    // qualified in the service's namespace.
    const QByteArray serviceNs = iface.ns.toUtf8();
    // The resolved namespace and the registered one are compared as bytes, so the two URIs must
    // match exactly.
    if (const char* ns = detail::elementNamespace(payload); serviceNs != ns)
        throw ESoapError(QStringLiteral("Expected %1 in namespace %2, received it in namespace \"%3\"")
                             .arg(QString::fromUtf8(expected), iface.ns, QString::fromUtf8(ns)));
    pugi::xml_node part;
    if (iface.isDocument()) {
        // The result element must match both the service namespace and the result name; other
        // children are ignored.
        const QByteArray resultName =
            (op.result.name.isEmpty() ? op.name + QStringLiteral("Result") : op.result.name).toUtf8();
        for (pugi::xml_node c = payload.first_child(); c && !part; c = c.next_sibling())
            if (detail::isElement(c, serviceNs.constData(), resultName.constData()))
                part = c;
    } else {
        // The result part's name is not fixed: take the single child.
        for (pugi::xml_node c = payload.first_child(); c && !part; c = c.next_sibling())
            if (c.type() == pugi::node_element)
                part = c;
    }
    // When the result element is absent or nil this returns false and leaves result untouched.
    if (!part || r.isNil(part))
        return false;
    // The part is decoded by the registered result type, and the reader's own return value becomes
    // the answer.
    return r.value(part, op.result.type, result, 4);
}

} // namespace vorna::soap
