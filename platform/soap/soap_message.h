#pragma once

#include "platform/soap/invoke_registry.h"
#include "platform/soap/xml_reader.h"

#include <QByteArray>
#include <memory>
#include <vector>

namespace vorna::soap {

class TRemotable;

// SOAP 1.1 messages of a registered interface. Document/literal interfaces
// use the wrapped shape: the body holds an element named after the operation
// whose children are the parameters, each in the interface's namespace; the
// response holds <operation>Response with the result element inside.
// Interfaces without ioDocument use rpc style with SOAP encoding: unqualified
// parameter elements typed with xsi:type. Messages are written in the
// interface's registered encoding.

// `args` holds one slot per parameter, in order, of the parameter's kind. A
// nillable parameter is sent as nil when it holds no value: a null QString,
// no object, or, for a number, boolean or enumeration, a slot whose
// `specified` flag is false (set it to send the value).
VORNA_PLATFORM_API QByteArray BuildRequest(const InterfaceInfo& iface, const QString& operation,
                                           const std::vector<Slot>& args);

// The answer a service would send; `result` holds a value of the result type.
VORNA_PLATFORM_API QByteArray BuildResponse(const InterfaceInfo& iface, const QString& operation,
                                            const Slot& result);

// Reads a response into `result`. Returns false when the result element is
// absent or nil. A SOAP fault raises ESoapError with the fault text.
VORNA_PLATFORM_API bool ReadResponse(const QByteArray& xml, const InterfaceInfo& iface, const QString& operation,
                                     Slot& result, const ReaderLimits& limits = {}, ReadReport* report = nullptr);

} // namespace vorna::soap
