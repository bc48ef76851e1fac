#pragma once

#include "platform/core/platform_export.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace vorna::soap {

// Base of every heap object a data contract can own (records, lists,
// date-time and decimal objects, byte and variant boxes). Owners hold them
// through unique_ptr, so destroying an owner destroys its tree depth first.
class VORNA_PLATFORM_API Owned {
public:
    Owned() = default;
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    virtual ~Owned();
};

// Storage of one member, list item or parameter value. Which field is used
// follows from the Kind of the member that the slot belongs to.
struct Slot {
    union {
        std::int32_t i;  // Int, Enum (ordinal)
        std::int64_t l;  // Long
        double d;        // Double
        bool b;          // Boolean
    } v{};
    bool specified = false;      // meaningful for opt / opt,nil members only
    QString s;                   // String
    std::unique_ptr<Owned> obj;  // Record, List, DateTime, Decimal, AnyType, StreamBody
};

} // namespace vorna::soap
