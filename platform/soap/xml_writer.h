#pragma once

#include "platform/soap/soap_meta.h"
#include "platform/soap/slot.h"

#include <QByteArray>
#include <QStringView>
#include <string>
#include <vector>

namespace vorna::soap {

class TRemotable;

enum class Encoding { Utf8, Latin1 };

// Maps a registered message encoding name ("utf-8", "ISO-8859-1") to the
// writer's encoding; throws ESoapError for any other name.
VORNA_PLATFORM_API Encoding encodingFromName(QStringView name);

// Streaming XML writer that produces bytes in the message encoding directly.
// Namespaces are bound to prefixes on the element that first needs them.
// Text that the encoding cannot carry, and characters XML 1.0 does not allow,
// are refused with ESoapError, never replaced.
class VORNA_PLATFORM_API XmlWriter {
public:
    explicit XmlWriter(Encoding enc = Encoding::Utf8);
    ~XmlWriter();

    Encoding encoding() const { return enc_; }
    void declaration();  // <?xml version="1.0" encoding="..."?>
    void start(const char* ns, const char* name);  // element qualified in ns
    void startUnqualified(const char* name);
    void attribute(const char* ns, const char* name, QStringView value);  // ns may be null
    // Binds ns on the element just started (if not already in scope); returns its prefix.
    const std::string& bind(const char* ns);
    void nil();  // xsi:nil="true" on the element just started
    void text(QStringView s);
    void utf8Text(const char* s);  // UTF-8 text such as an enumeration member name
    void end();

    // Data contracts.
    void recordContent(const TRemotable& obj);
    // One element holding a value of `type`. `nillable` decides what a value
    // without an object becomes: a nil element, or nothing.
    void valueElement(const char* ns, const char* name, const TypeRef& type, const Slot& value, bool nillable,
                      bool required = false);

    QByteArray take();

private:
    struct Binding {
        const char* ns;
        std::string prefix;
    };
    static constexpr size_t kNone = size_t(-1);
    struct Open {
        size_t prefix;  // index into bindings_, kNone when unqualified
        const char* name;
        size_t bindings;  // size of bindings_ before this element
    };
    void closeStartTag();
    size_t lookup(const char* ns) const;
    std::string prefixFor(const char* ns);  // a fresh prefix for a namespace not in scope
    void raw(const char* s, size_t n) { out_.append(s, n); }
    void raw(const char* s);
    void name(const char* utf8);
    void escaped(QStringView s, bool inAttribute);
    void listContent(const ListInfo& list, const TArrayBase& items);
    void simpleContent(const TypeRef& type, const Slot& value);

    Encoding enc_;
    std::string out_;
    std::vector<Binding> bindings_;
    std::vector<Open> open_;
    bool tagOpen_ = false;
    int nextPrefix_ = 0;
};

// A record as a document of its own: the root element is the record's XML
// name in its namespace.
VORNA_PLATFORM_API QByteArray WriteDocument(const TRemotable& obj, Encoding enc = Encoding::Utf8);

} // namespace vorna::soap
