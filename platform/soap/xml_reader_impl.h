#pragma once

// The reader's internals, shared with the message reader of the runtime.

#include "platform/soap/xml_reader.h"

#include <pugixml.hpp>

namespace vorna::soap::detail {

// The element's name without its prefix.
const char* localName(const char* qname);

// Resolves a prefix ("" for the default namespace) in scope at `node`.
const char* namespaceOf(pugi::xml_node node, const char* prefix, size_t prefixLen);

class Reader {
public:
    Reader(const ReaderLimits& limits, ReadReport* report) : limits_(limits), report_(report) {}

    // Parses and checks the document; throws ESoapError.
    void parse(const QByteArray& xml);
    pugi::xml_node root() const { return doc_.document_element(); }

    bool isNil(pugi::xml_node n) const;
    void recordContent(pugi::xml_node n, TRemotable& obj, int depth);
    // Stores the element's value in `slot`; false when the slot stays unset
    // (a nil simple value, an enumeration text that is not a member).
    bool value(pugi::xml_node n, const TypeRef& type, Slot& slot, int depth);
    QString textOf(pugi::xml_node n) const;

private:
    void checkDepth(int depth, pugi::xml_node n) const;
    void warn(const QString& w);
    QVariant anyType(pugi::xml_node n) const;

    ReaderLimits limits_;
    ReadReport* report_;
    pugi::xml_document doc_;
};

} // namespace vorna::soap::detail
