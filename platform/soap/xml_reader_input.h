#pragma once

// What the reader checks on the received bytes before building a tree of
// them. Both raise ESoapError.

#include <QByteArray>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::soap::detail {

// The element's name without its prefix. Names are short: a plain loop
// beats a library call.
inline const char* localName(const char* qname)
{
    for (const char* p = qname; *p; ++p)
        if (*p == ':')
            return p + 1;
    return qname;
}

// The document as UTF-8 without a byte order mark. UTF-8 (with or without a
// byte order mark), UTF-16 (with a byte order mark, or recognised by its
// declaration) and ISO-8859-1 (declared) are read; US-ASCII declared is read
// as the UTF-8 it is a part of. Bytes that are not valid in the encoding,
// characters XML does not allow, a declaration that contradicts the byte
// order mark and any other encoding are refused, never replaced.
QByteArray DecodeDocument(const QByteArray& bytes);

// Refuses a document whose elements nest deeper than maxDepth, counting every
// element, known or not, over the text alone (well-formed or not). CheckTree
// checks the same on a parsed tree; this pass tells which refusal comes
// first when a document is refused for more than one reason.
void CheckNesting(std::string_view utf8, int maxDepth);

// Checks what the parser lets pass of the parsed document `utf8`, and
// replaces the references in text and attribute values by the characters
// they stand for (the tree is parsed without expanding them). Refused: a
// document type declaration, other than one root element, text outside it,
// an XML declaration that does not open the document, a reference to an
// entity that is not predefined or to a character XML does not allow, a
// name that is not namespace-qualified correctly, a prefix that is not
// bound and elements nested deeper than maxDepth.
void CheckTree(pugi::xml_document& doc, std::string_view utf8, int maxDepth);

// What CheckTree checks beside the root element: the nodes around it.
void CheckTopLevel(pugi::xml_document& doc, std::string_view utf8);

// The namespace declarations in scope, innermost last. The last prefix
// looked up is remembered until the declarations change, so that a document
// that qualifies every element with the same prefix looks it up once, not
// once per element.
class NamespaceScope {
public:
    // `element` is size() as the declaring element was entered.
    void declare(std::string_view prefix, const char* uri, size_t element);
    size_t size() const { return bindings_.size(); }
    void leave(size_t size)
    {
        if (size != bindings_.size()) {
            bindings_.resize(size);
            known_ = false;
        }
    }
    // The namespace `prefix` ("" for the default namespace) is bound to;
    // null when it is not bound.
    const char* find(std::string_view prefix);

private:
    struct Binding {
        std::string_view prefix;  // empty for the default namespace
        const char* uri;
    };
    std::vector<Binding> bindings_;
    std::string_view knownPrefix_;  // points into the document, which outlives the walk
    const char* knownUri_ = nullptr;
    bool known_ = false;
};

// CheckTree's checks element by element, for a walk that visits the tree
// itself: every element must be entered (or checked with its subtree) and
// every text node given to text(), each once, since expanding references
// twice would read "&amp;lt;" as "<".
class TreeCheck {
public:
    TreeCheck(std::string_view utf8, int maxDepth);

    // Checks element `n` (named `name`, `local` past its prefix, its first
    // attribute `attributes`),
    // `depth` levels down counting the root as 1, expands the references
    // in its attributes and declares its namespaces; returns what leave()
    // takes when the walk is done with the element.
    size_t enter(pugi::xml_node n, const char* name, const char* local, pugi::xml_attribute attributes, int depth);
    void leave(size_t mark) { scope_.leave(mark); }
    // Expands the references of a text node.
    void text(pugi::xml_node n);
    // Checks what element `n`, entered at `depth`, holds.
    void content(pugi::xml_node n, int depth);
    // Checks element `n` and everything in it.
    void subtree(pugi::xml_node n, int depth);
    // Whether the document holds references at all (text needs expanding).
    bool references() const { return references_; }
    // The namespace `prefix` is bound to where the walk is; "" for the
    // default namespace left unset.
    const char* namespaceOf(std::string_view prefix)
    {
        const char* uri = scope_.find(prefix);
        return uri ? uri : "";
    }
    // The namespace of the element entered last, when its name has a
    // prefix: enter() looked it up.
    const char* prefixNamespace() const { return prefixNamespace_; }

private:
    int maxDepth_;
    bool references_;
    NamespaceScope scope_;
    std::vector<size_t> marks_;
    std::string buffer_;
    const char* prefixNamespace_ = "";
};

} // namespace vorna::soap::detail
