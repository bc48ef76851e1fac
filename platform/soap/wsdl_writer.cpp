// WSDL 1.1 from the contract tables. The document is built as a DOM (pugixml)
// because it is written once per request for it, and a DOM keeps the nesting
// of schemas, messages and bindings readable.

#include "platform/soap/wsdl_writer.h"

#include "platform/soap/invoke_registry.h"
#include "platform/soap/soap_error.h"
#include "platform/soap/type_registry.h"

#include <pugixml.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace vorna::soap {

namespace {

// Fixed WSDL, WSDL-SOAP and HTTP-transport namespace URIs; the first two get the fixed prefixes
// "wsdl" and "soap" in the WsdlBuilder constructor, so element names can be written with those
// prefixes literally.
constexpr const char* kWsdlNs = "http://schemas.xmlsoap.org/wsdl/";
constexpr const char* kWsdlSoapNs = "http://schemas.xmlsoap.org/wsdl/soap/";
constexpr const char* kSoapHttp = "http://schemas.xmlsoap.org/soap/http";

// The types one schema (one namespace) declares, in the order they were met.
struct SchemaTypes {
    std::vector<const ListInfo*> lists;
    std::vector<const EnumInfo*> enums;
    std::vector<const ClassInfo*> records;
    // Set only on the schema of ns::kMessage, by TypeWalk::add, and makes dataContracts declare
    // the StreamBody simple type there.
    bool streamBody = false;
    // Other namespaces this schema's types refer to, each written as an xs:import; a std::set
    // keeps them unique and sorted.
    std::set<std::string> imports;
};

// A newline separates the two parts, so ("ab","c") and ("a","bc") give different keys as long as
// neither part holds a newline.
std::string keyOf(const char* ns, const char* name)
{
    return std::string(ns) + '\n' + name;
}

// Every type reachable from the operations of one interface, grouped by
// namespace. Shared types are one type: a (namespace, name) is taken once
// whichever table pointer leads to it.
class TypeWalk {
public:
    // The map is sorted by namespace, so `order` is what keeps the first-met order that
    // documentTypes writes schemas in.
    std::map<std::string, SchemaTypes> schemas;
    std::vector<std::string> order;  // namespaces in the order they were met

    // Adds `t` and everything it refers to; returns the namespace `t` lives
    // in (empty for built-in schema types).
    std::string add(const TypeRef& t)
    {
        // Only enums, lists, records and StreamBody belong to a schema; the plain kinds fall to
        // the default and yield an empty namespace, which refer ignores.
        switch (t.kind) {
        case Kind::StreamBody:
            schema(ns::kMessage).streamBody = true;
            return ns::kMessage;
        case Kind::Enum:
            // The key is marked seen before anything else, so an enum reached by several members
            // is declared once.
            if (seen_.insert(keyOf(t.enumType->ns, t.enumType->name)).second)
                schema(t.enumType->ns).enums.push_back(t.enumType);
            return t.enumType->ns;
        case Kind::List: {
            const ListInfo& l = *t.listType;
            // The key is inserted before recursing into the item, so the list's namespace is met
            // before its item's, and a list met again is not walked again.
            if (seen_.insert(keyOf(l.ns, l.name)).second) {
                schema(l.ns).lists.push_back(&l);
                refer(l.ns, add(l.item));
            }
            return l.ns;
        }
        case Kind::Record: {
            const ClassInfo& c = *t.recordType;
            // Marking the record seen before walking its members ends recursion for
            // self-referencing records: a record A with a member of type A adds A once, and the
            // inner add only returns A's namespace.
            if (seen_.insert(keyOf(c.ns, c.name)).second) {
                schema(c.ns).records.push_back(&c);
                for (int i = 0; i < c.memberCount; ++i)
                    refer(c.ns, add(c.members[i].type));
            }
            return c.ns;
        }
        default: return std::string();
        }
    }

    void refer(const std::string& from, const std::string& to)
    {
        // An empty target (built-in type) or a reference within the same namespace needs no
        // import, and then the `from` schema is not created either.
        if (!to.empty() && to != from)
            schema(from).imports.insert(to);
    }

    SchemaTypes& schema(const std::string& ns)
    {
        // try_emplace creates an empty entry on first use; only then is the namespace appended to
        // `order`.
        auto [it, fresh] = schemas.try_emplace(ns);
        if (fresh)
            order.push_back(ns);
        return it->second;
    }

private:
    // Keys are (namespace, name) rather than table addresses, so two tables for the same type from
    // different modules count as one.
    std::set<std::string> seen_;
};

// Prefixes for every namespace the document uses, all declared on the root.
class Prefixes {
public:
    const std::string& of(const std::string& ns)
    {
        auto it = map_.find(ns);
        if (it == map_.end()) {
            // Numbering follows the map size, which includes the four prefixes the builder fixes
            // first, so the first generated prefix is "q5", the next "q6".
            std::string prefix = std::to_string(map_.size() + 1);
            prefix.insert(prefix.begin(), 'q');
            it = map_.emplace(ns, std::move(prefix)).first;
        }
        return it->second;
    }
    // Overwrites any prefix already given; the builder calls it before any `of`, so no generated
    // prefix is replaced.
    void fix(const std::string& ns, const std::string& prefix) { map_[ns] = prefix; }
    void declare(pugi::xml_node root) const
    {
        // Declarations come out in namespace order of the map, not in the order the prefixes were
        // handed out.
        for (const auto& [ns, prefix] : map_)
            root.append_attribute(("xmlns:" + prefix).c_str()) = ns.c_str();
    }

private:
    std::map<std::string, std::string> map_;
};

class WsdlBuilder {
public:
    // "xs" and "tns" are fixed here because typeName and the portType and binding attributes write
    // those prefixes literally instead of asking Prefixes.
    explicit WsdlBuilder(const InterfaceInfo& iface) : iface_(iface), serviceNs_(iface.ns.toStdString())
    {
        prefixes_.fix(kWsdlNs, "wsdl");
        prefixes_.fix(kWsdlSoapNs, "soap");
        prefixes_.fix(ns::kXsd, "xs");
        prefixes_.fix(serviceNs_, "tns");
    }

    // Appends to doc_ and root_, so one builder builds one document; WriteWsdl makes a fresh
    // builder for each call.
    QByteArray build(const QString& address)
    {
        pugi::xml_node decl = doc_.append_child(pugi::node_declaration);
        decl.append_attribute("version") = "1.0";
        decl.append_attribute("encoding") = "utf-8";
        root_ = doc_.append_child("wsdl:definitions");
        root_.append_attribute("name") = iface_.name.toUtf8().constData();
        root_.append_attribute("targetNamespace") = serviceNs_.c_str();
        // Only the document style gets a types section; rpc parts name their types directly.
        if (iface_.isDocument())
            documentTypes();
        for (const OperationInfo& op : iface_.operations)
            messages(op);
        portType();
        binding();
        service(address);
        // Prefixes are known only once every type reference has been written.
        prefixes_.declare(root_);
        // pugixml writes through an xml_writer; this one collects the bytes in a std::string that
        // is then copied into the QByteArray.
        std::string out;
        struct Sink : pugi::xml_writer {
            std::string* s;
            void write(const void* data, size_t size) override { s->append(static_cast<const char*>(data), size); }
        } sink;
        sink.s = &out;
        doc_.save(sink, "  ", pugi::format_indent, pugi::encoding_utf8);
        return QByteArray(out.data(), qsizetype(out.size()));
    }

private:
    // Asks Prefixes for the namespace's prefix, creating one on first use, which is why declare
    // must run after every qname call.
    std::string qname(const std::string& ns, const char* name)
    {
        std::string q = prefixes_.of(ns);
        q.push_back(':');
        q.append(name);
        return q;
    }

    std::string typeName(const TypeRef& t)
    {
        switch (t.kind) {
        case Kind::String: return "xs:string";
        case Kind::Int: return "xs:int";
        case Kind::Long: return "xs:long";
        case Kind::Double: return "xs:double";
        case Kind::Boolean: return "xs:boolean";
        case Kind::DateTime: return "xs:dateTime";
        case Kind::Decimal: return "xs:decimal";
        case Kind::AnyType: return "xs:anyType";
        case Kind::StreamBody: return qname(ns::kMessage, "StreamBody");
        case Kind::Enum: return qname(t.enumType->ns, t.enumType->name);
        case Kind::Record: return qname(t.recordType->ns, t.recordType->name);
        case Kind::List: return qname(t.listType->ns, t.listType->name);
        }
        // Reached only for a Kind value outside the enumeration, since every enumerator returns
        // above.
        throw ESoapError(QStringLiteral("A type of interface %1 has no schema form").arg(iface_.name));
    }

    pugi::xml_node element(pugi::xml_node parent, const char* name, const TypeRef& type, bool optional,
                           bool nillable)
    {
        // Attributes go in the order minOccurs, name, nillable, type; minOccurs appears only when
        // optional, and dataContracts relies on that for lists.
        pugi::xml_node e = parent.append_child("xs:element");
        if (optional)
            e.append_attribute("minOccurs") = "0";
        e.append_attribute("name") = name;
        if (nillable)
            e.append_attribute("nillable") = "true";
        e.append_attribute("type") = typeName(type).c_str();
        return e;
    }

    pugi::xml_node schemaNode(pugi::xml_node types, const std::string& ns, const std::set<std::string>& imports)
    {
        // Each namespace gets its own xs:schema inside wsdl:types, with its imports written first.
        pugi::xml_node s = types.append_child("xs:schema");
        s.append_attribute("elementFormDefault") = "qualified";
        s.append_attribute("targetNamespace") = ns.c_str();
        for (const std::string& other : imports)
            s.append_child("xs:import").append_attribute("namespace") = other.c_str();
        return s;
    }

    void documentTypes()
    {
        // Operation parameters and results count as references from the service namespace, so the
        // types they use become imports of the service schema.
        TypeWalk walk;
        std::set<std::string> serviceImports;
        for (const OperationInfo& op : iface_.operations) {
            for (const ParamInfo& p : op.params)
                walk.refer(serviceNs_, walk.add(p.type));
            walk.refer(serviceNs_, walk.add(op.result.type));
        }
        // The service schema exists in the walk only if something imported from it, so a missing
        // entry means no imports.
        if (auto it = walk.schemas.find(serviceNs_); it != walk.schemas.end())
            serviceImports = it->second.imports;
        pugi::xml_node types = root_.append_child("wsdl:types");
        pugi::xml_node service = schemaNode(types, serviceNs_, serviceImports);
        for (const OperationInfo& op : iface_.operations)
            operationElements(service, op);
        // The service namespace's schema was already written above with the wrapper elements;
        // skipping it avoids a second xs:schema with the same target namespace.
        for (const std::string& ns : walk.order) {
            if (ns == serviceNs_)
                continue;
            const SchemaTypes& t = walk.schemas.at(ns);
            dataContracts(schemaNode(types, ns, t.imports), ns, t);
        }
    }

    // The wrapper elements of one operation: the request element holding the
    // parameters, and the response element holding the result element.
    void operationElements(pugi::xml_node schema, const OperationInfo& op)
    {
        const QByteArray name = op.name.toUtf8();
        pugi::xml_node in = schema.append_child("xs:element");
        in.append_attribute("name") = name.constData();
        pugi::xml_node inSeq = in.append_child("xs:complexType").append_child("xs:sequence");
        // Every parameter is sent, a nillable one without a value as nil.
        for (const ParamInfo& p : op.params)
            element(inSeq, p.name.toUtf8().constData(), p.type, false, p.nillable);
        pugi::xml_node outEl = schema.append_child("xs:element");
        outEl.append_attribute("name") = (name + "Response").constData();
        pugi::xml_node outSeq = outEl.append_child("xs:complexType").append_child("xs:sequence");
        // Without a result name the element is named after the operation: for "GetUser", the
        // wrapper is "GetUserResponse" and it holds "GetUserResult".
        const QString resultName = op.result.name.isEmpty() ? op.name + QStringLiteral("Result") : op.result.name;
        // The result is optional only when the operation's mfOptional flag is set, and nillable
        // when either the result or the operation flags say so.
        element(outSeq, resultName.toUtf8().constData(), op.result.type, op.flags & mfOptional,
                op.result.nillable || (op.flags & mfNillable));
    }

    void dataContracts(pugi::xml_node schema, const std::string& ns, const SchemaTypes& t)
    {
        if (t.streamBody) {
            pugi::xml_node s = schema.append_child("xs:simpleType");
            s.append_attribute("name") = "StreamBody";
            s.append_child("xs:restriction").append_attribute("base") = "xs:base64Binary";
        }
        for (const EnumInfo* e : t.enums) {
            pugi::xml_node s = schema.append_child("xs:simpleType");
            s.append_attribute("name") = e->name;
            pugi::xml_node r = s.append_child("xs:restriction");
            r.append_attribute("base") = "xs:string";
            for (int k = 0; k < e->count; ++k)
                r.append_child("xs:enumeration").append_attribute("value") = e->members[k];
        }
        for (const ListInfo* l : t.lists) {
            pugi::xml_node c = schema.append_child("xs:complexType");
            c.append_attribute("name") = l->name;
            // Record and anyType items may be nil; simple items always carry a value.
            const bool nillableItems = l->item.kind == Kind::Record || l->item.kind == Kind::AnyType;
            pugi::xml_node item = element(c.append_child("xs:sequence"), l->itemName, l->item, true, nillableItems);
            // element() added minOccurs="0" because the item is optional, so maxOccurs="unbounded"
            // can be placed right after it.
            item.insert_attribute_after("maxOccurs", item.attribute("minOccurs")) = "unbounded";
        }
        // A record gets a global element only if one was registered for its own (namespace, name);
        // its type is named with this schema's prefix.
        const TypeRegistry& reg = TypeRegistry::instance();
        for (const ClassInfo* r : t.records) {
            pugi::xml_node c = schema.append_child("xs:complexType");
            c.append_attribute("name") = r->name;
            pugi::xml_node seq = c.append_child("xs:sequence");
            for (int i = 0; i < r->memberCount; ++i) {
                const MemberInfo& m = r->members[i];
                // Opt and OptNil members become minOccurs="0"; OptNil and ReqNil members become
                // nillable.
                element(seq, m.name, m.type, hasSpecifiedFlag(m.occurs), isNillable(m.occurs));
            }
            if (reg.findElement(QString::fromUtf8(r->ns), QString::fromUtf8(r->name))) {
                pugi::xml_node g = schema.append_child("xs:element");
                g.append_attribute("name") = r->name;
                g.append_attribute("nillable") = "true";
                g.append_attribute("type") = qname(ns, r->name).c_str();
            }
        }
    }

    std::string messageName(const OperationInfo& op, bool input) const
    {
        // Document style names messages after interface and operation, e.g.
        // "Billing_Pay_InputMessage"; rpc style uses "PayRequest" and "PayResponse".
        const std::string opName = op.name.toStdString();
        if (iface_.isDocument())
            return iface_.name.toStdString() + '_' + opName + (input ? "_InputMessage" : "_OutputMessage");
        return opName + (input ? "Request" : "Response");
    }

    void messages(const OperationInfo& op)
    {
        // Each operation gets an input and then an output message, in that order.
        for (bool input : {true, false}) {
            pugi::xml_node m = root_.append_child("wsdl:message");
            m.append_attribute("name") = messageName(op, input).c_str();
            if (iface_.isDocument()) {
                pugi::xml_node part = m.append_child("wsdl:part");
                part.append_attribute("name") = "parameters";
                // The part refers to the wrapper element written by operationElements, in the
                // service namespace.
                const QString element = input ? op.name : op.name + QStringLiteral("Response");
                part.append_attribute("element") = qname(serviceNs_, element.toUtf8().constData()).c_str();
                continue;
            }
            // rpc/encoded: one string part per parameter; the answer is one
            // string part, which a reader takes whatever its name.
            if (input) {
                for (const ParamInfo& p : op.params)
                    rpcPart(m, p.name.toUtf8().constData(), p.type);
            } else {
                rpcPart(m, "return", op.result.type);
            }
        }
    }

    // The part's type goes through typeName, so enum, record and list types in rpc style still
    // register a prefix.
    void rpcPart(pugi::xml_node message, const char* name, const TypeRef& type)
    {
        pugi::xml_node part = message.append_child("wsdl:part");
        part.append_attribute("name") = name;
        part.append_attribute("type") = typeName(type).c_str();
    }

    std::string bindingName() const
    {
        // The port in service() reuses this name, so binding and port always match.
        return iface_.isDocument() ? "BasicHttpBinding_" + iface_.name.toStdString()
                                   : iface_.name.toStdString() + "Binding";
    }

    void portType()
    {
        // Messages live in the target namespace, whose prefix is fixed as "tns", so the references
        // are built by hand.
        pugi::xml_node pt = root_.append_child("wsdl:portType");
        pt.append_attribute("name") = iface_.name.toUtf8().constData();
        for (const OperationInfo& op : iface_.operations) {
            pugi::xml_node o = pt.append_child("wsdl:operation");
            o.append_attribute("name") = op.name.toUtf8().constData();
            o.append_child("wsdl:input").append_attribute("message") =
                ("tns:" + messageName(op, true)).c_str();
            o.append_child("wsdl:output").append_attribute("message") =
                ("tns:" + messageName(op, false)).c_str();
        }
    }

    void body(pugi::xml_node parent)
    {
        // Document style uses literal bodies; rpc uses encoded bodies naming the service namespace
        // and SOAP encoding.
        pugi::xml_node b = parent.append_child("soap:body");
        if (iface_.isDocument()) {
            b.append_attribute("use") = "literal";
            return;
        }
        b.append_attribute("use") = "encoded";
        b.append_attribute("namespace") = serviceNs_.c_str();
        b.append_attribute("encodingStyle") = ns::kSoapEncoding;
    }

    void binding()
    {
        // The style is written both on soap:binding and on each soap:operation.
        const char* style = iface_.isDocument() ? "document" : "rpc";
        pugi::xml_node b = root_.append_child("wsdl:binding");
        b.append_attribute("name") = bindingName().c_str();
        b.append_attribute("type") = ("tns:" + iface_.name.toStdString()).c_str();
        pugi::xml_node sb = b.append_child("soap:binding");
        sb.append_attribute("style") = style;
        sb.append_attribute("transport") = kSoapHttp;
        for (const OperationInfo& op : iface_.operations) {
            pugi::xml_node o = b.append_child("wsdl:operation");
            o.append_attribute("name") = op.name.toUtf8().constData();
            pugi::xml_node so = o.append_child("soap:operation");
            so.append_attribute("soapAction") = iface_.soapActionFor(op.name).toUtf8().constData();
            so.append_attribute("style") = style;
            body(o.append_child("wsdl:input"));
            body(o.append_child("wsdl:output"));
        }
    }

    void service(const QString& address)
    {
        // The service is named after the interface with "Service" appended, and its single port
        // points at the binding.
        pugi::xml_node s = root_.append_child("wsdl:service");
        s.append_attribute("name") = (iface_.name + QStringLiteral("Service")).toUtf8().constData();
        pugi::xml_node port = s.append_child("wsdl:port");
        port.append_attribute("name") = bindingName().c_str();
        port.append_attribute("binding") = ("tns:" + bindingName()).c_str();
        port.append_child("soap:address").append_attribute("location") = address.toUtf8().constData();
    }

    // Held by reference, so the interface must outlive the builder; in WriteWsdl the builder is a
    // temporary within one expression.
    const InterfaceInfo& iface_;
    const std::string serviceNs_;
    Prefixes prefixes_;
    pugi::xml_document doc_;
    pugi::xml_node root_;
};

} // namespace

QString PlaceholderAddress(const InterfaceInfo& iface)
{
    return QStringLiteral("https://service.invalid/") + iface.name;
}

QByteArray WriteWsdl(const InterfaceInfo& iface, const QString& address)
{
    return WsdlBuilder(iface).build(address);
}

} // namespace vorna::soap
