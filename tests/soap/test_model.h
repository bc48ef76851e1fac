#pragma once

// A small hand-written contract for the runtime tests: a parent record with
// one member of every kind, a child record, and a record whose members are
// all required.

#include "platform/soap/soap_array.h"

namespace vorna::soap::test {

inline constexpr const char kParentNs[] = "urn:test:parent";
inline constexpr const char kChildNs[] = "urn:test:child";

extern const EnumInfo kCor;  // Azul, Verde, Poupança
extern const ClassInfo kChild;  // Codigo int opt, Neto Child opt,nil, Nome string opt,nil
extern const ClassInfo kParent;
extern const ClassInfo kBooking;
extern const ListInfo kArrayOfChild;
extern const ListInfo kArrayOfCor;

// Member positions of kParent.
enum ParentMember {
    pArquivo,   // StreamBody opt
    pAtivo,     // boolean opt
    pCodigo,    // int opt
    pCor,       // enumeration opt
    pCores,     // list of enumeration opt,nil
    pData,      // dateTime opt,nil
    pFilho,     // record opt,nil
    pFilhos,    // list of record opt,nil
    pGrande,    // long opt
    pNome,      // string opt,nil
    pNomes,     // list of string opt,nil
    pQualquer,  // list of anyType opt,nil
    pTaxa,      // double opt
    pValor,     // decimal opt
};

// Records whose destructor counts, to see that owners free what they own.
class Child : public TRemotable {
public:
    Child() : TRemotable(kChild) {}
    ~Child() override { ++destroyed; }
    using TRemotable::setInt;
    using TRemotable::setString;
    static int destroyed;
};

class Parent : public TRemotable {
public:
    Parent() : TRemotable(kParent) {}
    using TRemotable::getObject;
    using TRemotable::setBool;
    using TRemotable::setBytes;
    using TRemotable::setDouble;
    using TRemotable::setEnum;
    using TRemotable::setInt;
    using TRemotable::setLong;
    using TRemotable::setObject;
    using TRemotable::setString;
};

class Booking : public TRemotable {
public:
    Booking() : TRemotable(kBooking) {}
    using TRemotable::setObject;
    using TRemotable::setString;
};

// A parent with every member set, nested two levels deep.
std::unique_ptr<Parent> fullParent();

} // namespace vorna::soap::test
