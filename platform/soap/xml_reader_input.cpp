/*
 * Turns received bytes into UTF-8 text and checks the parsed tree for what the parser lets pass.
 * DecodeDocument picks the encoding from byte order marks, opening bytes and the XML declaration,
 * converts to UTF-8 and refuses bad bytes or characters. CheckNesting bounds element depth over
 * the text alone, before any tree exists. CheckTree checks the top-level nodes, then walks the
 * tree with TreeCheck. TreeCheck expands references in place and keeps a NamespaceScope of prefix
 * bindings that grows as elements are entered and is cut back to a mark as they are left. Every
 * refusal is an ESoapError.
 */
#include "platform/soap/xml_reader_input.h"

#include "platform/soap/soap_error.h"

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorna::soap::detail {

namespace {

bool startsWith(const QByteArray& b, const char* prefix, qsizetype n)
{
    return b.size() >= n && std::memcmp(b.constData(), prefix, size_t(n)) == 0;
}

bool isSpace(char c)
{
    // The four XML whitespace characters; the rest of the file uses this for declarations, tag
    // names and blank top-level text.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool named(const QByteArray& name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (name.compare(n, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The encoding named by the XML declaration at the start of `t`; empty when
// there is no declaration or it names none.
QByteArray declaredEncoding(std::string_view t)
{
    // The declaration must open the text, and "<?xml" must be followed by whitespace, so
    // "<?xml-stylesheet" is not taken for one.
    if (t.size() < 6 || t.substr(0, 5) != "<?xml" || !isSpace(t[5]))
        return {};
    const size_t end = t.find("?>");
    if (end == std::string_view::npos)
        return {};  // the parser reports the unfinished declaration
    // decl starts at the whitespace after "<?xml", so any "encoding" found lies at offset 1 or
    // more and decl[at - 1] is in range.
    const std::string_view decl = t.substr(5, end - 5);
    for (size_t at = decl.find("encoding"); at != std::string_view::npos; at = decl.find("encoding", at + 8)) {
        // A match must follow whitespace, so a longer name that merely ends in "encoding" is
        // skipped and the search goes on past it.
        if (!isSpace(decl[at - 1]))
            continue;
        size_t p = at + 8;
        while (p < decl.size() && isSpace(decl[p]))
            ++p;
        if (p == decl.size() || decl[p] != '=')
            continue;
        ++p;
        while (p < decl.size() && isSpace(decl[p]))
            ++p;
        // The value must be quoted, and closed by the same quote: for encoding='latin1', close is
        // the second apostrophe and latin1 is returned. A missing equals sign moves the search on,
        // but an unquoted or unclosed value is refused.
        const size_t close = p < decl.size() && (decl[p] == '"' || decl[p] == '\'') ? decl.find(decl[p], p + 1)
                                                                                    : std::string_view::npos;
        if (close == std::string_view::npos)
            throw ESoapError(QStringLiteral("Malformed XML: the encoding declaration is not a quoted name"));
        return QByteArray(decl.data() + p + 1, qsizetype(close - p - 1));
    }
    return {};
}

// Offset of the first byte of `b` that does not begin a valid UTF-8 sequence.
qsizetype firstInvalidUtf8(const QByteArray& b)
{
    qsizetype i = 0;
    while (i < b.size()) {
        const auto lead = static_cast<unsigned char>(b[i]);
        // The length the lead byte announces. A stray continuation byte is taken as length 2 and
        // fails the validity check, so its own offset is returned. With 'a', 0xC3, 0xA9, 0xFF the
        // loop steps 1, then 2, and stops at 3 because four bytes do not fit.
        const qsizetype n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (i + n > b.size() || !QByteArrayView(b.constData() + i, n).isValidUtf8())
            return i;
        i += n;
    }
    // Equals the size only for valid input; DecodeDocument calls this only after the whole body
    // failed the validity check.
    return i;
}

// XML 1.0 allows tab, line feed and carriage return among the C0 controls,
// and neither U+FFFE nor U+FFFF.
void checkCharacters(const QByteArray& utf8)
{
    // Works on UTF-8 bytes. Every byte of a multi-byte sequence is 0x80 or above, so a byte below
    // 0x20 is always a C0 control character itself.
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.constData());
    const qsizetype n = utf8.size();
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            throw ESoapError(QStringLiteral("Malformed XML: character U+%1 at offset %2 is not allowed in XML")
                                 .arg(QString::number(c, 16).toUpper().rightJustified(4, u'0'))
                                 .arg(i));
        // EF BF BE and EF BF BF are the UTF-8 forms of U+FFFE and U+FFFF; offsets in the messages
        // count bytes of the checked text.
        if (c == 0xEF && i + 2 < n && p[i + 1] == 0xBF && (p[i + 2] == 0xBE || p[i + 2] == 0xBF))
            throw ESoapError(QStringLiteral("Malformed XML: character U+%1 at offset %2 is not allowed in XML")
                                 .arg(p[i + 2] == 0xBE ? QStringLiteral("FFFE") : QStringLiteral("FFFF"))
                                 .arg(i));
    }
}

// Whether `b` is valid UTF-8 (shortest forms, no surrogates, nothing past
// U+10FFFF) holding only characters XML allows: one pass in place of a
// validity pass and a character pass. Plain ASCII goes eight bytes at a
// time, sixteen where SSE2 is. A false answer says only that one of the two
// checks fails: the caller runs them one by one to say which, and where.
bool isCleanUtf8(const QByteArray& b)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData());
    const unsigned char* const e = p + b.size();
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    while (p < e) {
#if defined(__SSE2__)
        if (e - p >= 16) {
            // As signed bytes, those at or above 0x80 are negative: one
            // compare finds them and the controls.
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const int mask = _mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)));
            // Past the plain bytes, to the first that needs a look.
            p += mask == 0 ? 16 : __builtin_ctz(unsigned(mask));
            // With a flagged byte, p now points at it and falls through, so the byte-by-byte
            // checks below are the ones that look at it.
            if (mask == 0)
                continue;
        }
#endif
        // Subtracting 0x20 from a byte below 0x20 wraps to 0xE0 or above, and a byte at or above
        // 0x80 already has its top bit, so either sets a bit of kHigh. Bytes from 0x20 to 0x7F
        // never borrow: 0x41 becomes 0x21 and passes, 0x0A becomes 0xEA and fails. A failing word
        // is looked at one byte at a time.
        if (e - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            // No byte at or above 0x80 and none below 0x20.
            if (((w | (w - kOnes * 0x20)) & kHigh) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned char c = *p;
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return false;
            ++p;
            continue;
        }
        const std::ptrdiff_t left = e - p;
        // Lead bytes C2 to DF take one continuation byte. C0 and C1 could only start overlong
        // forms, so they fall to the final refusal, as do 80 to BF and F5 to FF.
        if (c >= 0xC2 && c <= 0xDF) {
            if (left < 2 || (p[1] & 0xC0) != 0x80)
                return false;
            p += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            if (left < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80)
                return false;
            // Below 0x800 is an overlong form (E0 80 80 decodes to 0), D800 to DFFF are
            // surrogates, and FFFE and FFFF are not XML characters.
            const char32_t u = char32_t(c & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | char32_t(p[2] & 0x3F);
            if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF) || u == 0xFFFE || u == 0xFFFF)
                return false;
            p += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            if (left < 4 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80 || (p[3] & 0xC0) != 0x80)
                return false;
            const char32_t u = char32_t(c & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6
                             | char32_t(p[3] & 0x3F);
            // Below 0x10000 is overlong and above 0x10FFFF is past Unicode: F4 90 80 80 decodes to
            // 0x110000 and is refused.
            if (u < 0x10000 || u > 0x10FFFF)
                return false;
            p += 4;
        } else {
            return false;
        }
    }
    return true;
}

QByteArray fromUtf16(const QByteArray& body, bool bigEndian)
{
    // Any byte order mark is already removed, so an odd size means the last unit is cut in half.
    if (body.size() % 2 != 0)
        throw ESoapError(QStringLiteral("Document is not valid UTF-16: it ends in the middle of a character"));
    QStringDecoder decoder(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
                           QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(body);
    if (decoder.hasError())
        throw ESoapError(QStringLiteral("Document is not valid UTF-16"));
    // Unpaired surrogates are checked in the decoded text: a high one counts only when a low one
    // follows at once. The offset reported is in bytes, two per unit, counted after any mark.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            throw ESoapError(QStringLiteral("Document is not valid UTF-16: unpaired surrogate at offset %1")
                                 .arg(2 * i));
    }
    // UTF-8 for declaredEncoding and the parser; DecodeDocument still runs checkCharacters on it.
    return text.toUtf8();
}

[[noreturn]] void unsupported(const QByteArray& name)
{
    // The name comes from the document, so at most 64 bytes of it go into the message.
    throw ESoapError(QStringLiteral("Document encoding \"%1\" is not supported (UTF-8, UTF-16 and ISO-8859-1 are)")
                         .arg(QString::fromLatin1(name.left(64))));
}

} // namespace

QByteArray DecodeDocument(const QByteArray& bytes)
{
    QByteArray utf8;
    // These patterns are refused by name before the UTF-16 tests run. The order matters: one of
    // them begins with the same two bytes as a UTF-16 byte order mark.
    if (startsWith(bytes, "\x00\x00\xfe\xff", 4) || startsWith(bytes, "\xff\xfe\x00\x00", 4) ||
        startsWith(bytes, "\x00\x00\x00\x3c", 4) || startsWith(bytes, "\x3c\x00\x00\x00", 4))
        unsupported("UTF-32");
    if (startsWith(bytes, "\x4c\x6f\xa7\x94", 4))
        unsupported("EBCDIC");
    // le and be pick UTF-16 and its byte order, either from a two-byte mark or from the opening
    // bytes of a declaration; be goes to fromUtf16 as bigEndian.
    const bool le = startsWith(bytes, "\xff\xfe", 2) || startsWith(bytes, "\x3c\x00\x3f\x00", 4);
    const bool be = startsWith(bytes, "\xfe\xff", 2) || startsWith(bytes, "\x00\x3c\x00\x3f", 4);
    if (le || be) {
        // Only a mark is dropped before decoding; without one, the declaration's own bytes are the
        // start of the text.
        const bool bom = startsWith(bytes, "\xff\xfe", 2) || startsWith(bytes, "\xfe\xff", 2);
        utf8 = fromUtf16(bom ? bytes.mid(2) : bytes, be);
        const QByteArray declared = declaredEncoding(std::string_view(utf8.constData(), size_t(utf8.size())));
        // Once in UTF-16, the declaration may name a UTF-16 form or nothing at all.
        if (!declared.isEmpty() && !named(declared, {"UTF-16", "UTF-16LE", "UTF-16BE"}))
            throw ESoapError(QStringLiteral("Document is UTF-16 but declares the encoding \"%1\"")
                                 .arg(QString::fromLatin1(declared.left(64))));
        // Without a mark, the opening bytes alone are not enough: the declaration must also name
        // an encoding.
        if (!bom && declared.isEmpty())
            throw ESoapError(QStringLiteral("Document is UTF-16 without a byte order mark or an encoding declaration"));
    } else {
        // The UTF-8 path drops the mark, if any, and reads the declaration from the bytes after
        // it.
        const bool bom = startsWith(bytes, "\xef\xbb\xbf", 3);
        const QByteArray body = bom ? bytes.mid(3) : bytes;
        const QByteArray declared = declaredEncoding(std::string_view(body.constData(), size_t(body.size())));
        if (declared.isEmpty() || named(declared, {"UTF-8", "UTF8"})) {
            // Valid, clean input is returned as is, with no checkCharacters run. When it fails,
            // the two checks run one by one, so the message says which one failed and where.
            if (isCleanUtf8(body))
                return body;
            if (!QByteArrayView(body).isValidUtf8())
                throw ESoapError(QStringLiteral("Document is not valid UTF-8: invalid byte at offset %1")
                                     .arg(firstInvalidUtf8(body) + (bom ? 3 : 0)));
            utf8 = body;
        } else if (bom) {
            throw ESoapError(QStringLiteral("Document has a UTF-8 byte order mark but declares the encoding \"%1\"")
                                 .arg(QString::fromLatin1(declared.left(64))));
        } else if (named(declared, {"ISO-8859-1", "ISO_8859-1", "ISO8859-1", "latin1", "latin-1", "l1"})) {
            checkCharacters(body);  // the controls are the same bytes
            // Each Latin-1 byte maps to the code point of the same value, so this conversion
            // cannot fail.
            utf8 = QString::fromLatin1(body).toUtf8();
        } else if (named(declared, {"US-ASCII", "ASCII"})) {
            // US-ASCII is accepted only when every byte is below 0x80; the bytes are then already
            // UTF-8.
            for (qsizetype i = 0; i < body.size(); ++i)
                if (static_cast<unsigned char>(body[i]) >= 0x80)
                    throw ESoapError(QStringLiteral("Document declared US-ASCII has a byte outside it at offset %1")
                                         .arg(i));
            utf8 = body;
        } else if (named(declared, {"UTF-16", "UTF-16LE", "UTF-16BE"})) {
            throw ESoapError(QStringLiteral("Document declares the encoding \"%1\" but is not UTF-16 encoded")
                                 .arg(QString::fromLatin1(declared)));
        } else {
            unsupported(declared);
        }
    }
    // Every path that reaches this line refuses control characters and U+FFFE/U+FFFF here, after
    // conversion.
    checkCharacters(utf8);
    return utf8;
}

namespace {

// The element is named by its local name, cut at 64 bytes of its
// qualified name.
[[noreturn]] void tooDeep(std::string_view qname, int maxDepth)
{
    // The cut to 64 bytes comes before the colon search; for example, soap:Envelope is shown as
    // Envelope.
    qname = qname.substr(0, 64);
    if (const size_t colon = qname.find(':'); colon != std::string_view::npos)
        qname.remove_prefix(colon + 1);
    throw ESoapError(QStringLiteral("Document nested too deeply at element %1 (limit %2 levels)")
                         .arg(QString::fromUtf8(qname.data(), qsizetype(qname.size())))
                         .arg(maxDepth));
}

} // namespace

void CheckNesting(std::string_view t, int maxDepth)
{
    const char* p = t.data();
    const char* const e = p + t.size();
    // Skips past `terminator`; at the end when it is missing (the parser
    // reports that).
    const auto skipPast = [&](const char* terminator) {
        const std::string_view rest(p, size_t(e - p));
        const size_t at = rest.find(terminator);
        p = at == std::string_view::npos ? e : p + at + std::strlen(terminator);
    };
    // Counts open elements seen so far. End tags lower it, clamped at 0, so stray end tags in
    // malformed text cannot drive it negative.
    int depth = 0;
    while (p < e) {
        p = static_cast<const char*>(std::memchr(p, '<', size_t(e - p)));
        if (!p)
            return;
        ++p;
        const std::string_view rest(p, size_t(e - p));
        // Markup that is not an element is skipped whole, so a "<" inside a comment, CDATA section
        // or processing instruction is never taken for a tag.
        if (rest.starts_with('/')) {
            depth = depth > 0 ? depth - 1 : 0;
        } else if (rest.starts_with('?')) {
            skipPast("?>");
        } else if (rest.starts_with("!--")) {
            skipPast("-->");
        } else if (rest.starts_with("![CDATA[")) {
            skipPast("]]>");
        } else if (rest.starts_with('!')) {
            skipPast(">");  // document type declaration, refused once parsed
        } else {
            // Scans a start tag to its ">" and ignores any ">" inside a quoted attribute value, so
            // <a b='x>y'> ends at its last ">".
            const char* name = p;
            char quote = 0;
            for (; p < e; ++p) {
                if (quote) {
                    if (*p == quote)
                        quote = 0;
                } else if (*p == '"' || *p == '\'') {
                    quote = *p;
                } else if (*p == '>') {
                    break;
                }
            }
            // An unterminated tag ends the scan; the parser reports it.
            if (p == e)
                return;
            // A tag ending in "/>" is empty: it is checked against the limit but does not raise
            // the depth.
            const bool empty = p[-1] == '/';
            // The limit applies to the depth the element would sit at. With maxDepth 2, <a><b><c/>
            // puts a at depth 1 and b at depth 2; c would be at 3, so it is refused and named c.
            if (depth + 1 > maxDepth) {
                const char* nameEnd = name;
                while (nameEnd < p && !isSpace(*nameEnd) && *nameEnd != '/' && *nameEnd != '>')
                    ++nameEnd;
                tooDeep(std::string_view(name, size_t(nameEnd - name)), maxDepth);
            }
            if (!empty)
                ++depth;
            ++p;
        }
    }
}

namespace {

[[noreturn]] void malformed(const QString& what)
{
    throw ESoapError(QStringLiteral("Malformed XML: ") + what);
}

QString shownName(const char* s)
{
    // At most 64 bytes of a name go into messages.
    return QString::fromUtf8(s, qsizetype(std::min<size_t>(std::strlen(s), 64)));
}

bool isXmlChar(char32_t c)
{
    // The XML 1.0 character ranges: tab, line feed, carriage return, and everything from U+20 up
    // except surrogates, U+FFFE and U+FFFF.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

void appendUtf8(std::string& out, char32_t c)
{
    // Encodes one code point in 1 to 4 bytes; callers pass only values isXmlChar accepted.
    // Example: U+E9 becomes C3 A9.
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// `s` with its references replaced; messages name the element `at` is or
// whose text it is. False when `s` holds none, so
// nothing needs replacing.
bool expandReferences(const char* s, std::string& out, pugi::xml_node at)
{
    // For a text node, `at` is the text itself, so messages name its parent element.
    const auto element = [at] { return at.type() == pugi::node_element ? at : at.parent(); };
    const char* amp = std::strchr(s, '&');
    if (!amp)
        return false;
    // out starts with the text before the first "&". When there is no "&", out is left untouched
    // and the caller keeps the value.
    out.assign(s, size_t(amp - s));
    for (const char* p = amp; *p;) {
        if (*p != '&') {
            out += *p++;
            continue;
        }
        const char* semi = p + 1;
        // A reference must end in ";" within 16 bytes of its "&", before any other "&" or "<". So
        // "a & b" finds no ";" before the end and is refused, as is a name that is too long.
        while (*semi && *semi != ';' && *semi != '&' && *semi != '<' && semi - p < 16)
            ++semi;
        if (*semi != ';')
            malformed(QStringLiteral("\"&\" that does not begin a reference in element %1")
                          .arg(shownName(element().name())));
        const std::string_view ref(p + 1, size_t(semi - p - 1));
        const QString shown = QStringLiteral("&") + QString::fromUtf8(ref.data(), qsizetype(ref.size())) + u';';
        if (ref == "amp") {
            out += '&';
        } else if (ref == "lt") {
            out += '<';
        } else if (ref == "gt") {
            out += '>';
        } else if (ref == "apos") {
            out += '\'';
        } else if (ref == "quot") {
            out += '"';
        } else if (ref.starts_with('#')) {
            // A numeric reference is either "#x" and hex digits (the x only in lower case) or "#"
            // and decimal digits; at least one digit is needed.
            const bool hex = ref.size() > 1 && ref[1] == 'x';
            const std::string_view digits = ref.substr(hex ? 2 : 1);
            char32_t c = 0;
            bool ok = !digits.empty();
            for (char d : digits) {
                int v = -1;
                if (d >= '0' && d <= '9')
                    v = d - '0';
                else if (hex && d >= 'a' && d <= 'f')
                    v = d - 'a' + 10;
                else if (hex && d >= 'A' && d <= 'F')
                    v = d - 'A' + 10;
                // c is at most 0x10FFFF before each multiply, so it cannot overflow; a larger
                // result is refused by isXmlChar. Example: &#x41; gives 0x41, and &#xD800; is a
                // surrogate and refused.
                if (v < 0 || c > 0x10FFFF) {
                    ok = false;
                    break;
                }
                c = c * (hex ? 16 : 10) + char32_t(v);
            }
            if (!ok || !isXmlChar(c))
                malformed(QStringLiteral("%1 in element %2 is not a character XML allows").arg(shown, shownName(element().name())));
            appendUtf8(out, c);
        } else {
            malformed(QStringLiteral("%1 in element %2 refers to an entity that is not declared (only &amp;, &lt;, "
                                     "&gt;, &apos; and &quot; are)")
                          .arg(shown, shownName(element().name())));
        }
        // Resumes after the ";". Expanded characters are never rescanned, so &amp;lt; yields the
        // text &lt;.
        p = semi + 1;
    }
    return true;
}

// Checks a qualified name (element or attribute) and returns its prefix.
// Names are a few characters: scanned in place.
std::string_view prefixOf(const char* qname, const char* what, const char* element)
{
    // Without a colon, the name has no prefix and an empty view is returned. With one, both parts
    // must be non-empty and the local part must hold no second colon: xsi:type gives xsi, while
    // :a, a: and a:b:c are refused.
    const char* colon = qname;
    while (*colon && *colon != ':')
        ++colon;
    if (!*colon)
        return {};
    bool valid = colon != qname && colon[1];
    for (const char* p = colon + 1; valid && *p; ++p)
        valid = *p != ':';
    if (!valid)
        malformed(QStringLiteral("%1 name %2 in element %3 is not a qualified name")
                      .arg(QLatin1StringView(what), shownName(qname), shownName(element)));
    return std::string_view(qname, size_t(colon - qname));
}

bool isBlank(const char* s)
{
    for (; *s; ++s)
        if (!isSpace(*s))
            return false;
    return true;
}

bool isXmlns(const char* an)
{
    // Matches xmlns and xmlns:anything. The comparisons stop at the first mismatch, so a shorter
    // name is never read past its terminator.
    return an[0] == 'x' && an[1] == 'm' && an[2] == 'l' && an[3] == 'n' && an[4] == 's' && (an[5] == '\0' || an[5] == ':');
}

} // namespace

// Bindings from index `element` onward belong to the element being entered, so only those are
// searched for a duplicate; an outer element's binding of the same prefix is shadowed instead.
void NamespaceScope::declare(std::string_view prefix, const char* uri, size_t element)
{
    // A prefix declared twice on one element keeps its first binding, as a
    // lookup through the element's attributes finds it.
    for (size_t i = element; i < bindings_.size(); ++i)
        if (bindings_[i].prefix == prefix)
            return;
    // A new binding may shadow the prefix cached by find, so the cache is dropped.
    bindings_.push_back(Binding{prefix, uri});
    known_ = false;
}

// A cached hit needs the same prefix as the last lookup and no declare or leave since. The search
// runs from the innermost binding outward, so the nearest declaration wins. The xml prefix is
// bound without any declaration, but that lookup is not cached.
const char* NamespaceScope::find(std::string_view prefix)
{
    // Prefixes are a few characters: compared in place.
    if (known_ && prefix.size() == knownPrefix_.size()) {
        size_t i = 0;
        while (i < prefix.size() && prefix[i] == knownPrefix_[i])
            ++i;
        if (i == prefix.size())
            return knownUri_;
    }
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it)
        if (it->prefix == prefix) {
            knownPrefix_ = prefix;
            knownUri_ = it->uri;
            known_ = true;
            return knownUri_;
        }
    if (prefix == "xml")
        return "http://www.w3.org/XML/1998/namespace";
    return nullptr;
}

// One search of the whole text: with no "&" anywhere, no attribute or text can hold a reference,
// and every expansion is skipped.
TreeCheck::TreeCheck(std::string_view utf8, int maxDepth)
    : maxDepth_(maxDepth), references_(utf8.find('&') != std::string_view::npos)
{
}

size_t TreeCheck::enter(pugi::xml_node n, const char* name, const char* local, pugi::xml_attribute attributes,
                        int depth)
{
    // The caller counts the depth, with the root as 1.
    if (depth > maxDepth_)
        tooDeep(name, maxDepth_);
    // The scope size before this element's declarations; leave(mark) removes them again.
    const size_t mark = scope_.size();
    const bool hasAttributes = attributes;
    // In this first pass, values are expanded before they are read as namespace names, so a
    // declaration binds the expanded value. Attribute prefixes are checked in the second pass,
    // once every declaration on this element is in scope, since a declaration may follow the
    // attribute that uses it.
    for (pugi::xml_attribute a = attributes; hasAttributes && a; a = a.next_attribute()) {
        if (references_ && expandReferences(a.value(), buffer_, n))
            a.set_value(buffer_.c_str());
        const char* an = a.name();
        if (!isXmlns(an))
            continue;
        // Bare xmlns sets the default namespace and may be empty; a prefixed declaration below may
        // not be empty.
        if (an[5] == '\0') {
            scope_.declare({}, a.value(), mark);
            continue;
        }
        const std::string_view prefix(an + 6);
        if (prefix.empty() || prefix.find(':') != std::string_view::npos)
            malformed(QStringLiteral("namespace declaration %1 in element %2 is not a qualified name")
                          .arg(shownName(an), shownName(name)));
        if (!*a.value())
            malformed(QStringLiteral("prefix %1 is bound to an empty namespace name in element %2")
                          .arg(shownName(an + 6), shownName(name)));
        scope_.declare(prefix, a.value(), mark);
    }
    // `local` is past the first colon: what is left to look at is the rest.
    std::string_view prefix;
    // local differs from name only when name has a colon. Refused: a leading colon, nothing after
    // the colon, or a second colon.
    if (local != name) {
        if (local - 1 == name || !*local || std::strchr(local, ':'))
            malformed(QStringLiteral("element name %1 in element %1 is not a qualified name").arg(shownName(name)));
        prefix = std::string_view(name, size_t(local - name - 1));
    }
    if (prefix == "xmlns")
        malformed(QStringLiteral("element %1 uses the reserved prefix xmlns").arg(shownName(name)));
    // prefixNamespace_ is set only for a prefixed name, so for an unprefixed one it keeps its
    // earlier value.
    if (!prefix.empty() && !(prefixNamespace_ = scope_.find(prefix)))
        malformed(QStringLiteral("prefix %1 of element %2 is not bound to a namespace")
                      .arg(QString::fromUtf8(prefix.data(), qsizetype(prefix.size())), shownName(name)));
    // Without attributes there is no attribute prefix to check.
    if (!hasAttributes)
        return mark;
    for (pugi::xml_attribute a = attributes; a; a = a.next_attribute()) {
        const char* an = a.name();
        if (isXmlns(an))
            continue;
        const std::string_view p = prefixOf(an, "attribute", name);
        if (!p.empty() && !scope_.find(p))
            malformed(QStringLiteral("prefix %1 of attribute %2 in element %3 is not bound to a namespace")
                          .arg(QString::fromUtf8(p.data(), qsizetype(p.size())), shownName(an), shownName(name)));
    }
    return mark;
}

void TreeCheck::text(pugi::xml_node n)
{
    // A text node gets the same expansion as attribute values, written back into the tree.
    if (references_ && expandReferences(n.value(), buffer_, n))
        n.set_value(buffer_.c_str());
}

void TreeCheck::content(pugi::xml_node n, int depth)
{
    // Only element and text children are handled: a child element is one level deeper, and other
    // node kinds are passed over.
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        const pugi::xml_node_type type = c.type();
        if (type == pugi::node_element)
            subtree(c, depth + 1);
        else if (type == pugi::node_pcdata)
            text(c);
    }
}

// Every node once, in document order, without recursion, so that the depth
// of a hostile document costs nothing but its nodes.
void TreeCheck::subtree(pugi::xml_node top, int depth)
{
    // outer is the size of marks_ on entry. Marks pushed from here on belong to this walk, so the
    // depth is base plus their count, and the walk ends when the count falls back to outer.
    const size_t outer = marks_.size();
    const int base = depth - 1;  // elements entered above `top`
    pugi::xml_node n = top;
    for (;;) {
        const pugi::xml_node_type type = n.type();
        if (type == pugi::node_element) {
            const char* name = n.name();
            // Each element's mark is pushed as it is entered and popped as it is left. Example:
            // top at depth 1 gives base 0, and its first child, entered while top's mark is on the
            // stack, gets depth 2.
            marks_.push_back(enter(n, name, localName(name), n.first_attribute(), base + int(marks_.size() - outer) + 1));
            // Descends first; an element with no children falls through and is left at once.
            if (pugi::xml_node c = n.first_child()) {
                n = c;
                continue;
            }
        } else if (type == pugi::node_pcdata) {
            text(n);
        }
        // Leave n and every ancestor it closes; the walk ends as it leaves
        // `top`.
        for (bool element = type == pugi::node_element;; element = true) {
            if (element) {
                scope_.leave(marks_.back());
                marks_.pop_back();
                // Leaving top returns before its siblings are looked at, so only top's subtree is
                // walked.
                if (marks_.size() == outer)
                    return;
            }
            if (pugi::xml_node s = n.next_sibling()) {
                n = s;
                break;
            }
            // With no sibling, the walk climbs to the parent, which the next round leaves.
            n = n.parent();
        }
    }
}

void CheckTopLevel(pugi::xml_document& doc, std::string_view utf8)
{
    // Counts root elements among the document's children; comments and processing instructions
    // pass.
    int elements = 0;
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        switch (n.type()) {
        case pugi::node_doctype: throw ESoapError(QStringLiteral("Document type declarations (DTD) are not accepted"));
        case pugi::node_declaration:
            // The declaration must be the first node, and the text must begin with it, so
            // whitespace before "<?xml" is refused.
            if (n != doc.first_child() || !utf8.starts_with("<?xml"))
                malformed(QStringLiteral("the XML declaration is allowed only at the very start of the document"));
            break;
        case pugi::node_element: ++elements; break;
        case pugi::node_pcdata:
            // Whitespace between top-level nodes is allowed; any other text is not.
            if (!isBlank(n.value()))
                malformed(QStringLiteral("text outside the root element"));
            break;
        case pugi::node_cdata: malformed(QStringLiteral("a CDATA section outside the root element"));
        default: break;
        }
    }
    if (elements == 0)
        malformed(QStringLiteral("no root element"));
    if (elements > 1)
        malformed(QStringLiteral("more than one root element"));
}

void CheckTree(pugi::xml_document& doc, std::string_view utf8, int maxDepth)
{
    // Runs first because it ensures exactly one root element, so document_element is a real
    // element for the walk.
    CheckTopLevel(doc, utf8);
    TreeCheck check(utf8, maxDepth);
    check.subtree(doc.document_element(), 1);
}

} // namespace vorna::soap::detail
