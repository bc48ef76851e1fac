/*
 * Keeps a process-wide table of SOAP interface descriptions. The table is built from static
 * declarations that modules register, then annotated by further Register* calls with SOAP action
 * patterns, options, result names and per-parameter details. Each interface name has one entry
 * holding its description plus every declaration registered for it; a repeated registration of the
 * same shape only adds a declaration, and unregistering drops the latest one, removing the entry
 * when none remain. The annotating calls throw for unknown names, so the interface must be
 * registered first. A mutex guards the table; get and getOperation take no lock and run under the
 * locks of their callers.
 */
#include "platform/soap/invoke_registry.h"

#include "platform/soap/soap_error.h"

#include <algorithm>
#include <mutex>

namespace vorna::soap {

const OperationInfo* InterfaceInfo::operation(const QString& opName) const
{
    // The first operation with the name wins; the result is nullptr when none matches.
    for (const OperationInfo& op : operations)
        if (op.name == opName)
            return &op;
    return nullptr;
}

QString InterfaceInfo::soapActionFor(const QString& opName) const
{
    // Works on a copy so the stored pattern keeps its placeholder: the pattern
    // urn:Calc#%operationName% with operation Add gives urn:Calc#Add.
    QString action = soapAction;
    return action.replace(QStringLiteral("%operationName%"), opName);
}

namespace {

// A copy that owns its characters: a text built from a literal points into
// the registering module, which may be unloaded before the table goes.
QString owned(const QString& s)
{
    // A null text stays null instead of becoming an empty one.
    return s.isNull() ? QString() : QString(s.constData(), s.size());
}

// The parameter and result types of `info` taken from `decl`.
void takeTypes(InterfaceInfo& info, const InterfaceDecl& decl)
{
    // Assumes info has the same operation and parameter counts as decl, which RegisterInterface
    // checks with sameShape before it adds a declaration.
    for (int o = 0; o < decl.operationCount; ++o) {
        const OperationDecl& od = decl.operations[o];
        OperationInfo& op = info.operations[o];
        for (int p = 0; p < od.paramCount; ++p)
            op.params[p].type = od.params[p].type;
        op.result.type = od.result;
    }
}

// Compares only operation and parameter counts, not names or types.
bool sameShape(const InterfaceInfo& info, const InterfaceDecl& decl)
{
    if (int(info.operations.size()) != decl.operationCount)
        return false;
    for (int o = 0; o < decl.operationCount; ++o)
        if (int(info.operations[o].params.size()) != decl.operations[o].paramCount)
            return false;
    return true;
}

} // namespace

struct InvokeRegistry::Entry {
    InterfaceInfo info;
    std::vector<const InterfaceDecl*> decls;  // one per registration; the first gives the types
};

struct InvokeRegistry::Impl {
    mutable std::mutex mutex;
    std::vector<std::unique_ptr<Entry>> entries;  // stable addresses, registration order
};

InvokeRegistry& InvokeRegistry::instance()
{
    // A function-local static, constructed thread-safely on first use.
    static InvokeRegistry registry;
    return registry;
}

InvokeRegistry::InvokeRegistry() : d(std::make_unique<Impl>()) {}
InvokeRegistry::~InvokeRegistry() = default;

void InvokeRegistry::RegisterInterface(const InterfaceDecl& decl, const QString& ns, const QString& encoding)
{
    std::lock_guard lock(d->mutex);
    const QString name = QString::fromUtf8(decl.name);
    for (const std::unique_ptr<Entry>& e : d->entries) {
        if (e->info.name != name)
            continue;
        // The same contract linked into a second module registers again:
        // keep the first registration, refuse a contradicting one.
        if (e->info.ns != ns || e->info.encoding != encoding || !sameShape(e->info, decl))
            throw ESoapError(QStringLiteral("Interface %1 is already registered differently").arg(name));
        // Only the declaration pointer is added; names and types stay those of the first
        // registration.
        e->decls.push_back(&decl);
        return;
    }
    auto entry = std::make_unique<Entry>();
    InterfaceInfo& info = entry->info;
    info.name = name;
    info.ns = owned(ns);
    info.encoding = owned(encoding);
    for (int o = 0; o < decl.operationCount; ++o) {
        const OperationDecl& od = decl.operations[o];
        OperationInfo op;
        op.name = QString::fromUtf8(od.name);
        for (int p = 0; p < od.paramCount; ++p) {
            ParamInfo pi;
            pi.name = QString::fromUtf8(od.params[p].name);
            op.params.push_back(std::move(pi));
        }
        info.operations.push_back(std::move(op));
    }
    // Types are filled in a separate pass so that the same code can refresh them from another
    // declaration once the first one is unregistered.
    takeTypes(info, decl);
    entry->decls.push_back(&decl);
    d->entries.push_back(std::move(entry));
}

void InvokeRegistry::UnregisterInterface(const InterfaceDecl& decl)
{
    std::lock_guard lock(d->mutex);
    for (auto it = d->entries.begin(); it != d->entries.end(); ++it) {
        // The last registration made with it goes; the first one gives the
        // types for as long as it stays.
        std::vector<const InterfaceDecl*>& decls = (*it)->decls;
        // Searching from the back removes the most recent registration of decl: with declarations
        // A, B, A, unregistering A leaves A, B.
        const auto found = std::find(decls.rbegin(), decls.rend(), &decl);
        if (found == decls.rend())
            continue;
        // found is the first declaration exactly when the next reverse position after it is rend.
        const bool gaveTypes = std::next(found) == decls.rend();
        // base() of the next reverse iterator is the forward iterator to found's element.
        decls.erase(std::next(found).base());
        if (decls.empty())
            d->entries.erase(it);
        else if (gaveTypes)
            takeTypes((*it)->info, *decls.front());
        // Returns at once because erasing the entry invalidates the loop iterator.
        return;
    }
}

InterfaceInfo& InvokeRegistry::get(const QString& interfaceName)
{
    for (const std::unique_ptr<Entry>& e : d->entries)
        if (e->info.name == interfaceName)
            return e->info;
    // References stay valid while the entry exists, because entries are held by unique_ptr and do
    // not move when the vector grows.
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
    get(interfaceName).soapAction = owned(pattern);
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
    op.result.name = owned(returnName);
    op.flags = flags;
    // The result's nillability comes from the flags, while parameters get theirs from
    // RegisterParamInfo.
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
    // A parameter with the same name takes precedence over the result, and among duplicate
    // parameter names the last one wins; an unnamed result is never matched.
    if (!target && !op.result.name.isEmpty() && op.result.name == param)
        target = &op.result;
    if (!target)
        throw ESoapError(QStringLiteral("Operation %1.%2 has no parameter %3").arg(interfaceName, operation, param));
    target->ns = owned(ns);
    target->itemName = owned(arrayItemName);
    target->nillable = nillable;
    target->registered = true;
}

const InterfaceInfo* InvokeRegistry::find(const QString& interfaceName) const
{
    std::lock_guard lock(d->mutex);
    for (const std::unique_ptr<Entry>& e : d->entries)
        if (e->info.name == interfaceName)
            return &e->info;
    return nullptr;
}

std::vector<const InterfaceInfo*> InvokeRegistry::interfaces() const
{
    std::lock_guard lock(d->mutex);
    std::vector<const InterfaceInfo*> out;
    // A snapshot in registration order; each pointer is bound to its entry's lifetime, as in find.
    for (const std::unique_ptr<Entry>& e : d->entries)
        out.push_back(&e->info);
    return out;
}

} // namespace vorna::soap
