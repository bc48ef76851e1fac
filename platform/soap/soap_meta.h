#pragma once

// Static description of data-contract types. The generator emits these tables
// as constant-initialised objects, so they can refer to each other across
// translation units without any start-up order concerns.

#include "platform/core/platform_export.h"

#include <cstdint>

namespace vorna::soap {

class TRemotable;
class TArrayBase;

// How a member or parameter is represented on the wire and in memory.
enum class Kind : std::uint8_t {
    String,
    Int,
    Long,
    Double,
    Boolean,
    DateTime,    // owned TXSDateTime
    Decimal,     // owned TXSDecimal, exact text
    AnyType,     // QVariant written with xsi:type
    StreamBody,  // bytes written as base64
    Enum,        // ordinal of an EnumInfo
    Record,      // owned TRemotable
    List,        // owned TArrayBase
};

// The four occurrence codes of a member.
enum class Occurs : std::uint8_t { Opt, OptNil, Req, ReqNil };

inline constexpr bool hasSpecifiedFlag(Occurs o) { return o == Occurs::Opt || o == Occurs::OptNil; }
inline constexpr bool isNillable(Occurs o) { return o == Occurs::OptNil || o == Occurs::ReqNil; }

struct EnumInfo {
    const char* ns;
    const char* name;
    const char* const* members;  // UTF-8, in ordinal order
    int count;
};

struct ClassInfo;
struct ListInfo;

// A reference to a type: the kind plus, for enumerations, records and lists,
// the table that describes it.
struct TypeRef {
    Kind kind;
    const EnumInfo* enumType = nullptr;
    const ClassInfo* recordType = nullptr;
    const ListInfo* listType = nullptr;
};

struct ListInfo {
    const char* ns;        // namespace of the list type (the item type's namespace)
    const char* name;      // ArrayOf + item name
    TypeRef item;          // never a list
    const char* itemName;  // element name of each item
    TArrayBase* (*create)();
};

struct MemberInfo {
    const char* name;  // element name, UTF-8
    TypeRef type;
    Occurs occurs;
};

struct ClassInfo {
    const char* ns;
    const char* name;     // XML name
    const char* cppName;  // fully qualified C++ class, identifies the class across modules
    const MemberInfo* members;
    int memberCount;
    TRemotable* (*create)();
};

// Namespaces every contract shares.
namespace ns {
inline constexpr const char* kXsi = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr const char* kXsd = "http://www.w3.org/2001/XMLSchema";
inline constexpr const char* kSoapEnvelope = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr const char* kSoapEncoding = "http://schemas.xmlsoap.org/soap/encoding/";
inline constexpr const char* kArrays = "http://schemas.microsoft.com/2003/10/Serialization/Arrays";
inline constexpr const char* kMessage = "http://schemas.microsoft.com/Message";
} // namespace ns

// Lists of simple values, in the arrays namespace.
extern VORNA_PLATFORM_API const ListInfo kArrayOfstring;
extern VORNA_PLATFORM_API const ListInfo kArrayOfint;
extern VORNA_PLATFORM_API const ListInfo kArrayOfanyType;

} // namespace vorna::soap
