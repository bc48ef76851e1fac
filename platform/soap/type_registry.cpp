#include "platform/soap/type_registry.h"

#include "platform/soap/soap_error.h"

#include <QHash>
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

// One ordered table of a kind of type. The same code can be linked into more
// than one module (the host and the plug-in); a second copy of a table with
// the same identity is the same type and is ignored.
template <class Info>
struct Table {
    QHash<QString, const Info*> byKey;
    std::vector<const Info*> order;

    const Info* find(const QString& key) const { return byKey.value(key, nullptr); }

    template <class SameIdentity>
    void add(const QString& key, const Info& info, const char* what, SameIdentity same)
    {
        if (const Info* old = find(key)) {
            if (old == &info || same(*old, info))
                return;
            throw ESoapError(QStringLiteral("%1 %2 is already registered to another type").arg(QLatin1StringView(what), key));
        }
        byKey.insert(key, &info);
        order.push_back(&info);
    }
};

bool sameName(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

} // namespace

struct TypeRegistry::Impl {
    mutable std::mutex mutex;
    Table<ClassInfo> classes;
    Table<ClassInfo> elements;
    Table<EnumInfo> enums;
    Table<ListInfo> lists;
    QHash<QString, QString> propNames;  // "cppName.member" -> item name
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
    d->propNames.insert(QString::fromUtf8(cls.cppName) + u'.' + QString::fromUtf8(member),
                        QString::fromUtf8(arrayItemName));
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
    for (const ClassInfo* c : d->classes.order)
        if (QString::fromUtf8(c->name) == xmlName)
            out.push_back(c);
    return out;
}

QString TypeRegistry::externalPropName(const ClassInfo& cls, const char* member) const
{
    std::lock_guard lock(d->mutex);
    return d->propNames.value(QString::fromUtf8(cls.cppName) + u'.' + QString::fromUtf8(member));
}

std::vector<const ClassInfo*> TypeRegistry::classes() const
{
    std::lock_guard lock(d->mutex);
    return d->classes.order;
}

std::vector<const ClassInfo*> TypeRegistry::elements() const
{
    std::lock_guard lock(d->mutex);
    return d->elements.order;
}

std::vector<const EnumInfo*> TypeRegistry::enums() const
{
    std::lock_guard lock(d->mutex);
    return d->enums.order;
}

std::vector<const ListInfo*> TypeRegistry::lists() const
{
    std::lock_guard lock(d->mutex);
    return d->lists.order;
}

} // namespace vorna::soap
