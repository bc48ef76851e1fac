/*
 * Writes a record and everything it holds as an XML document, appended to a growing string in
 * UTF-8 or ISO-8859-1. After start(), a start tag stays open so that attributes and namespace
 * declarations can still be added; the first text, child or end() closes it, and end() writes "/>"
 * for an element left empty. Namespace bindings form a stack: start() and bind() push a prefix
 * declared on the open element, and end() cuts the stack back to where it stood when that element
 * started. WriteDocument gives the order of calls: declaration, root start, record members through
 * valueElement, end, then take().
 */
#include "platform/soap/xml_writer.h"

#include "platform/soap/remotable.h"
#include "platform/soap/soap_array.h"
#include "platform/soap/soap_error.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace vorna::soap {

// An empty name means UTF-8. Only UTF-8 and ISO-8859-1 (also called latin1) are accepted, in any
// letter case.
Encoding encodingFromName(QStringView n)
{
    if (n.compare(u"utf-8", Qt::CaseInsensitive) == 0 || n.isEmpty())
        return Encoding::Utf8;
    if (n.compare(u"ISO-8859-1", Qt::CaseInsensitive) == 0 || n.compare(u"latin1", Qt::CaseInsensitive) == 0)
        return Encoding::Latin1;
    throw ESoapError(QStringLiteral("Unsupported message encoding \"%1\"").arg(n));
}

XmlWriter::XmlWriter(Encoding enc) : enc_(enc)
{
    out_.reserve(4096);
}

XmlWriter::~XmlWriter() = default;

void XmlWriter::declaration()
{
    raw(enc_ == Encoding::Latin1 ? R"(<?xml version="1.0" encoding="ISO-8859-1"?>)"
                                 : R"(<?xml version="1.0" encoding="utf-8"?>)");
}

void XmlWriter::raw(const char* s)
{
    out_.append(s);
}

void XmlWriter::closeStartTag()
{
    if (tagOpen_) {
        out_ += '>';
        tagOpen_ = false;
    }
}

// Searches from the innermost binding outward. The pointer compare settles the case of the very
// same string before strcmp runs. Returns kNone when the namespace is not in scope.
size_t XmlWriter::lookup(const char* ns) const
{
    for (size_t i = bindings_.size(); i-- > 0;)
        if (bindings_[i].ns == ns || std::strcmp(bindings_[i].ns, ns) == 0)
            return i;
    return kNone;
}

// The envelope keeps its customary "s"; every other namespace gets the next
// "qN". Built by appending: GCC 12 at -O3 misreads `"q" + std::string&&`
// as an overflowing copy and -Werror would stop the build.
std::string XmlWriter::prefixFor(const char* ns)
{
    std::string prefix(1, std::strcmp(ns, ns::kSoapEnvelope) == 0 ? 's' : 'q');
    if (prefix[0] == 'q')
        prefix.append(std::to_string(++nextPrefix_));
    return prefix;
}

const std::string& XmlWriter::bind(const char* ns)
{
    size_t i = lookup(ns);
    if (i != kNone)
        return bindings_[i].prefix;
    // A new binding is written as an xmlns attribute, so it needs an open start tag, and it lives
    // until that element ends. xsi and xsd get the fixed prefixes i and d; other namespaces go
    // through prefixFor.
    if (!tagOpen_)
        throw ESoapError(QStringLiteral("Namespace bound outside a start tag"));
    std::string prefix;
    if (std::strcmp(ns, ns::kXsi) == 0)
        prefix = std::string(1, 'i');
    else if (std::strcmp(ns, ns::kXsd) == 0)
        prefix = std::string(1, 'd');
    else
        prefix = prefixFor(ns);
    out_ += " xmlns:";
    out_ += prefix;
    out_ += "=\"";
    escaped(QString::fromUtf8(ns), true);
    out_ += '"';
    bindings_.push_back(Binding{ns, std::move(prefix)});
    // The returned reference points into bindings_ and may move on a later push.
    return bindings_.back().prefix;
}

void XmlWriter::start(const char* ns, const char* elementName)
{
    closeStartTag();
    // mark lets end() drop every binding this element adds, its own included.
    const size_t mark = bindings_.size();
    size_t p = lookup(ns);
    out_ += '<';
    if (p == kNone) {
        // Bind the namespace on this very element: write the tag name after
        // the declaration is known, so reserve the spot by writing it now.
        bindings_.push_back(Binding{ns, prefixFor(ns)});
        p = bindings_.size() - 1;
        out_ += bindings_[p].prefix;
        out_ += ':';
        name(elementName);
        out_ += " xmlns:";
        out_ += bindings_[p].prefix;
        out_ += "=\"";
        escaped(QString::fromUtf8(ns), true);
        out_ += '"';
    } else {
        out_ += bindings_[p].prefix;
        out_ += ':';
        name(elementName);
    }
    // p indexes a binding that stays in place while this element is open, because inner elements
    // push and pop only above mark; end() uses it for the end tag's prefix.
    open_.push_back(Open{p, elementName, mark});
    tagOpen_ = true;
}

void XmlWriter::startUnqualified(const char* elementName)
{
    closeStartTag();
    out_ += '<';
    name(elementName);
    // kNone as the prefix makes end() write the end tag without one.
    open_.push_back(Open{kNone, elementName, bindings_.size()});
    tagOpen_ = true;
}

void XmlWriter::attribute(const char* ns, const char* attrName, QStringView value)
{
    if (!tagOpen_)
        throw ESoapError(QStringLiteral("Attribute written outside a start tag"));
    // A null ns writes the attribute without a prefix. The prefix is copied because a later bind
    // may move bindings_.
    std::string prefix = ns ? bind(ns) : std::string();
    out_ += ' ';
    if (!prefix.empty()) {
        out_ += prefix;
        out_ += ':';
    }
    name(attrName);
    out_ += "=\"";
    escaped(value, true);
    out_ += '"';
}

// Binds xsi on the open tag if needed; like any attribute, it needs the start tag still open.
void XmlWriter::nil()
{
    attribute(ns::kXsi, "nil", u"true");
}

void XmlWriter::text(QStringView s)
{
    closeStartTag();
    escaped(s, false);
}

void XmlWriter::utf8Text(const char* s)
{
    closeStartTag();
    // Member names are plain ASCII apart from a few accented letters; the
    // ASCII ones go straight through.
    const char* p = s;
    // A name that is all ASCII and holds none of &, < or > is copied as is; a double quote needs
    // no escape outside attributes. Anything else goes through escaped, which also converts to
    // ISO-8859-1.
    while (*p && (static_cast<unsigned char>(*p) < 0x80) && *p != '&' && *p != '<' && *p != '>')
        ++p;
    if (!*p) {
        out_.append(s, size_t(p - s));
        return;
    }
    escaped(QString::fromUtf8(s), false);
}

void XmlWriter::end()
{
    // Requires an open element. If its start tag is still open, nothing was written inside it, so
    // it becomes self-closing.
    const Open o = open_.back();
    open_.pop_back();
    if (tagOpen_) {
        out_ += "/>";
        tagOpen_ = false;
    } else {
        out_ += "</";
        if (o.prefix != kNone) {
            out_ += bindings_[o.prefix].prefix;
            out_ += ':';
        }
        name(o.name);
        out_ += '>';
    }
    // Drops the bindings declared on this element, restoring its parent's scope.
    bindings_.resize(o.bindings);
}

void XmlWriter::name(const char* utf8)
{
    // Non-ASCII names are copied as received UTF-8 when the output is UTF-8. For ISO-8859-1 they
    // are converted by escaped, which refuses characters above U+FF.
    const char* p = utf8;
    while (*p && static_cast<unsigned char>(*p) < 0x80)
        ++p;
    if (!*p || enc_ == Encoding::Utf8) {
        out_.append(utf8);
        return;
    }
    escaped(QString::fromUtf8(utf8), false);
}

void XmlWriter::escaped(QStringView s, bool inAttribute)
{
    const char16_t* p = s.utf16();
    const char16_t* const e = p + s.size();
    while (p < e) {
        // Plain ASCII runs are copied in one go.
        const char16_t* run = p;
        // The run stops at controls, non-ASCII units and the four characters that may need
        // escaping. The copy narrows each UTF-16 unit to one byte, which is exact below 0x80.
        while (p < e && *p >= 0x20 && *p < 0x80 && *p != u'&' && *p != u'<' && *p != u'>' && *p != u'"')
            ++p;
        if (p > run) {
            const size_t n = size_t(p - run);
            const size_t at = out_.size();
            out_.resize(at + n);
            char* d = out_.data() + at;
            for (size_t k = 0; k < n; ++k)
                d[k] = char(run[k]);
        }
        if (p == e)
            break;
        const char16_t c = *p++;
        switch (c) {
        case u'&': out_ += "&amp;"; continue;
        case u'<': out_ += "&lt;"; continue;
        case u'>': out_ += "&gt;"; continue;
        case u'"': out_ += inAttribute ? "&quot;" : "\""; continue;
        // In attributes, tab and line feed are written as references so that attribute-value
        // normalisation does not turn them into spaces; in text they pass through.
        case u'\t': out_ += inAttribute ? "&#9;" : "\t"; continue;
        case u'\n': out_ += inAttribute ? "&#10;" : "\n"; continue;
        case u'\r': out_ += "&#13;"; continue;  // survives end-of-line normalisation
        default: break;
        }
        // A surrogate pair becomes one code point; a half on its own is refused.
        char32_t cp = c;
        if (QChar::isHighSurrogate(c)) {
            if (p == e || !QChar::isLowSurrogate(*p))
                throw ESoapError(QStringLiteral("Text holds an unpaired surrogate and cannot be written as XML"));
            cp = QChar::surrogateToUcs4(c, *p++);
        } else if (QChar::isLowSurrogate(c)) {
            throw ESoapError(QStringLiteral("Text holds an unpaired surrogate and cannot be written as XML"));
        }
        // Past the switch, the only code points below 0x20 are controls other than tab, line feed
        // and carriage return. Everything that passes here is 0x80 or more.
        if (cp < 0x20 || cp == 0xFFFE || cp == 0xFFFF)
            throw ESoapError(QStringLiteral("Character U+%1 is not allowed in XML text")
                                 .arg(QString::number(uint(cp), 16).toUpper().rightJustified(4, u'0')));
        // In Latin-1, the byte equals the code point up to 0xFF; beyond that, the text cannot be
        // written.
        if (enc_ == Encoding::Latin1) {
            if (cp > 0xFF)
                throw ESoapError(QStringLiteral("Character '%1' (U+%2) cannot be represented in ISO-8859-1")
                                     .arg(QString::fromUcs4(&cp, 1))
                                     .arg(QString::number(uint(cp), 16).toUpper().rightJustified(4, u'0')));
            out_ += char(cp);
        } else if (cp < 0x800) {
            out_ += char(0xC0 | (cp >> 6));
            out_ += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            // Example: U+20AC takes this branch and is written E2 82 AC.
            out_ += char(0xE0 | (cp >> 12));
            out_ += char(0x80 | ((cp >> 6) & 0x3F));
            out_ += char(0x80 | (cp & 0x3F));
        } else {
            out_ += char(0xF0 | (cp >> 18));
            out_ += char(0x80 | ((cp >> 12) & 0x3F));
            out_ += char(0x80 | ((cp >> 6) & 0x3F));
            out_ += char(0x80 | (cp & 0x3F));
        }
    }
}

namespace {

template <class T>
void appendNumber(std::string& out, T v)
{
    // to_chars with no format writes the shortest form that reads back to the same value, so 0.1
    // is written as 0.1; 32 bytes hold any int, long long or double written this way.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, size_t(r.ptr - buf));
}

const char* xsdTypeOf(const QVariant& v)
{
    // Names the xsd type written into xsi:type; any other variant type is written as a string.
    switch (v.typeId()) {
    case QMetaType::Int: return "int";
    case QMetaType::LongLong: return "long";
    case QMetaType::Double: return "double";
    case QMetaType::Bool: return "boolean";
    case QMetaType::QDateTime: return "dateTime";
    case QMetaType::QByteArray: return "base64Binary";
    default: return "string";
    }
}

} // namespace

void XmlWriter::simpleContent(const TypeRef& type, const Slot& value)
{
    // An empty string leaves the start tag open, so end() writes a self-closing element.
    if (type.kind == Kind::String && value.s.isEmpty())
        return;  // an empty element
    closeStartTag();
    switch (type.kind) {
    case Kind::String: escaped(value.s, false); break;
    case Kind::Int: appendNumber(out_, value.v.i); break;
    case Kind::Long: appendNumber(out_, value.v.l); break;
    case Kind::Double:
        // NaN and the infinities use the xsd:double spellings NaN, INF and -INF.
        if (std::isnan(value.v.d))
            out_ += "NaN";
        else if (std::isinf(value.v.d))
            out_ += value.v.d < 0 ? "-INF" : "INF";
        else
            appendNumber(out_, value.v.d);
        break;
    case Kind::Boolean: out_ += value.v.b ? "true" : "false"; break;
    case Kind::Enum: {
        const EnumInfo& e = *type.enumType;
        // The value indexes members, so it must lie in 0 to count - 1; the member's name is
        // written as the text.
        if (value.v.i < 0 || value.v.i >= e.count)
            throw ESoapError(QStringLiteral("Value %1 is not a member of enumeration %2")
                                 .arg(value.v.i)
                                 .arg(QString::fromUtf8(e.name)));
        utf8Text(e.members[value.v.i]);
        break;
    }
    default: break;
    }
}

void XmlWriter::valueElement(const char* ns, const char* elementName, const TypeRef& type, const Slot& value,
                             bool nillable, bool required)
{
    // Simple kinds are always written, even when empty or zero; they are never nil and never
    // omitted.
    switch (type.kind) {
    case Kind::String:
    case Kind::Int:
    case Kind::Long:
    case Kind::Double:
    case Kind::Boolean:
    case Kind::Enum:
        ns ? start(ns, elementName) : startUnqualified(elementName);
        simpleContent(type, value);
        end();
        return;
    default: break;
    }
    const Owned* obj = value.obj.get();
    // A missing object is written as nil when nillable, refused when required, and otherwise left
    // out with no element at all.
    if (!obj) {
        if (nillable) {
            ns ? start(ns, elementName) : startUnqualified(elementName);
            nil();
            end();
        } else if (required) {
            throw ESoapError(QStringLiteral("Element %1 requires a value").arg(QString::fromUtf8(elementName)));
        }
        return;
    }
    ns ? start(ns, elementName) : startUnqualified(elementName);
    switch (type.kind) {
    case Kind::DateTime: text(static_cast<const TXSDateTime*>(obj)->NativeToXS()); break;
    case Kind::Decimal: text(static_cast<const TXSDecimal*>(obj)->DecimalString()); break;
    case Kind::StreamBody: {
        closeStartTag();
        // The bytes are written as base64, which is plain ASCII and needs no escaping.
        const QByteArray b64 = static_cast<const BytesBox*>(obj)->bytes.toBase64();
        out_.append(b64.constData(), size_t(b64.size()));
        break;
    }
    case Kind::AnyType: {
        const QVariant& v = static_cast<const VariantBox*>(obj)->value;
        if (v.isNull()) {
            nil();
            break;
        }
        // d is read while the xsi:type argument is built, before attribute() binds xsi. The value
        // then reads like d:int when xsd was bound here.
        const std::string& d = bind(ns::kXsd);
        attribute(ns::kXsi, "type", QString::fromUtf8(d + ':' + xsdTypeOf(v)));
        switch (v.typeId()) {
        case QMetaType::Bool: text(v.toBool() ? u"true" : u"false"); break;
        case QMetaType::QDateTime: text(TXSDateTime(v.toDateTime()).NativeToXS()); break;
        case QMetaType::QByteArray: text(QString::fromLatin1(v.toByteArray().toBase64())); break;
        case QMetaType::Double: {
            Slot s;
            s.v.d = v.toDouble();
            simpleContent(TypeRef{Kind::Double}, s);
            break;
        }
        default: text(v.toString()); break;
        }
        break;
    }
    case Kind::Record: {
        const auto* rec = static_cast<const TRemotable*>(obj);
        // The record's namespace is declared on its own element, so its members, written in that
        // namespace, use the prefix without declaring it again.
        bind(rec->classInfo().ns);
        recordContent(*rec);
        break;
    }
    case Kind::List: listContent(*type.listType, *static_cast<const TArrayBase*>(obj)); break;
    default: break;
    }
    end();
}

void XmlWriter::listContent(const ListInfo& list, const TArrayBase& items)
{
    // An empty list writes nothing inside the element. Otherwise list.ns is bound on the list
    // element, so every item reuses its prefix.
    if (items.isEmpty())
        return;
    bind(list.ns);
    // Items of record lists may be nil; simple items always carry a value.
    const bool nillableItems = list.item.kind == Kind::Record || list.item.kind == Kind::AnyType;
    for (int i = 0; i < items.size(); ++i)
        valueElement(list.ns, list.itemName, list.item, items.item(i), nillableItems);
}

void XmlWriter::recordContent(const TRemotable& obj)
{
    const ClassInfo& info = obj.classInfo();
    for (int i = 0; i < info.memberCount; ++i) {
        const MemberInfo& m = info.members[i];
        const Slot& s = obj.slot(i);
        // A member with the specified flag is written only when it is set, and such a member is
        // never required. The others are required, though a nillable one is written as nil
        // instead.
        if (hasSpecifiedFlag(m.occurs) && !s.specified)
            continue;
        valueElement(info.ns, m.name, m.type, s, isNillable(m.occurs), !hasSpecifiedFlag(m.occurs));
    }
}

QByteArray XmlWriter::take()
{
    // Output with unclosed elements is refused. out_ is cleared, so the text is handed over once.
    if (!open_.empty())
        throw ESoapError(QStringLiteral("Document ends with open elements"));
    QByteArray r(out_.data(), qsizetype(out_.size()));
    out_.clear();
    return r;
}

QByteArray WriteDocument(const TRemotable& obj, Encoding enc)
{
    // The root element is the record itself, in its class namespace, which start() binds on it.
    XmlWriter w(enc);
    w.declaration();
    w.start(obj.classInfo().ns, obj.classInfo().name);
    w.recordContent(obj);
    w.end();
    return w.take();
}

} // namespace vorna::soap
