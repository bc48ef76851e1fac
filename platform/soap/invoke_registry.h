#pragma once

#include "platform/soap/soap_meta.h"

#include <QString>
#include <memory>
#include <vector>

namespace vorna::soap {

// What the compiler would know of an invokable interface: its operations with
// their parameter and result types. The generator emits one per contract.
struct ParamDecl {
    const char* name;
    TypeRef type;
};

struct OperationDecl {
    const char* name;
    const ParamDecl* params;
    int paramCount;
    TypeRef result;
};

struct InterfaceDecl {
    const char* name;
    const OperationDecl* operations;
    int operationCount;
};

enum InvokeOption : unsigned {
    ioDocument = 1u << 0,  // document/literal instead of rpc/SOAP encoding
    ioSOAP12 = 1u << 1,    // SOAP 1.2 envelopes
};

enum MethodFlag : unsigned {
    mfOptional = 1u << 0,
    mfNillable = 1u << 1,
};

// Extended information of a parameter or of an operation's result element.
struct ParamInfo {
    QString name;
    TypeRef type;
    QString ns;        // the content is qualified in it (record, enumeration and list types)
    QString itemName;  // item element name of a list
    bool nillable = false;
    bool registered = false;  // RegisterParamInfo was called for it
};

struct OperationInfo {
    QString name;
    std::vector<ParamInfo> params;
    ParamInfo result;           // result.name is the result element's name
    unsigned flags = 0;         // MethodFlag of the result element
    bool hasMethodInfo = false;  // RegisterMethodInfo was called
};

struct VORNA_PLATFORM_API InterfaceInfo {
    QString name;
    QString ns;
    QString encoding;    // message encoding, e.g. "utf-8" or "ISO-8859-1"
    QString soapAction;  // pattern with %operationName%
    unsigned options = 0;
    std::vector<OperationInfo> operations;

    const OperationInfo* operation(const QString& name) const;
    QString soapActionFor(const QString& operation) const;
    bool isDocument() const { return options & ioDocument; }
};

// The process-wide table of invokable interfaces, keyed by interface name.
// Operations come from the interface declaration; the Register* calls add
// the namespace, encoding, SOAPAction, options and extended information.
//
// A registering module can be unloaded: the table keeps its own copy of every
// text, and the one thing it keeps of the module, the parameter and result
// types of the declaration, goes with UnregisterInterface, which the module
// runs before it goes. A second module registering the same interface (the
// host and the plug-in each link the contracts) keeps it registered, with
// its own declaration's types, until it withdraws it too.
class VORNA_PLATFORM_API InvokeRegistry {
public:
    static InvokeRegistry& instance();

    void RegisterInterface(const InterfaceDecl& decl, const QString& ns, const QString& encoding);
    void RegisterDefaultSOAPAction(const QString& interfaceName, const QString& pattern);
    void RegisterInvokeOptions(const QString& interfaceName, unsigned options);
    void RegisterMethodInfo(const QString& interfaceName, const QString& operation, const QString& returnName,
                            unsigned flags);
    // `param` names a parameter or the result element set by RegisterMethodInfo.
    void RegisterParamInfo(const QString& interfaceName, const QString& operation, const QString& param,
                           const QString& ns, const QString& arrayItemName, bool nillable);

    // Withdraws one registration made with that declaration; the interface
    // and its information are gone when no registration is left. An unknown
    // declaration is ignored.
    void UnregisterInterface(const InterfaceDecl& decl);

    // nullptr when the interface is not registered.
    const InterfaceInfo* find(const QString& interfaceName) const;
    std::vector<const InterfaceInfo*> interfaces() const;  // registration order

    InvokeRegistry(const InvokeRegistry&) = delete;
    InvokeRegistry& operator=(const InvokeRegistry&) = delete;

private:
    InvokeRegistry();
    ~InvokeRegistry();
    struct Entry;
    InterfaceInfo& get(const QString& interfaceName);
    OperationInfo& getOperation(const QString& interfaceName, const QString& operation);
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace vorna::soap
