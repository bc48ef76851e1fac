#pragma once

// The reader's internals, shared with the message reader of the runtime.

#include "platform/soap/xml_reader.h"
#include "platform/soap/xml_reader_input.h"

#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace vorna::soap::detail {

// Resolves a prefix ("" for the default namespace) in scope at `node`; ""
// when it is not bound (the parse refuses unbound prefixes, so for a parsed
// document that is the default namespace left unset).
const char* namespaceOf(pugi::xml_node node, const char* prefix, size_t prefixLen);

// The namespace an element's name is qualified in; "" for none.
const char* elementNamespace(pugi::xml_node n);

// Whether the element is named `local` in namespace `ns`.
bool isElement(pugi::xml_node n, const char* ns, const char* local);

class Reader {
public:
    Reader(const ReaderLimits& limits, ReadReport* report) : limits_(limits), report_(report) {}

    // Decodes, parses and checks the document; throws ESoapError.
    void parse(const QByteArray& xml);
    // Decodes and parses the document, leaving the checks of the tree below
    // its root to the walk that builds the objects: enterRoot(), then
    // recordContent() of the root. A refusal then is not necessarily the
    // one parse() gives first.
    void parseForWalk(const QByteArray& xml);
    void enterRoot();
    pugi::xml_node root() const { return doc_.document_element(); }

    // Whether the element carries xsi:nil="true"; a value that is not a
    // boolean is refused.
    bool isNil(pugi::xml_node n) const { return isNil(n, n.first_attribute()); }
    void recordContent(pugi::xml_node n, TRemotable& obj, int depth);
    // Stores the element's value in `slot`; false when the slot stays unset
    // (an enumeration text that is not a member, reported as a warning). The
    // element must not be nil: callers decide what nil means where they are.
    bool value(pugi::xml_node n, const TypeRef& type, Slot& slot, int depth);
    QString textOf(pugi::xml_node n) const;

private:
    void checkDocument();
    void checkDepth(int depth, pugi::xml_node n) const;
    void checkNilContent(pugi::xml_node n) const;
    // The same, given the element's first attribute.
    bool isNil(pugi::xml_node n, pugi::xml_attribute attributes) const;
    void warn(const QString& w);
    std::string_view text(pugi::xml_node n) const;
    // The text of a value's element `depth` levels down; where the walk
    // makes the checks, it checks what the element holds, so it is called
    // once per element.
    std::string_view leafText(pugi::xml_node n, int depth);
    static int enumOrdinal(std::string_view text, const EnumInfo& e);
    void listContent(pugi::xml_node n, const ListInfo& list, Slot& slot, int depth);
    QVariant anyType(pugi::xml_node n, std::string_view text) const;

    // The walk's checks of a child element that is not built: everything in it.
    void skip(pugi::xml_node c, int depth)
    {
        if (check_)
            check_->content(c, depth);
    }

    ReaderLimits limits_;
    ReadReport* report_;
    QByteArray text_;  // the document in UTF-8; the tree is parsed in place in it
    pugi::xml_document doc_;
    mutable std::string scratch_;  // text of elements whose text comes in pieces
    // The tree's checks, when the building walk makes them (parseForWalk).
    std::optional<TreeCheck> check_;
};

// Reads the document in one walk that checks the tree as it builds the
// objects. What it refuses, ReadDocumentCheckedFirst refuses too, perhaps
// for another of the document's faults.
VORNA_PLATFORM_API std::unique_ptr<TRemotable> ReadDocumentOneWalk(const QByteArray& xml, const ClassInfo& type,
                                                                   const ReaderLimits& limits, ReadReport* report);
// Reads the document checking the whole tree before building anything, so
// that a document with several faults is refused for the one that comes
// first in the order ReadDocument promises.
VORNA_PLATFORM_API std::unique_ptr<TRemotable> ReadDocumentCheckedFirst(const QByteArray& xml, const ClassInfo& type,
                                                                        const ReaderLimits& limits,
                                                                        ReadReport* report);

} // namespace vorna::soap::detail
