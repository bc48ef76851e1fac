#include "platform/soap/xml_reader_impl.h"

#include "platform/soap/remotable.h"
#include "platform/soap/soap_array.h"
#include "platform/soap/soap_error.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace vorna::soap::detail {

namespace {

std::string_view trimmed(const char* s)
{
    std::string_view v(s);
    const auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!v.empty() && ws(v.front()))
        v.remove_prefix(1);
    while (!v.empty() && ws(v.back()))
        v.remove_suffix(1);
    return v;
}

QString shown(std::string_view v)
{
    return QString::fromUtf8(v.data(), qsizetype(std::min<size_t>(v.size(), 64)));
}

[[noreturn]] void badValue(std::string_view text, const char* typeName, pugi::xml_node n)
{
    throw ESoapError(QStringLiteral("Invalid %1 value \"%2\" in element %3")
                         .arg(QLatin1StringView(typeName), shown(text), QString::fromUtf8(localName(n.name()))));
}

template <class T>
T parseInteger(const char* s, const char* typeName, pugi::xml_node n)
{
    std::string_view v = trimmed(s);
    std::string_view digits = v;
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    T out{};
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size())
        badValue(v, typeName, n);
    return out;
}

double parseDouble(const char* s, pugi::xml_node n)
{
    std::string_view v = trimmed(s);
    if (v == "INF" || v == "+INF")
        return std::numeric_limits<double>::infinity();
    if (v == "-INF")
        return -std::numeric_limits<double>::infinity();
    if (v == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    std::string_view body = v;
    if (!body.empty() && body.front() == '+')
        body.remove_prefix(1);
    double out = 0;
    const auto r = std::from_chars(body.data(), body.data() + body.size(), out);
    // from_chars also takes "inf" and "nan" spelled freely; the schema does not.
    const bool letters = body.find_first_of("iInN") != std::string_view::npos;
    if (body.empty() || letters || r.ec != std::errc() || r.ptr != body.data() + body.size())
        badValue(v, "double", n);
    return out;
}

bool parseBool(const char* s, pugi::xml_node n)
{
    const std::string_view v = trimmed(s);
    if (v == "true" || v == "1")
        return true;
    if (v == "false" || v == "0")
        return false;
    badValue(v, "boolean", n);
}

} // namespace

const char* localName(const char* qname)
{
    const char* colon = std::strchr(qname, ':');
    return colon ? colon + 1 : qname;
}

const char* namespaceOf(pugi::xml_node node, const char* prefix, size_t prefixLen)
{
    std::string attr = prefixLen ? "xmlns:" + std::string(prefix, prefixLen) : std::string("xmlns");
    for (pugi::xml_node n = node; n && n.type() == pugi::node_element; n = n.parent())
        if (pugi::xml_attribute a = n.attribute(attr.c_str()))
            return a.value();
    if (prefixLen == 3 && std::strncmp(prefix, "xml", 3) == 0)
        return "http://www.w3.org/XML/1998/namespace";
    return "";
}

void Reader::parse(const QByteArray& xml)
{
    if (xml.size() > limits_.maxBytes)
        throw ESoapError(QStringLiteral("Document too large: %1 bytes (limit %2)").arg(xml.size()).arg(limits_.maxBytes));
    const unsigned options = pugi::parse_default | pugi::parse_doctype;
    const pugi::xml_parse_result r = doc_.load_buffer(xml.constData(), size_t(xml.size()), options);
    if (!r)
        throw ESoapError(QStringLiteral("Malformed XML at offset %1: %2").arg(r.offset).arg(QLatin1StringView(r.description())));
    for (pugi::xml_node n = doc_.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_doctype)
            throw ESoapError(QStringLiteral("Document type declarations (DTD) are not accepted"));
    if (!doc_.document_element())
        throw ESoapError(QStringLiteral("Malformed XML: no root element"));
}

void Reader::checkDepth(int depth, pugi::xml_node n) const
{
    if (depth > limits_.maxDepth)
        throw ESoapError(QStringLiteral("Document nested too deeply at element %1 (limit %2 levels)")
                             .arg(QString::fromUtf8(localName(n.name())))
                             .arg(limits_.maxDepth));
}

void Reader::warn(const QString& w)
{
    if (report_)
        report_->warnings.append(w);
}

bool Reader::isNil(pugi::xml_node n) const
{
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
        const char* name = a.name();
        const char* local = localName(name);
        if (std::strcmp(local, "nil") != 0 || local == name)
            continue;
        if (std::strcmp(namespaceOf(n, name, size_t(local - name - 1)), ns::kXsi) != 0)
            continue;
        const std::string_view v = trimmed(a.value());
        return v == "true" || v == "1";
    }
    return false;
}

QString Reader::textOf(pugi::xml_node n) const
{
    pugi::xml_node c = n.first_child();
    if (!c)
        return QStringLiteral("");
    if (!c.next_sibling() && (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata))
        return QString::fromUtf8(c.value());
    // Text split by comments or CDATA sections.
    std::string all;
    for (; c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            all += c.value();
    return QString::fromStdString(all);
}

QVariant Reader::anyType(pugi::xml_node n) const
{
    std::string_view type;
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
        const char* name = a.name();
        const char* local = localName(name);
        if (local != name && std::strcmp(local, "type") == 0
            && std::strcmp(namespaceOf(n, name, size_t(local - name - 1)), ns::kXsi) == 0) {
            const char* v = a.value();
            const char* vl = localName(v);
            if (vl != v && std::strcmp(namespaceOf(n, v, size_t(vl - v - 1)), ns::kXsd) == 0)
                type = vl;
            break;
        }
    }
    const QString text = textOf(n);
    if (type == "int")
        return parseInteger<qint32>(text.toUtf8().constData(), "int", n);
    if (type == "long")
        return QVariant::fromValue(parseInteger<qint64>(text.toUtf8().constData(), "long", n));
    if (type == "double")
        return parseDouble(text.toUtf8().constData(), n);
    if (type == "boolean")
        return parseBool(text.toUtf8().constData(), n);
    if (type == "dateTime")
        return TXSDateTime::fromXS(text)->AsDateTime();
    if (type == "base64Binary") {
        auto r = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!r)
            badValue(text.toStdString(), "base64Binary", n);
        return *r;
    }
    // xs:string and any type this runtime does not model travel as text.
    return text;
}

bool Reader::value(pugi::xml_node n, const TypeRef& type, Slot& slot, int depth)
{
    checkDepth(depth, n);
    if (isNil(n)) {
        switch (type.kind) {
        case Kind::Record:
        case Kind::List:
        case Kind::DateTime:
        case Kind::Decimal:
        case Kind::AnyType:
        case Kind::StreamBody: slot.obj.reset(); return true;
        default: return false;  // simple values hold no nil state
        }
    }
    switch (type.kind) {
    case Kind::String: slot.s = textOf(n); return true;
    case Kind::Int: slot.v.i = parseInteger<qint32>(n.child_value(), "int", n); return true;
    case Kind::Long: slot.v.l = parseInteger<qint64>(n.child_value(), "long", n); return true;
    case Kind::Double: slot.v.d = parseDouble(n.child_value(), n); return true;
    case Kind::Boolean: slot.v.b = parseBool(n.child_value(), n); return true;
    case Kind::Enum: {
        const EnumInfo& e = *type.enumType;
        const std::string_view t = trimmed(n.child_value());
        for (int i = 0; i < e.count; ++i) {
            if (t == e.members[i]) {
                slot.v.i = i;
                return true;
            }
        }
        warn(QStringLiteral("\"%1\" is not a member of enumeration %2; element %3 left unspecified")
                 .arg(shown(t), QString::fromUtf8(e.name), QString::fromUtf8(localName(n.name()))));
        return false;
    }
    case Kind::DateTime: slot.obj = TXSDateTime::fromXS(textOf(n)); return true;
    case Kind::Decimal: slot.obj = std::make_unique<TXSDecimal>(textOf(n)); return true;
    case Kind::StreamBody: {
        auto r = QByteArray::fromBase64Encoding(textOf(n).toLatin1().trimmed(),
                                                QByteArray::AbortOnBase64DecodingErrors);
        if (!r)
            badValue("(base64 text)", "StreamBody", n);
        slot.obj = std::make_unique<BytesBox>(*r);
        return true;
    }
    case Kind::AnyType: slot.obj = std::make_unique<VariantBox>(anyType(n)); return true;
    case Kind::Record: {
        std::unique_ptr<TRemotable> rec(type.recordType->create());
        recordContent(n, *rec, depth);
        slot.obj = std::move(rec);
        return true;
    }
    case Kind::List: {
        const ListInfo& list = *type.listType;
        std::unique_ptr<TArrayBase> items(list.create());
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element || std::strcmp(localName(c.name()), list.itemName) != 0)
                continue;
            Slot& item = items->appendSlot();
            value(c, list.item, item, depth + 1);
        }
        slot.obj = std::move(items);
        return true;
    }
    }
    return false;
}

void Reader::recordContent(pugi::xml_node n, TRemotable& obj, int depth)
{
    checkDepth(depth, n);
    const ClassInfo& info = obj.classInfo();
    int cursor = 0;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        const char* local = localName(c.name());
        // Members arrive in table order, so look from the last match first.
        int found = -1;
        for (int k = 0; k < info.memberCount && found < 0; ++k) {
            const int i = (cursor + k) % info.memberCount;
            if (std::strcmp(info.members[i].name, local) == 0)
                found = i;
        }
        if (found < 0)
            continue;  // unknown element
        cursor = found + 1;
        Slot& s = obj.slot(found);
        if (value(c, info.members[found].type, s, depth + 1))
            s.specified = true;
    }
}

} // namespace vorna::soap::detail

namespace vorna::soap {

std::unique_ptr<TRemotable> ReadDocument(const QByteArray& xml, const ClassInfo& type, const ReaderLimits& limits,
                                         ReadReport* report)
{
    detail::Reader r(limits, report);
    r.parse(xml);
    const pugi::xml_node root = r.root();
    if (std::strcmp(detail::localName(root.name()), type.name) != 0)
        throw ESoapError(QStringLiteral("Root element %1 is not a %2")
                             .arg(QString::fromUtf8(detail::localName(root.name())), QString::fromUtf8(type.name)));
    std::unique_ptr<TRemotable> obj(type.create());
    r.recordContent(root, *obj, 1);
    return obj;
}

} // namespace vorna::soap
