#pragma once

// What the reader checks on the received bytes before building a tree of
// them. Both raise ESoapError.

#include <QByteArray>
#include <pugixml.hpp>
#include <string_view>

namespace vorna::soap::detail {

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

} // namespace vorna::soap::detail
