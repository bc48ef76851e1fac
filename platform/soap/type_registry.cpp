#include "platform/soap/type_registry.h"

#include "platform/soap/soap_error.h"

#include <QHash>
#include <algorithm>
#include <cstring>
#include <mutex>

namespace vorna::soap {

namespace {

QString keyOf(const QString& ns, const QString& name)
{
    return u'{' + ns + u'}' + name;
}

QString keyOf(const char* ns, const char* name)
{
    return keyOf(QString::fromUtf8(ns), QString::fromUtf8(name));
}

bool sameName(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

// Takes the last registration of `item` out of `all`; the earlier ones, the
// one that answers lookups among them, keep their places.
template <class T>
bool withdrawLast(std::vector<T>& all, const T& item)
{
    const auto last = std::find(all.rbegin(), all.rend(), item);
    if (last == all.rend())
        return false;
    all.erase(std::next(last).base());
    return true;
}

// One ordered table of a kind of type. The same code can be linked into more
// than one module (the host and the plug-in); a second copy of a table with
// the same identity is the same type: it is kept behind the first and
// answers in its place once the first is withdrawn. Every registration is
// kept, so a table two contracts share stays until both have withdrawn it.
template <class Info>
struct Table {
    QHash<QString, std::vector<const Info*>> byKey;  // every registration, the first answers
    std::vector<QString> order;                     // keys in registration order

    const Info* find(const QString& key) const
    {
        const auto it = byKey.constFind(key);
        return it == byKey.cend() ? nullptr : it->front();
    }

    template <class SameIdentity>
    void add(const QString& key, const Info& info, const char* what, SameIdentity same)
    {
        const auto it = byKey.find(key);
        if (it == byKey.end()) {
            byKey.insert(key, {&info});
            order.push_back(key);
            return;
        }
        std::vector<const Info*>& copies = *it;
        if (copies.front() != &info && !same(*copies.front(), info))
            throw ESoapError(QStringLiteral("%1 %2 is already registered to another type").arg(QLatin1StringView(what), key));
        copies.push_back(&info);
    }

    // Withdraws one registration of that very table, wherever it was made.
    void remove(const Info& info)
    {
        for (auto it = byKey.begin(); it != byKey.end(); ++it) {
            if (!withdrawLast(*it, &info))
                continue;
            if (it->empty()) {
                std::erase(order, it.key());
                byKey.erase(it);
            }
            return;
        }
    }

    std::vector<const Info*> inOrder() const
    {
        std::vector<const Info*> out;
        out.reserve(order.size());
        for (const QString& key : order)
            out.push_back(find(key));
        return out;
    }
};

// The C++ class name identifies a record class in every module.
QString propKey(const ClassInfo& cls, const char* member)
{
    return QString::fromUtf8(cls.cppName) + u'.' + QString::fromUtf8(member);
}

} // namespace

struct TypeRegistry::Impl {
    mutable std::mutex mutex;
    Table<ClassInfo> classes;
    Table<ClassInfo> elements;
    Table<EnumInfo> enums;
    Table<ListInfo> lists;
    struct PropName {
        QString item;
        std::vector<const ClassInfo*> classes;  // one per registration
    };
    QHash<QString, PropName> propNames;  // "cppName.member" -> item name
};

TypeRegistry& TypeRegistry::instance()
{
    static TypeRegistry registry;
    return registry;
}

TypeRegistry::TypeRegistry() : d(std::make_unique<Impl>()) {}
TypeRegistry::~TypeRegistry() = default;

void TypeRegistry::RegisterXSClass(const ClassInfo& cls, const char* ns, const char* xmlName)
{
    // The writer takes the name and namespace from the class table, so a
    // registration under another key would make reading and writing disagree.
    if (!sameName(cls.ns, ns) || !sameName(cls.name, xmlName))
        throw ESoapError(QStringLiteral("Class %1 cannot be registered as {%2}%3")
                             .arg(QString::fromUtf8(cls.cppName), QString::fromUtf8(ns), QString::fromUtf8(xmlName)));
    std::lock_guard lock(d->mutex);
    d->classes.add(keyOf(ns, xmlName), cls, "Type",
                   [](const ClassInfo& a, const ClassInfo& b) { return sameName(a.cppName, b.cppName); });
}

void TypeRegistry::RegisterXSElement(const ClassInfo& cls, const char* ns, const char* xmlName)
{
    std::lock_guard lock(d->mutex);
    d->elements.add(keyOf(ns, xmlName), cls, "Element",
                    [](const ClassInfo& a, const ClassInfo& b) { return sameName(a.cppName, b.cppName); });
}

void TypeRegistry::RegisterXSInfo(const EnumInfo& e)
{
    std::lock_guard lock(d->mutex);
    d->enums.add(keyOf(e.ns, e.name), e, "Enumeration", [](const EnumInfo& a, const EnumInfo& b) {
        if (a.count != b.count)
            return false;
        for (int i = 0; i < a.count; ++i)
            if (!sameName(a.members[i], b.members[i]))
                return false;
        return true;
    });
}

void TypeRegistry::RegisterXSInfo(const ListInfo& l)
{
    std::lock_guard lock(d->mutex);
    d->lists.add(keyOf(l.ns, l.name), l, "List", [](const ListInfo& a, const ListInfo& b) {
        return a.item.kind == b.item.kind && sameName(a.itemName, b.itemName);
    });
}

void TypeRegistry::RegisterExternalPropName(const ClassInfo& cls, const char* member, const char* arrayItemName)
{
    std::lock_guard lock(d->mutex);
    Impl::PropName& prop = d->propNames[propKey(cls, member)];
    prop.item = QString::fromUtf8(arrayItemName);
    prop.classes.push_back(&cls);
}

void TypeRegistry::UnregisterXSClass(const ClassInfo& cls)
{
    std::lock_guard lock(d->mutex);
    d->classes.remove(cls);
}

void TypeRegistry::UnregisterXSElement(const ClassInfo& cls)
{
    std::lock_guard lock(d->mutex);
    d->elements.remove(cls);
}

void TypeRegistry::UnregisterXSInfo(const EnumInfo& e)
{
    std::lock_guard lock(d->mutex);
    d->enums.remove(e);
}

void TypeRegistry::UnregisterXSInfo(const ListInfo& l)
{
    std::lock_guard lock(d->mutex);
    d->lists.remove(l);
}

void TypeRegistry::UnregisterExternalPropName(const ClassInfo& cls, const char* member)
{
    std::lock_guard lock(d->mutex);
    const auto it = d->propNames.find(propKey(cls, member));
    if (it == d->propNames.end())
        return;
    withdrawLast(it->classes, &cls);
    if (it->classes.empty())
        d->propNames.erase(it);
}

const ClassInfo* TypeRegistry::findClass(const QString& ns, const QString& xmlName) const
{
    std::lock_guard lock(d->mutex);
    return d->classes.find(keyOf(ns, xmlName));
}

const ClassInfo* TypeRegistry::findElement(const QString& ns, const QString& xmlName) const
{
    std::lock_guard lock(d->mutex);
    return d->elements.find(keyOf(ns, xmlName));
}

const EnumInfo* TypeRegistry::findEnum(const QString& ns, const QString& xmlName) const
{
    std::lock_guard lock(d->mutex);
    return d->enums.find(keyOf(ns, xmlName));
}

const ListInfo* TypeRegistry::findList(const QString& ns, const QString& xmlName) const
{
    std::lock_guard lock(d->mutex);
    return d->lists.find(keyOf(ns, xmlName));
}

std::vector<const ClassInfo*> TypeRegistry::findClassesByName(const QString& xmlName) const
{
    std::lock_guard lock(d->mutex);
    std::vector<const ClassInfo*> out;
    for (const ClassInfo* c : d->classes.inOrder())
        if (QString::fromUtf8(c->name) == xmlName)
            out.push_back(c);
    return out;
}

QString TypeRegistry::externalPropName(const ClassInfo& cls, const char* member) const
{
    std::lock_guard lock(d->mutex);
    return d->propNames.value(propKey(cls, member)).item;
}

std::vector<const ClassInfo*> TypeRegistry::classes() const
{
    std::lock_guard lock(d->mutex);
    return d->classes.inOrder();
}

std::vector<const ClassInfo*> TypeRegistry::elements() const
{
    std::lock_guard lock(d->mutex);
    return d->elements.inOrder();
}

std::vector<const EnumInfo*> TypeRegistry::enums() const
{
    std::lock_guard lock(d->mutex);
    return d->enums.inOrder();
}

std::vector<const ListInfo*> TypeRegistry::lists() const
{
    std::lock_guard lock(d->mutex);
    return d->lists.inOrder();
}

} // namespace vorna::soap
