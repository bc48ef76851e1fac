#pragma once

// The WSDL 1.1 description of a registered interface, generated from the
// contract tables themselves (the invoke registry for operations, parameters
// and SOAPActions, the type registry for global elements), so it can never
// drift from what the runtime writes and reads.
//
// Document/literal interfaces get the wrapped shape the runtime sends: one
// element per operation in the interface namespace whose children are the
// parameters, and <operation>Response holding the result element. The
// data-contract types become one inline schema per namespace, with the
// member order, occurrence (minOccurs="0" for optional members, nillable for
// nil ones), enumerations as restricted strings and lists as ArrayOf types
// whose items carry the item name. Interfaces without ioDocument are rpc
// style with SOAP encoding and string parts.

#include "platform/core/platform_export.h"

#include <QByteArray>
#include <QString>

namespace vorna::soap {

struct InterfaceInfo;

// The document, UTF-8, with a service element whose port points at `address`.
// Throws ESoapError when the interface refers to a type the tables do not
// describe.
VORNA_PLATFORM_API QByteArray WriteWsdl(const InterfaceInfo& iface, const QString& address);

// The placeholder address written when the caller has none: a reserved name
// that never resolves, so the document can not send a call anywhere by itself.
VORNA_PLATFORM_API QString PlaceholderAddress(const InterfaceInfo& iface);

} // namespace vorna::soap
