#pragma once

#include "platform/soap/soap_meta.h"

#include <QString>
#include <memory>
#include <vector>

namespace vorna::soap {

// The process-wide table of XML types: record classes, global-element
// classes, enumerations and lists, each keyed by (namespace, XML name) with
// exactly one class per key. Registering the same class again changes no
// lookup; a different class under a taken key is refused. After load the
// table is only read.
//
// The tables are the registering module's own constant data, and a module
// can be unloaded: every Register call has an Unregister counterpart that the
// module runs before it goes. A copy of the same type registered by a second
// module (the host and the plug-in each link the contracts) is kept as a
// stand-in, so lookups answer with it once the first module's copy is gone.
class VORNA_PLATFORM_API TypeRegistry {
public:
    static TypeRegistry& instance();

    // A record class written and read under (ns, xmlName).
    void RegisterXSClass(const ClassInfo& cls, const char* ns, const char* xmlName);
    // The global element of the same name that every record type declares.
    void RegisterXSElement(const ClassInfo& cls, const char* ns, const char* xmlName);
    void RegisterXSInfo(const EnumInfo& e);
    void RegisterXSInfo(const ListInfo& l);
    // The item element name of a list member of a record class.
    void RegisterExternalPropName(const ClassInfo& cls, const char* member, const char* arrayItemName);

    // Withdraw one registration made with that table (two contracts that
    // share a type each registered it); a key with no registration left is
    // gone afterwards. Unknown tables are ignored.
    void UnregisterXSClass(const ClassInfo& cls);
    void UnregisterXSElement(const ClassInfo& cls);
    void UnregisterXSInfo(const EnumInfo& e);
    void UnregisterXSInfo(const ListInfo& l);
    void UnregisterExternalPropName(const ClassInfo& cls, const char* member);

    const ClassInfo* findClass(const QString& ns, const QString& xmlName) const;
    const ClassInfo* findElement(const QString& ns, const QString& xmlName) const;
    const EnumInfo* findEnum(const QString& ns, const QString& xmlName) const;
    const ListInfo* findList(const QString& ns, const QString& xmlName) const;
    // Every class of that XML name, whatever its namespace.
    std::vector<const ClassInfo*> findClassesByName(const QString& xmlName) const;
    QString externalPropName(const ClassInfo& cls, const char* member) const;  // empty when none

    // Registration order, for listing.
    std::vector<const ClassInfo*> classes() const;
    std::vector<const ClassInfo*> elements() const;
    std::vector<const EnumInfo*> enums() const;
    std::vector<const ListInfo*> lists() const;

    TypeRegistry(const TypeRegistry&) = delete;
    TypeRegistry& operator=(const TypeRegistry&) = delete;

private:
    TypeRegistry();
    ~TypeRegistry();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace vorna::soap
