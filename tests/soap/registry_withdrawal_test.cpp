// Registrations withdrawn by the module that made them (a module is unloaded
// while the shared runtime lives on), and the copies of the same contract a
// second module registered.

#include "platform/soap/invoke_registry.h"
#include "platform/soap/type_registry.h"

#include <QString>
#include <algorithm>
#include <functional>
#include <string>
#include <gtest/gtest.h>
#include <vector>

using namespace vorna::soap;

namespace {

// A namespace of its own, so these keys never meet other tests' registrations in the shared
// singletons.
constexpr const char kNs[] = "urn:test:withdrawal";

// Searches by address, so it tells which copy a registry lists, not merely whether an equal type
// is listed.
template <class T>
bool listed(const std::vector<const T*>& all, const void* info)
{
    return std::find(all.begin(), all.end(), info) != all.end();
}

// One kind of type table: two copies of the same type as two modules hold
// them, and the registry's calls for that kind.
struct TypeKind {
    // Used as the SCOPED_TRACE label for the kind.
    const char* name;
    // first and second are objects with equal contents at different addresses, one for each
    // module's copy.
    const void* first;
    const void* second;
    // add and remove take a copy as void* and cast it back to that kind's info type before calling
    // the registry.
    std::function<void(const void*)> add;
    std::function<void(const void*)> remove;
    // Looks up the kind's fixed key in the namespace kNs and returns whichever copy currently
    // answers, or null.
    std::function<const void*()> find;
    // Checks the registry's full listing for that kind, by address.
    std::function<bool(const void*)> isListed;
};

// Equal in every field to kRecordB; only the address tells the two apart.
const ClassInfo kRecordA{kNs, "Registro", "test::withdrawal::Registro", nullptr, 0, nullptr};
const ClassInfo kRecordB{kNs, "Registro", "test::withdrawal::Registro", nullptr, 0, nullptr};
const ClassInfo kElementA{kNs, "Elemento", "test::withdrawal::Elemento", nullptr, 0, nullptr};
const ClassInfo kElementB{kNs, "Elemento", "test::withdrawal::Elemento", nullptr, 0, nullptr};
const char* const kColours[] = {"Azul", "Verde"};
const EnumInfo kEnumA{kNs, "Tom", kColours, 2};
const EnumInfo kEnumB{kNs, "Tom", kColours, 2};
// Each list copy points at its own module's copy of the enumeration as item type.
const ListInfo kListA{kNs, "ArrayOfTom", TypeRef{Kind::Enum, &kEnumA}, "Tom", nullptr};
const ListInfo kListB{kNs, "ArrayOfTom", TypeRef{Kind::Enum, &kEnumB}, "Tom", nullptr};

TypeRegistry& types() { return TypeRegistry::instance(); }
QString ns() { return QString::fromLatin1(kNs); }

// Builds the four kinds (class, element, enumeration, list), keyed by Registro, Elemento, Tom and
// ArrayOfTom in kNs, so each test can run the same steps for every kind.
std::vector<TypeKind> typeKinds()
{
    return {
        {"class", &kRecordA, &kRecordB,
         [](const void* c) { types().RegisterXSClass(*static_cast<const ClassInfo*>(c), kNs, "Registro"); },
         [](const void* c) { types().UnregisterXSClass(*static_cast<const ClassInfo*>(c)); },
         [] { return static_cast<const void*>(types().findClass(ns(), QStringLiteral("Registro"))); },
         [](const void* c) { return listed(types().classes(), c); }},
        {"element", &kElementA, &kElementB,
         [](const void* c) { types().RegisterXSElement(*static_cast<const ClassInfo*>(c), kNs, "Elemento"); },
         [](const void* c) { types().UnregisterXSElement(*static_cast<const ClassInfo*>(c)); },
         [] { return static_cast<const void*>(types().findElement(ns(), QStringLiteral("Elemento"))); },
         [](const void* c) { return listed(types().elements(), c); }},
        {"enumeration", &kEnumA, &kEnumB,
         [](const void* e) { types().RegisterXSInfo(*static_cast<const EnumInfo*>(e)); },
         [](const void* e) { types().UnregisterXSInfo(*static_cast<const EnumInfo*>(e)); },
         [] { return static_cast<const void*>(types().findEnum(ns(), QStringLiteral("Tom"))); },
         [](const void* e) { return listed(types().enums(), e); }},
        {"list", &kListA, &kListB,
         [](const void* l) { types().RegisterXSInfo(*static_cast<const ListInfo*>(l)); },
         [](const void* l) { types().UnregisterXSInfo(*static_cast<const ListInfo*>(l)); },
         [] { return static_cast<const void*>(types().findList(ns(), QStringLiteral("ArrayOfTom"))); },
         [](const void* l) { return listed(types().lists(), l); }},
    };
}

// Several copies may be registered under one key, and find gives the earliest copy still
// registered. Trace: add A, add B, find gives A; remove A, find gives B and only B is listed;
// remove B, find gives null; after that the key takes A afresh.
TEST(TypeRegistryWithdrawal, TheOtherModulesCopyAnswersUntilItIsWithdrawnToo)
{
    for (const TypeKind& k : typeKinds()) {
        SCOPED_TRACE(k.name);
        k.add(k.first);
        k.add(k.second);
        EXPECT_EQ(k.find(), k.first);

        // The first module goes: the second one's copy answers.
        k.remove(k.first);
        EXPECT_EQ(k.find(), k.second);
        EXPECT_FALSE(k.isListed(k.first));
        EXPECT_TRUE(k.isListed(k.second));

        // The second goes as well: nothing of the type is left.
        k.remove(k.second);
        EXPECT_EQ(k.find(), nullptr);
        EXPECT_FALSE(k.isListed(k.second));

        // The key is free again: a new load registers it afresh.
        k.add(k.first);
        EXPECT_EQ(k.find(), k.first);
        k.remove(k.first);
        EXPECT_EQ(k.find(), nullptr);
    }
}

// The same copy registered twice needs two withdrawals: after one removal it still answers and is
// listed, and only the second clears the key. Item names of list members count their registrations
// in the same way.
TEST(TypeRegistryWithdrawal, ATableTwoContractsShareStaysUntilBothWithdrawIt)
{
    for (const TypeKind& k : typeKinds()) {
        SCOPED_TRACE(k.name);
        k.add(k.first);  // the first contract that declares the type
        k.add(k.first);  // a second contract of the same module
        k.remove(k.first);
        EXPECT_EQ(k.find(), k.first);
        EXPECT_TRUE(k.isListed(k.first));
        k.remove(k.first);
        EXPECT_EQ(k.find(), nullptr);
        EXPECT_FALSE(k.isListed(k.first));
    }
    types().RegisterExternalPropName(kRecordA, "Tons", "Tom");
    types().RegisterExternalPropName(kRecordA, "Tons", "Tom");
    types().UnregisterExternalPropName(kRecordA, "Tons");
    EXPECT_EQ(types().externalPropName(kRecordA, "Tons"), QStringLiteral("Tom"));
    types().UnregisterExternalPropName(kRecordA, "Tons");
    EXPECT_EQ(types().externalPropName(kRecordA, "Tons"), QString());
}

// Item names are registered by each copy of the class, and the name still answers through B after
// A withdraws. Only the last withdrawal clears it.
TEST(TypeRegistryWithdrawal, ItemNamesOfAListMemberGoWithTheLastCopyOfTheirClass)
{
    types().RegisterExternalPropName(kRecordA, "Tons", "Tom");
    types().RegisterExternalPropName(kRecordB, "Tons", "Tom");
    types().UnregisterExternalPropName(kRecordA, "Tons");
    EXPECT_EQ(types().externalPropName(kRecordB, "Tons"), QStringLiteral("Tom"));
    types().UnregisterExternalPropName(kRecordB, "Tons");
    EXPECT_EQ(types().externalPropName(kRecordB, "Tons"), QString());
}

// The same interface as two modules declare it: the result type is each
// module's own copy of the record.
const ParamDecl kParams[] = {{"codigo", TypeRef{Kind::Int}}};
// The two declarations of IRetirada differ only in which module's copy of the record their result
// uses.
const OperationDecl kOpsA[] = {{"Buscar", kParams, 1, TypeRef{Kind::Record, nullptr, &kRecordA}}};
const OperationDecl kOpsB[] = {{"Buscar", kParams, 1, TypeRef{Kind::Record, nullptr, &kRecordB}}};
const InterfaceDecl kDeclA{"IRetirada", kOpsA, 1};
const InterfaceDecl kDeclB{"IRetirada", kOpsB, 1};

InvokeRegistry& invoke() { return InvokeRegistry::instance(); }

// Scans the registry's listing by name, since a withdrawn interface must vanish from the list as
// well as from find.
bool interfaceListed(const QString& name)
{
    for (const InterfaceInfo* i : invoke().interfaces())
        if (i->name == name)
            return true;
    return false;
}

// The SOAP action is registered once, by name, while A's declaration is in place. After A is
// withdrawn, B's declaration supplies the result type and that SOAP action still applies. After B
// goes too, the name is free, so a new registration with another namespace is accepted, where
// registry_test shows such a clash refused while the first registration stands.
TEST(InvokeRegistryWithdrawal, TheOtherModulesDeclarationGivesTheTypesUntilItIsWithdrawnToo)
{
    const QString name = QStringLiteral("IRetirada");
    invoke().RegisterInterface(kDeclA, ns(), QStringLiteral("utf-8"));
    invoke().RegisterDefaultSOAPAction(name, QStringLiteral("urn:retirada/%operationName%"));
    invoke().RegisterInterface(kDeclB, ns(), QStringLiteral("utf-8"));
    const InterfaceInfo* info = invoke().find(name);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->operation(QStringLiteral("Buscar"))->result.type.recordType, &kRecordA);

    invoke().UnregisterInterface(kDeclA);
    info = invoke().find(name);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->operation(QStringLiteral("Buscar"))->result.type.recordType, &kRecordB);
    EXPECT_EQ(info->soapActionFor(QStringLiteral("Buscar")), QStringLiteral("urn:retirada/Buscar"));

    invoke().UnregisterInterface(kDeclB);
    EXPECT_EQ(invoke().find(name), nullptr);
    EXPECT_FALSE(interfaceListed(name));

    // Loaded again, with another namespace even: nothing old stands in the way.
    EXPECT_NO_THROW(invoke().RegisterInterface(kDeclA, QStringLiteral("urn:outro"), QStringLiteral("utf-8")));
    EXPECT_EQ(invoke().find(name)->ns, QStringLiteral("urn:outro"));
    invoke().UnregisterInterface(kDeclA);
    EXPECT_EQ(invoke().find(name), nullptr);
}

TEST(InvokeRegistryWithdrawal, KeepsItsOwnCopyOfEveryText)
{
    // Texts whose characters belong to the caller, as a literal belongs to
    // the module that registers it; the caller's memory is then reused.
    static const OperationDecl ops[] = {{"Listar", kParams, 1, TypeRef{Kind::String}}};
    static const InterfaceDecl decl{"ITextos", ops, 1};
    // Six caller-owned texts, each shorter than 32 units, so every array keeps a terminating zero.
    char16_t buffer[6][32] = {u"urn:textos", u"utf-8", u"urn:textos#%operationName%", u"ListarResult",
                              u"urn:textos:tipos", u"Item"};
    // QString::fromRawData does not copy: the QString reads the caller's buffer directly.
    auto text = [&](int k) { return QString::fromRawData(reinterpret_cast<const QChar*>(buffer[k]),
                                                         qsizetype(std::char_traits<char16_t>::length(buffer[k]))); };
    const QString name = QStringLiteral("ITextos");
    invoke().RegisterInterface(decl, text(0), text(1));
    invoke().RegisterDefaultSOAPAction(name, text(2));
    invoke().RegisterMethodInfo(name, QStringLiteral("Listar"), text(3), mfOptional);
    invoke().RegisterParamInfo(name, QStringLiteral("Listar"), QStringLiteral("codigo"), text(4), text(5), false);
    // Overwrites everything but each array's last unit, erasing the original texts and
    // terminators. A registry that held on to the raw data would now read runs of x, and the
    // checks below would fail.
    for (auto& b : buffer)
        std::fill(std::begin(b), std::end(b) - 1, u'x');

    const InterfaceInfo* info = invoke().find(name);
    ASSERT_NE(info, nullptr);
    const OperationInfo* op = info->operation(QStringLiteral("Listar"));
    EXPECT_EQ(info->ns, QStringLiteral("urn:textos"));
    EXPECT_EQ(info->encoding, QStringLiteral("utf-8"));
    EXPECT_EQ(info->soapActionFor(QStringLiteral("Listar")), QStringLiteral("urn:textos#Listar"));
    EXPECT_EQ(op->result.name, QStringLiteral("ListarResult"));
    EXPECT_EQ(op->params[0].ns, QStringLiteral("urn:textos:tipos"));
    EXPECT_EQ(op->params[0].itemName, QStringLiteral("Item"));
    invoke().UnregisterInterface(decl);
}

} // namespace
