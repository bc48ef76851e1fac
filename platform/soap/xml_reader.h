#pragma once

#include "platform/soap/soap_meta.h"
#include "platform/soap/slot.h"

#include <QByteArray>
#include <QStringList>
#include <memory>

namespace vorna::soap {

class TRemotable;

// Bounds for received documents, which are untrusted.
struct ReaderLimits {
    qsizetype maxBytes = 32 * 1024 * 1024;
    int maxDepth = 64;  // element nesting the reader descends into
};

// What the reader noticed but did not treat as an error. An enumeration text
// that is not a member leaves the member unspecified and is reported here.
struct ReadReport {
    QStringList warnings;
};

// Reads a document whose root element holds a record of `type` (the form
// WriteDocument produces): the root element is the type's XML name in its
// namespace. What is stored is what was sent, or the document is refused
// with ESoapError:
// - The document is UTF-8, UTF-16 or ISO-8859-1 (as its byte order mark and
//   declaration say); invalid bytes and other encodings are refused.
// - It is well-formed, namespace-correct XML: one root element, no DTD, no
//   entity other than the predefined ones, no reference to a character XML
//   does not allow, no unbound prefix. Elements nest at most
//   limits.maxDepth deep, counting unknown ones.
// - Members are matched in the namespace of the record type that declares
//   them, list items in the list type's namespace; other elements are
//   unknown and skipped.
// - A value that does not fit its type is refused; text, whitespace
//   included, is kept as sent.
// - xsi:nil on a member that cannot be nil (opt or req) is refused, as the
//   sender claims a state the member does not have; on a nillable number,
//   boolean, enumeration or string the member is left unspecified. A nil
//   element with content is refused.
// - A list item is stored as received: a nil item where the list's items
//   cannot be nil (simple values) and an enumeration text that is not a
//   member are refused. A member (not an item) with such a text is left
//   unspecified and reported as a warning.
VORNA_PLATFORM_API std::unique_ptr<TRemotable> ReadDocument(const QByteArray& xml, const ClassInfo& type,
                                                            const ReaderLimits& limits = {},
                                                            ReadReport* report = nullptr);

} // namespace vorna::soap
