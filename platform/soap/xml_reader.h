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
// WriteDocument produces). No DTD is accepted and no entity other than the
// predefined ones is expanded; unknown elements are skipped; malformed XML,
// values that do not fit their type and exceeded limits raise ESoapError.
VORNA_PLATFORM_API std::unique_ptr<TRemotable> ReadDocument(const QByteArray& xml, const ClassInfo& type,
                                                            const ReaderLimits& limits = {},
                                                            ReadReport* report = nullptr);

} // namespace vorna::soap
