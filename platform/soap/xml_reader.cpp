#include "platform/soap/xml_reader_impl.h"

#include "platform/soap/xml_reader_input.h"
#include "platform/soap/remotable.h"
#include "platform/soap/soap_array.h"
#include "platform/soap/soap_error.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vorna::soap::detail {

namespace {

std::string_view trimmed(std::string_view v)
{
    return xmlTrimmed(v);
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

// The text after an optional plus sign; empty when another sign follows it,
// which no number's lexical form allows, so that the caller refuses it.
std::string_view afterPlus(std::string_view v)
{
    if (!v.empty() && v.front() == '+') {
        v.remove_prefix(1);
        if (!v.empty() && (v.front() == '-' || v.front() == '+'))
            return {};
    }
    return v;
}

template <class T>
T parseInteger(std::string_view s, const char* typeName, pugi::xml_node n)
{
    const std::string_view v = trimmed(s);
    const std::string_view digits = afterPlus(v);
    T out{};
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size())
        badValue(v, typeName, n);
    return out;
}

double parseDouble(std::string_view s, pugi::xml_node n)
{
    const std::string_view v = trimmed(s);
    if (v == "INF" || v == "+INF")
        return std::numeric_limits<double>::infinity();
    if (v == "-INF")
        return -std::numeric_limits<double>::infinity();
    if (v == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    const std::string_view body = afterPlus(v);
    double out = 0;
    const auto r = std::from_chars(body.data(), body.data() + body.size(), out);
    // from_chars also takes "inf" and "nan" spelled freely; the schema does not.
    const bool letters = body.find_first_of("iInN") != std::string_view::npos;
    if (body.empty() || letters || r.ec != std::errc() || r.ptr != body.data() + body.size())
        badValue(v, "double", n);
    return out;
}

bool parseBool(std::string_view s, pugi::xml_node n)
{
    const std::string_view v = trimmed(s);
    if (v == "true" || v == "1")
        return true;
    if (v == "false" || v == "0")
        return false;
    badValue(v, "boolean", n);
}

// Kinds whose value is an object, so that "no value" can be stored.
bool holdsObject(Kind k)
{
    switch (k) {
    case Kind::Record:
    case Kind::List:
    case Kind::DateTime:
    case Kind::Decimal:
    case Kind::AnyType:
    case Kind::StreamBody: return true;
    default: return false;
    }
}

} // namespace

const char* namespaceOf(pugi::xml_node node, const char* prefix, size_t prefixLen)
{
    const std::string_view wanted(prefix, prefixLen);
    for (pugi::xml_node n = node; n && n.type() == pugi::node_element; n = n.parent()) {
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
            const char* name = a.name();
            if (std::strncmp(name, "xmlns", 5) != 0)
                continue;
            if (wanted.empty() ? name[5] == '\0' : name[5] == ':' && wanted == name + 6)
                return a.value();
        }
    }
    if (wanted == "xml")
        return "http://www.w3.org/XML/1998/namespace";
    return "";
}

const char* elementNamespace(pugi::xml_node n)
{
    const char* name = n.name();
    const char* local = localName(name);
    return namespaceOf(n, name, local == name ? 0 : size_t(local - name - 1));
}

bool isElement(pugi::xml_node n, const char* ns, const char* local)
{
    return n.type() == pugi::node_element && std::strcmp(localName(n.name()), local) == 0
        && std::strcmp(elementNamespace(n), ns) == 0;
}

namespace {

// Whether two short strings are equal: names and prefixes are a few
// characters, compared faster in place than through a library call.
bool sameText(const char* a, const char* b)
{
    for (; *a == *b; ++a, ++b)
        if (!*a)
            return true;
    return false;
}

bool sameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// The namespaces of one element's children. A child that declares no
// namespace of its own resolves a prefix as its parent does, so the walk up
// the tree is done once per prefix, not once per child.
class ChildNamespaces {
public:
    // `check` is the walk's checks, whose scope holds the child's
    // declarations once it is entered; null when the tree was checked first.
    ChildNamespaces(pugi::xml_node parent, TreeCheck* check) : parent_(parent), check_(check) {}

    // `local` is the child's name past its prefix, `attributes` its first
    // attribute.
    const char* of(pugi::xml_node child, const char* name, const char* local, pugi::xml_attribute attributes)
    {
        const std::string_view prefix(name, local == name ? 0 : size_t(local - name - 1));
        if (check_)
            return prefix.empty() ? check_->namespaceOf(prefix) : check_->prefixNamespace();
        for (pugi::xml_attribute a = attributes; a; a = a.next_attribute())
            if (std::strncmp(a.name(), "xmlns", 5) == 0)
                return namespaceOf(child, prefix.data(), prefix.size());
        if (!resolved_ || !sameText(prefix, prefix_)) {
            prefix_ = prefix;
            ns_ = namespaceOf(parent_, prefix.data(), prefix.size());
            resolved_ = true;
        }
        return ns_;
    }

    // Whether the child is qualified in `ns`. The namespace names compared
    // are long and mostly the same declaration's, so a match is remembered
    // by the declaration's address.
    bool in(pugi::xml_node child, const char* name, const char* local, pugi::xml_attribute attributes, const char* ns)
    {
        const char* mine = of(child, name, local, attributes);
        if (mine == matched_ && ns == matchedWith_)
            return true;
        if (std::strcmp(mine, ns) != 0)
            return false;
        matched_ = mine;
        matchedWith_ = ns;
        return true;
    }

private:
    pugi::xml_node parent_;
    TreeCheck* check_;
    std::string_view prefix_;  // points into a child's name: the document outlives this
    const char* ns_ = "";
    bool resolved_ = false;
    const char* matched_ = nullptr;
    const char* matchedWith_ = nullptr;
};

// Enters a child element for the walk's checks, and leaves it again.
class Visit {
public:
    Visit(std::optional<TreeCheck>& check, pugi::xml_node c, const char* name, const char* local,
          pugi::xml_attribute attributes, int depth)
        : check_(check ? &*check : nullptr), mark_(check_ ? check_->enter(c, name, local, attributes, depth) : 0)
    {
    }
    ~Visit()
    {
        if (check_)
            check_->leave(mark_);
    }
    Visit(const Visit&) = delete;
    Visit& operator=(const Visit&) = delete;

private:
    TreeCheck* check_;
    size_t mark_;
};

// The building walk over an element's children: text goes to the walk's
// checks, and each child element is entered for them around `body`, which
// gets the child, its name, its name past the prefix and its first
// attribute.
template <typename Body>
void forEachChildElement(pugi::xml_node n, std::optional<TreeCheck>& check, int depth, Body&& body)
{
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        if (const pugi::xml_node_type type = c.type(); type != pugi::node_element) {
            if (check && type == pugi::node_pcdata)
                check->text(c);
            continue;
        }
        const char* name = c.name();
        const char* local = localName(name);
        const pugi::xml_attribute attributes = c.first_attribute();
        const Visit visit(check, c, name, local, attributes, depth);
        body(c, name, local, attributes);
    }
}

const unsigned kParseOptions = pugi::parse_cdata | pugi::parse_wconv_attribute | pugi::parse_eol
                             | pugi::parse_ws_pcdata | pugi::parse_doctype | pugi::parse_declaration
                             | pugi::parse_fragment;

} // namespace

void Reader::parseForWalk(const QByteArray& xml)
{
    if (xml.size() > limits_.maxBytes)
        throw ESoapError(QStringLiteral("Document too large: %1 bytes (limit %2)").arg(xml.size()).arg(limits_.maxBytes));
    text_ = DecodeDocument(xml);
    const std::string_view utf8(text_.constData(), size_t(text_.size()));
    const pugi::xml_parse_result r =
        doc_.load_buffer_inplace(text_.data(), size_t(text_.size()), kParseOptions, pugi::encoding_utf8);
    if (!r)
        throw ESoapError(QStringLiteral("Malformed XML at offset %1: %2").arg(r.offset).arg(QLatin1StringView(r.description())));
    CheckTopLevel(doc_, utf8);
    check_.emplace(utf8, limits_.maxDepth);
}

void Reader::enterRoot()
{
    const pugi::xml_node n = root();
    const char* name = n.name();
    check_->enter(n, name, localName(name), n.first_attribute(), 1);
}

void Reader::parse(const QByteArray& xml)
{
    if (xml.size() > limits_.maxBytes)
        throw ESoapError(QStringLiteral("Document too large: %1 bytes (limit %2)").arg(xml.size()).arg(limits_.maxBytes));
    text_ = DecodeDocument(xml);
    const std::string_view utf8(text_.constData(), size_t(text_.size()));
    // Nesting is checked on the tree, as it is walked. A document refused for
    // another reason is refused for its depth first if it has both faults:
    // the text pass, run over the document as received, says which.
    const auto nestingFirst = [&] {
        const QByteArray received = DecodeDocument(xml);
        CheckNesting(std::string_view(received.constData(), size_t(received.size())), limits_.maxDepth);
    };
    // References are expanded by CheckTree, which refuses those the parser
    // would keep as text; whitespace-only text is kept, as a string may be
    // nothing else; fragments are parsed so that what lies beside the root
    // element can be refused rather than dropped.
    const pugi::xml_parse_result r =
        doc_.load_buffer_inplace(text_.data(), size_t(text_.size()), kParseOptions, pugi::encoding_utf8);
    if (!r) {
        nestingFirst();
        throw ESoapError(QStringLiteral("Malformed XML at offset %1: %2").arg(r.offset).arg(QLatin1StringView(r.description())));
    }
    try {
        CheckTree(doc_, utf8, limits_.maxDepth);
    } catch (const ESoapError&) {
        nestingFirst();
        throw;
    }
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

bool Reader::isNil(pugi::xml_node n, pugi::xml_attribute attributes) const
{
    for (pugi::xml_attribute a = attributes; a; a = a.next_attribute()) {
        const char* name = a.name();
        const char* local = localName(name);
        if (std::strcmp(local, "nil") != 0 || local == name)
            continue;
        if (std::strcmp(namespaceOf(n, name, size_t(local - name - 1)), ns::kXsi) != 0)
            continue;
        return parseBool(a.value(), n);
    }
    return false;
}

// A nil element stands for no value: content beside the mark would be lost.
void Reader::checkNilContent(pugi::xml_node n) const
{
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        const bool blank = c.type() == pugi::node_pcdata && trimmed(c.value()).empty();
        if (!blank && (c.type() == pugi::node_element || c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata))
            throw ESoapError(QStringLiteral("Element %1 is nil but has content").arg(QString::fromUtf8(localName(n.name()))));
    }
}

std::string_view Reader::text(pugi::xml_node n) const
{
    pugi::xml_node c = n.first_child();
    if (!c)
        return {};
    if (!c.next_sibling() && (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata))
        return c.value();
    // Text split by comments or CDATA sections.
    scratch_.clear();
    for (; c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            scratch_ += c.value();
    return scratch_;
}

namespace {

bool isAscii(std::string_view t)
{
    const char* p = t.data();
    const char* const e = p + t.size();
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    for (; e - p >= 8; p += 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        if (w & kHigh)
            return false;
    }
    for (; p < e; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80)
            return false;
    return true;
}

// Most texts are ASCII, which converts without decoding.
QString qstring(std::string_view t)
{
    if (t.empty())
        return QStringLiteral("");
    if (isAscii(t))
        return QString::fromLatin1(t.data(), qsizetype(t.size()));
    return QString::fromUtf8(t.data(), qsizetype(t.size()));
}

} // namespace

QString Reader::textOf(pugi::xml_node n) const
{
    return qstring(text(n));
}

std::string_view Reader::leafText(pugi::xml_node n, int depth)
{
    if (!check_)
        return text(n);
    // Mostly one piece of text, which is all there is to check.
    if (const pugi::xml_node c = n.first_child(); !c) {
        return {};
    } else if (!c.next_sibling()) {
        const pugi::xml_node_type type = c.type();
        if (type == pugi::node_pcdata) {
            check_->text(c);
            return c.value();
        }
        if (type == pugi::node_cdata)
            return c.value();
    }
    check_->content(n, depth);
    return text(n);
}

QVariant Reader::anyType(pugi::xml_node n, std::string_view t) const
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
    if (type == "int")
        return parseInteger<qint32>(t, "int", n);
    if (type == "long")
        return QVariant::fromValue(parseInteger<qint64>(t, "long", n));
    if (type == "double")
        return parseDouble(t, n);
    if (type == "boolean")
        return parseBool(t, n);
    const QString s = QString::fromUtf8(t.data(), qsizetype(t.size()));
    if (type == "dateTime")
        return TXSDateTime::fromXS(s)->AsDateTime();
    if (type == "base64Binary") {
        auto r = QByteArray::fromBase64Encoding(s.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!r)
            badValue(t, "base64Binary", n);
        return *r;
    }
    // xs:string and any type this runtime does not model travel as text.
    return s;
}

int Reader::enumOrdinal(std::string_view text, const EnumInfo& e)
{
    const std::string_view t = trimmed(text);
    for (int i = 0; i < e.count; ++i)
        if (t == e.members[i])
            return i;
    return -1;
}

bool Reader::value(pugi::xml_node n, const TypeRef& type, Slot& slot, int depth)
{
    checkDepth(depth, n);
    switch (type.kind) {
    case Kind::Record: {
        std::unique_ptr<TRemotable> rec(type.recordType->create());
        recordContent(n, *rec, depth);
        slot.obj = std::move(rec);
        return true;
    }
    case Kind::List: listContent(n, *type.listType, slot, depth); return true;
    default: break;
    }
    // Read once: the walk checks what the element holds as it reads it.
    const std::string_view t = leafText(n, depth);
    switch (type.kind) {
    case Kind::String: slot.s = qstring(t); return true;
    case Kind::Int: slot.v.i = parseInteger<qint32>(t, "int", n); return true;
    case Kind::Long: slot.v.l = parseInteger<qint64>(t, "long", n); return true;
    case Kind::Double: slot.v.d = parseDouble(t, n); return true;
    case Kind::Boolean: slot.v.b = parseBool(t, n); return true;
    case Kind::Enum: {
        const EnumInfo& e = *type.enumType;
        const int ordinal = enumOrdinal(t, e);
        if (ordinal >= 0) {
            slot.v.i = ordinal;
            return true;
        }
        warn(QStringLiteral("\"%1\" is not a member of enumeration %2; element %3 left unspecified")
                 .arg(shown(trimmed(t)), QString::fromUtf8(e.name), QString::fromUtf8(localName(n.name()))));
        return false;
    }
    case Kind::DateTime: slot.obj = TXSDateTime::fromXS(t); return true;
    case Kind::Decimal: slot.obj = TXSDecimal::fromXS(t); return true;
    case Kind::StreamBody: {
        auto r = QByteArray::fromBase64Encoding(qstring(t).toLatin1().trimmed(),
                                                QByteArray::AbortOnBase64DecodingErrors);
        if (!r)
            badValue("(base64 text)", "StreamBody", n);
        slot.obj = std::make_unique<BytesBox>(*r);
        return true;
    }
    case Kind::AnyType: slot.obj = std::make_unique<VariantBox>(anyType(n, t)); return true;
    case Kind::Record:
    case Kind::List: break;
    }
    return false;
}

// Items are kept exactly as received: an item that a list of its kind cannot
// hold refuses the document rather than turning into some other value.
void Reader::listContent(pugi::xml_node n, const ListInfo& list, Slot& slot, int depth)
{
    std::unique_ptr<TArrayBase> items(list.create());
    ChildNamespaces namespaces(n, check_ ? &*check_ : nullptr);
    forEachChildElement(n, check_, depth + 1, [&](pugi::xml_node c, const char* name, const char* local,
                                                  pugi::xml_attribute attributes) {
        if (!sameText(local, list.itemName) || !namespaces.in(c, name, local, attributes, list.ns)) {
            skip(c, depth + 1);
            return;  // unknown element
        }
        Slot& item = items->appendSlot();
        if (attributes && isNil(c, attributes)) {
            skip(c, depth + 1);
            if (!holdsObject(list.item.kind))
                throw ESoapError(QStringLiteral("Item %1 of list %2 in element %3 is nil, but items of %2 cannot be nil")
                                     .arg(items->size())
                                     .arg(QString::fromUtf8(list.name), QString::fromUtf8(localName(n.name()))));
            checkNilContent(c);
            return;  // an item without an object
        }
        if (list.item.kind == Kind::Enum) {
            const std::string_view t = leafText(c, depth + 1);
            const int ordinal = enumOrdinal(t, *list.item.enumType);
            if (ordinal < 0)
                throw ESoapError(QStringLiteral("\"%1\" is not a member of enumeration %2 in element %3 (item %4 of "
                                                "list %5)")
                                     .arg(shown(trimmed(t)), QString::fromUtf8(list.item.enumType->name),
                                          QString::fromUtf8(localName(c.name())))
                                     .arg(items->size())
                                     .arg(QString::fromUtf8(localName(n.name()))));
            item.v.i = ordinal;
            return;
        }
        value(c, list.item, item, depth + 1);
    });
    slot.obj = std::move(items);
}

void Reader::recordContent(pugi::xml_node n, TRemotable& obj, int depth)
{
    checkDepth(depth, n);
    const ClassInfo& info = obj.classInfo();
    int cursor = 0;
    ChildNamespaces namespaces(n, check_ ? &*check_ : nullptr);
    forEachChildElement(n, check_, depth + 1, [&](pugi::xml_node c, const char* name, const char* local,
                                                  pugi::xml_attribute attributes) {
        // Members arrive in table order, so look from the last match first.
        int found = -1;
        for (int k = 0; k < info.memberCount && found < 0; ++k) {
            int i = cursor + k;  // cursor is at most memberCount
            if (i >= info.memberCount)
                i -= info.memberCount;
            if (sameText(info.members[i].name, local))
                found = i;
        }
        // Members are qualified in the namespace of the record type that
        // declares them; a namesake of another namespace is unknown.
        if (found < 0 || !namespaces.in(c, name, local, attributes, info.ns)) {
            skip(c, depth + 1);
            return;  // unknown element
        }
        cursor = found + 1;
        const MemberInfo& m = info.members[found];
        Slot& s = obj.slot(found);
        if (attributes && isNil(c, attributes)) {
            skip(c, depth + 1);
            if (!isNillable(m.occurs))
                throw ESoapError(QStringLiteral("Element %1 is nil, but member %1 of %2 cannot be nil")
                                     .arg(QString::fromUtf8(m.name), QString::fromUtf8(info.name)));
            checkNilContent(c);
            if (holdsObject(m.type.kind)) {
                s.obj.reset();
                s.specified = true;
            } else {
                // Numbers, booleans, enumerations and strings hold no nil
                // state: the member is left unspecified.
                s.v = {};
                s.s = QString();
                s.specified = false;
            }
            return;
        }
        if (value(c, m.type, s, depth + 1))
            s.specified = true;
    });
}

} // namespace vorna::soap::detail

namespace vorna::soap {

namespace {

// The root element is a `type`; the walk's checks, when it makes them, have
// entered it.
std::unique_ptr<TRemotable> readRoot(detail::Reader& r, const ClassInfo& type)
{
    const pugi::xml_node root = r.root();
    if (std::strcmp(detail::localName(root.name()), type.name) != 0)
        throw ESoapError(QStringLiteral("Root element %1 is not a %2")
                             .arg(QString::fromUtf8(detail::localName(root.name())), QString::fromUtf8(type.name)));
    if (const char* ns = detail::elementNamespace(root); std::strcmp(ns, type.ns) != 0)
        throw ESoapError(QStringLiteral("Root element %1 is in namespace \"%2\", not in %3")
                             .arg(QString::fromUtf8(type.name), QString::fromUtf8(ns), QString::fromUtf8(type.ns)));
    std::unique_ptr<TRemotable> obj(type.create());
    r.recordContent(root, *obj, 1);
    return obj;
}

} // namespace

namespace detail {

std::unique_ptr<TRemotable> ReadDocumentOneWalk(const QByteArray& xml, const ClassInfo& type,
                                                const ReaderLimits& limits, ReadReport* report)
{
    Reader r(limits, report);
    r.parseForWalk(xml);
    r.enterRoot();
    return readRoot(r, type);
}

std::unique_ptr<TRemotable> ReadDocumentCheckedFirst(const QByteArray& xml, const ClassInfo& type,
                                                     const ReaderLimits& limits, ReadReport* report)
{
    Reader r(limits, report);
    r.parse(xml);
    return readRoot(r, type);
}

} // namespace detail

std::unique_ptr<TRemotable> ReadDocument(const QByteArray& xml, const ClassInfo& type, const ReaderLimits& limits,
                                         ReadReport* report)
{
    // One walk checks and builds. A document it refuses may have several
    // faults, and which one is reported is fixed (its depth first, then the
    // tree's faults, then its values): it is read again the slow way, which
    // finds them in that order. Warnings are kept only from the read that
    // counts.
    ReadReport seen;
    try {
        auto obj = detail::ReadDocumentOneWalk(xml, type, limits, report ? &seen : nullptr);
        if (report)
            report->warnings += seen.warnings;
        return obj;
    } catch (const ESoapError&) {
    }
    return detail::ReadDocumentCheckedFirst(xml, type, limits, report);
}

} // namespace vorna::soap
