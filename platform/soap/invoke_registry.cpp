#include "platform/soap/invoke_registry.h"

#include "platform/soap/soap_error.h"

#include <deque>
#include <mutex>

namespace vorna::soap {

const OperationInfo* InterfaceInfo::operation(const QString& opName) const
{
    for (const OperationInfo& op : operations)
        if (op.name == opName)
            return &op;
    return nullptr;
}

QString InterfaceInfo::soapActionFor(const QString& opName) const
{
    QString action = soapAction;
    return action.replace(QStringLiteral("%operationName%"), opName);
}

struct InvokeRegistry::Impl {
    mutable std::mutex mutex;
    std::deque<InterfaceInfo> interfaces;  // stable addresses
};

InvokeRegistry& InvokeRegistry::instance()
{
    static InvokeRegistry registry;
    return registry;
}

InvokeRegistry::InvokeRegistry() : d(std::make_unique<Impl>()) {}
InvokeRegistry::~InvokeRegistry() = default;

void InvokeRegistry::RegisterInterface(const InterfaceDecl& decl, const QString& ns, const QString& encoding)
{
    std::lock_guard lock(d->mutex);
    const QString name = QString::fromUtf8(decl.name);
    for (InterfaceInfo& i : d->interfaces) {
        if (i.name == name) {
            // The same contract linked into a second module registers again:
            // keep the first registration, refuse a contradicting one.
            if (i.ns != ns || i.encoding != encoding || int(i.operations.size()) != decl.operationCount)
                throw ESoapError(QStringLiteral("Interface %1 is already registered differently").arg(name));
            return;
        }
    }
    InterfaceInfo info;
    info.name = name;
    info.ns = ns;
    info.encoding = encoding;
    for (int o = 0; o < decl.operationCount; ++o) {
        const OperationDecl& od = decl.operations[o];
        OperationInfo op;
        op.name = QString::fromUtf8(od.name);
        for (int p = 0; p < od.paramCount; ++p) {
            ParamInfo pi;
            pi.name = QString::fromUtf8(od.params[p].name);
            pi.type = od.params[p].type;
            op.params.push_back(std::move(pi));
        }
        op.result.type = od.result;
        info.operations.push_back(std::move(op));
    }
    d->interfaces.push_back(std::move(info));
}

InterfaceInfo& InvokeRegistry::get(const QString& interfaceName)
{
    for (InterfaceInfo& i : d->interfaces)
        if (i.name == interfaceName)
            return i;
    throw ESoapError(QStringLiteral("Interface %1 is not registered").arg(interfaceName));
}

OperationInfo& InvokeRegistry::getOperation(const QString& interfaceName, const QString& operation)
{
    InterfaceInfo& i = get(interfaceName);
    for (OperationInfo& op : i.operations)
        if (op.name == operation)
            return op;
    throw ESoapError(QStringLiteral("Interface %1 has no operation %2").arg(interfaceName, operation));
}

void InvokeRegistry::RegisterDefaultSOAPAction(const QString& interfaceName, const QString& pattern)
{
    std::lock_guard lock(d->mutex);
    get(interfaceName).soapAction = pattern;
}

void InvokeRegistry::RegisterInvokeOptions(const QString& interfaceName, unsigned options)
{
    std::lock_guard lock(d->mutex);
    get(interfaceName).options = options;
}

void InvokeRegistry::RegisterMethodInfo(const QString& interfaceName, const QString& operation,
                                        const QString& returnName, unsigned flags)
{
    std::lock_guard lock(d->mutex);
    OperationInfo& op = getOperation(interfaceName, operation);
    op.result.name = returnName;
    op.flags = flags;
    op.result.nillable = flags & mfNillable;
    op.hasMethodInfo = true;
}

void InvokeRegistry::RegisterParamInfo(const QString& interfaceName, const QString& operation, const QString& param,
                                       const QString& ns, const QString& arrayItemName, bool nillable)
{
    std::lock_guard lock(d->mutex);
    OperationInfo& op = getOperation(interfaceName, operation);
    ParamInfo* target = nullptr;
    for (ParamInfo& p : op.params)
        if (p.name == param)
            target = &p;
    if (!target && !op.result.name.isEmpty() && op.result.name == param)
        target = &op.result;
    if (!target)
        throw ESoapError(QStringLiteral("Operation %1.%2 has no parameter %3").arg(interfaceName, operation, param));
    target->ns = ns;
    target->itemName = arrayItemName;
    target->nillable = nillable;
    target->registered = true;
}

const InterfaceInfo* InvokeRegistry::find(const QString& interfaceName) const
{
    std::lock_guard lock(d->mutex);
    for (const InterfaceInfo& i : d->interfaces)
        if (i.name == interfaceName)
            return &i;
    return nullptr;
}

std::vector<const InterfaceInfo*> InvokeRegistry::interfaces() const
{
    std::lock_guard lock(d->mutex);
    std::vector<const InterfaceInfo*> out;
    for (const InterfaceInfo& i : d->interfaces)
        out.push_back(&i);
    return out;
}

} // namespace vorna::soap
