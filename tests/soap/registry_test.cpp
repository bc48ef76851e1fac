/*
 * Exercises the two process-wide registries. TypeRegistry maps a namespace and name to one class,
 * element, enumeration or list. It refuses a different type under a taken key but takes a copy
 * with the same namespace, name and qualified name as the type already held. InvokeRegistry
 * records an interface's operations and then the SOAP action, invoke options and per-operation
 * details registered for them afterwards. Since both are singletons, registrations outlive each
 * test.
 */
#include "test_model.h"

#include "platform/soap/invoke_registry.h"
#include "platform/soap/soap_error.h"
#include "platform/soap/type_registry.h"

#include <gtest/gtest.h>

using namespace vorna::soap;
using namespace vorna::soap::test;

namespace {

TEST(TypeRegistry, OneClassPerKey)
{
    TypeRegistry& reg = TypeRegistry::instance();
    reg.RegisterXSClass(kChild, kChildNs, "Child");
    reg.RegisterXSClass(kChild, kChildNs, "Child");  // again: nothing changes
    EXPECT_EQ(reg.findClass(QString::fromLatin1(kChildNs), QStringLiteral("Child")), &kChild);
    EXPECT_EQ(reg.findClass(QString::fromLatin1(kParentNs), QStringLiteral("Child")), nullptr);

    // Another class under the same key is refused ...
    const ClassInfo impostor{kChildNs, "Child", "other::Child", nullptr, 0, nullptr};
    // The impostor differs only in its qualified name, other::Child, and that alone makes it
    // another type.
    EXPECT_THROW(reg.RegisterXSClass(impostor, kChildNs, "Child"), ESoapError);
    // ... but a second copy of the same class (the host and the plug-in each
    // link the contracts) is the same type.
    const ClassInfo copy{kChildNs, "Child", "vorna::soap::test::Child", nullptr, 0, nullptr};
    // This copy has the same three names as kChild but a different address. It is accepted, and
    // lookups keep returning the first registration.
    EXPECT_NO_THROW(reg.RegisterXSClass(copy, kChildNs, "Child"));
    EXPECT_EQ(reg.findClass(QString::fromLatin1(kChildNs), QStringLiteral("Child")), &kChild);

    // The key must be the class's own name and namespace.
    EXPECT_THROW(reg.RegisterXSClass(kParent, kChildNs, "Parent"), ESoapError);

    // Types and elements are separate symbol spaces.
    reg.RegisterXSElement(kChild, kChildNs, "Child");
    // An element registered under the same key as the class does not clash with it.
    EXPECT_EQ(reg.findElement(QString::fromLatin1(kChildNs), QStringLiteral("Child")), &kChild);

    reg.RegisterXSInfo(kCor);
    EXPECT_EQ(reg.findEnum(QString::fromLatin1(kChildNs), QStringLiteral("Cor")), &kCor);
    const char* const other[] = {"Azul"};
    const EnumInfo otherCor{kChildNs, "Cor", other, 1};
    // An enumeration with other members under Cor's key is a different type and is refused.
    EXPECT_THROW(reg.RegisterXSInfo(otherCor), ESoapError);

    // Gives the item element name for list member Filhos. A member with no name registered, such
    // as Nomes, gives an empty QString.
    reg.RegisterExternalPropName(kParent, "Filhos", "Child");
    EXPECT_EQ(reg.externalPropName(kParent, "Filhos"), QStringLiteral("Child"));
    EXPECT_EQ(reg.externalPropName(kParent, "Nomes"), QString());
}

TEST(InvokeRegistry, ExtendedInformationOfOperations)
{
    static const ParamDecl params[] = {{"codigo", TypeRef{Kind::Int}}, {"nome", TypeRef{Kind::String}}};
    static const OperationDecl ops[] = {{"Buscar", params, 2, TypeRef{Kind::Record, nullptr, &kParent}}};
    static const InterfaceDecl decl{"ITesteRegistro", ops, 1};
    InvokeRegistry& reg = InvokeRegistry::instance();
    reg.RegisterInterface(decl, QStringLiteral("http://tempuri.org/"), QStringLiteral("utf-8"));
    reg.RegisterDefaultSOAPAction(QStringLiteral("ITesteRegistro"), QStringLiteral("http://tempuri.org/ITesteRegistro/%operationName%"));
    reg.RegisterInvokeOptions(QStringLiteral("ITesteRegistro"), ioDocument);
    reg.RegisterMethodInfo(QStringLiteral("ITesteRegistro"), QStringLiteral("Buscar"), QStringLiteral("BuscarResult"),
                           mfOptional | mfNillable);
    reg.RegisterParamInfo(QStringLiteral("ITesteRegistro"), QStringLiteral("Buscar"), QStringLiteral("nome"), QString(),
                          QString(), true);
    reg.RegisterParamInfo(QStringLiteral("ITesteRegistro"), QStringLiteral("Buscar"), QStringLiteral("BuscarResult"),
                          QString::fromLatin1(kParentNs), QString(), true);

    const InterfaceInfo* i = reg.find(QStringLiteral("ITesteRegistro"));
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->soapActionFor(QStringLiteral("Buscar")), QStringLiteral("http://tempuri.org/ITesteRegistro/Buscar"));
    const OperationInfo* op = i->operation(QStringLiteral("Buscar"));
    ASSERT_NE(op, nullptr);
    EXPECT_TRUE(op->hasMethodInfo);
    EXPECT_EQ(op->result.name, QStringLiteral("BuscarResult"));
    EXPECT_EQ(op->result.ns, QString::fromLatin1(kParentNs));
    // Nillable comes from RegisterParamInfo's last argument. codigo was never given parameter info
    // and stays false, while nome was registered with true.
    EXPECT_FALSE(op->params[0].nillable);
    EXPECT_TRUE(op->params[1].nillable);

    // Parameter info for a parameter the operation lacks, or method info for an unregistered
    // interface, is refused.
    EXPECT_THROW(reg.RegisterParamInfo(QStringLiteral("ITesteRegistro"), QStringLiteral("Buscar"),
                                       QStringLiteral("falta"), QString(), QString(), false),
                 ESoapError);
    EXPECT_THROW(reg.RegisterMethodInfo(QStringLiteral("INenhum"), QStringLiteral("Buscar"), QString(), 0), ESoapError);
    // Registering the same interface again keeps the first registration.
    EXPECT_NO_THROW(reg.RegisterInterface(decl, QStringLiteral("http://tempuri.org/"), QStringLiteral("utf-8")));
    EXPECT_TRUE(reg.find(QStringLiteral("ITesteRegistro"))->operation(QStringLiteral("Buscar"))->hasMethodInfo);
    // The same interface name with a different namespace is refused, unlike the identical
    // registration just before.
    EXPECT_THROW(reg.RegisterInterface(decl, QStringLiteral("urn:other"), QStringLiteral("utf-8")), ESoapError);
}

} // namespace
