#pragma once

#include "platform/soap/invoke_registry.h"
#include "platform/soap/slot.h"

#include <QJsonObject>
#include <QJsonValue>
#include <vector>

namespace vorna::services {

// The arguments of one operation call, read from a JSON object that maps
// parameter names to values (the format is described in services/README.md).
// A parameter that is not given is sent as nil when it is nillable and as
// its type's zero value otherwise (0, false, empty text, the first
// enumeration member, no bytes, decimal 0); a date-time parameter that is
// not nillable has no zero value and must be given. Unknown names, values
// that do not fit their type and enumeration texts that are not members
// raise soap::ESoapError naming the offending path (`protocolo.Numero`,
// `chavesCTe[2]`).
std::vector<soap::Slot> RequestArgsFromJson(const soap::OperationInfo& op, const QJsonObject& params);

// Stores `value` in `slot` as a value of `type`; `path` names the value in
// error messages. For records, the members given are set (and so marked
// specified); members not given stay unspecified.
void SlotFromJson(const soap::TypeRef& type, const QJsonValue& value, soap::Slot& slot, const QString& path);

// The JSON form of a value of `type`, in the shape SlotFromJson reads: a
// record as an object of its specified members (required ones always), a
// member or item without an object as null, a long outside a JSON number's
// exact range as a string, an anyType as {"TYPE": value} for every schema
// type but string, boolean and int.
QJsonValue SlotToJson(const soap::TypeRef& type, const soap::Slot& slot);

} // namespace vorna::services
