/*
 * Tests building and reading SOAP messages against two contracts registered once in the
 * process-wide InvokeRegistry: a document/literal interface with operations Buscar and Contar, and
 * an rpc/encoded interface whose messages are in ISO-8859-1. BuildRequest turns an operation name
 * and a vector of Slot arguments, one per declared parameter, into a whole envelope. BuildResponse
 * writes a result Slot, and ReadResponse reads it back, returning false for a nil result and
 * throwing ESoapError for faults and unexpected bodies. Every test reaches the interfaces through
 * doc() and rpc(), so SetUpTestSuite must have run first.
 */
#include "test_model.h"

#include "platform/soap/invoke_registry.h"
#include "platform/soap/soap_error.h"
#include "platform/soap/soap_message.h"

#include <gtest/gtest.h>

using namespace vorna::soap;
using namespace vorna::soap::test;

namespace {

// A document/literal contract and an rpc/encoded one, registered once for
// all tests of this file.
class SoapMessage : public ::testing::Test {
protected:
    // Runs once before the suite's first test. The declarations are static so they live for the
    // whole run, whatever the registry keeps of them.
    static void SetUpTestSuite()
    {
        // Parameter order fixes slot positions in the argument vector: in the first test args[1]
        // is chaves, args[2] is cor and args[4] is limite.
        static const ParamDecl docParams[] = {
            {"filtro", TypeRef{Kind::Record, nullptr, &kChild}},
            {"chaves", TypeRef{Kind::List, nullptr, nullptr, &kArrayOfstring}},
            {"cor", TypeRef{Kind::Enum, &kCor}},
            {"texto", TypeRef{Kind::String}},
            {"limite", TypeRef{Kind::Int}},
        };
        static const ParamDecl countParams[] = {{"ativo", TypeRef{Kind::Boolean}}, {"limite", TypeRef{Kind::Int}}};
        // The counts 5 and 2 must equal the lengths of the parameter arrays; Buscar returns a
        // Parent record.
        static const OperationDecl docOps[] = {{"Buscar", docParams, 5, TypeRef{Kind::Record, nullptr, &kParent}},
                                               {"Contar", countParams, 2, TypeRef{Kind::Int}}};
        static const InterfaceDecl doc{"ITesteDoc", docOps, 2};
        static const ParamDecl rpcParams[] = {{"usuario", TypeRef{Kind::String}}, {"xmlCTe", TypeRef{Kind::String}}};
        static const OperationDecl rpcOps[] = {{"averbaCTe", rpcParams, 2, TypeRef{Kind::String}}};
        static const InterfaceDecl rpc{"ITesteRpc", rpcOps, 1};

        // The registry is a single instance shared by every test in the process, so these
        // registrations stay in place for all of them.
        InvokeRegistry& reg = InvokeRegistry::instance();
        const QString d = QStringLiteral("ITesteDoc");
        const QString b = QStringLiteral("Buscar");
        reg.RegisterInterface(doc, QStringLiteral("http://tempuri.org/"), QStringLiteral("utf-8"));
        // %operationName% is replaced by the operation's name, so soapActionFor("Buscar") gives
        // the interface path ending in /Buscar, as the first test checks.
        reg.RegisterDefaultSOAPAction(d, QStringLiteral("http://tempuri.org/ITesteDoc/%operationName%"));
        reg.RegisterInvokeOptions(d, ioDocument);
        // BuscarResult may be absent or nil; an empty result Slot is written as BuscarResult with
        // i:nil="true".
        reg.RegisterMethodInfo(d, b, QStringLiteral("BuscarResult"), mfOptional | mfNillable);
        // The last argument marks the parameter nillable: filtro, left with no object, goes out as
        // an i:nil element.
        reg.RegisterParamInfo(d, b, QStringLiteral("filtro"), QString::fromLatin1(kChildNs), QString(), true);
        // List items are written as elements named string in the arrays namespace, which gets its
        // own prefix q2.
        reg.RegisterParamInfo(d, b, QStringLiteral("chaves"), QString::fromLatin1(ns::kArrays), QStringLiteral("string"), true);
        // cor is not nillable, so its value is written even when the slot was never marked
        // specified: the value 1 gives Verde.
        reg.RegisterParamInfo(d, b, QStringLiteral("cor"), QString::fromLatin1(kChildNs), QString(), false);
        // texto is nillable with no namespace of its own, so a null QString is sent as nil.
        reg.RegisterParamInfo(d, b, QStringLiteral("texto"), QString(), QString(), true);
        reg.RegisterParamInfo(d, b, QStringLiteral("BuscarResult"), QString::fromLatin1(kParentNs), QString(), true);
        // Only ativo of Contar gets param info; limite has none and always goes out as a plain
        // value.
        reg.RegisterParamInfo(d, QStringLiteral("Contar"), QStringLiteral("ativo"), QString(), QString(), true);
        // This contract's encoding is ISO-8859-1, so its requests are Latin-1 bytes and text
        // outside that set is refused.
        reg.RegisterInterface(rpc, QStringLiteral("urn:ATMWebSvr"), QStringLiteral("ISO-8859-1"));
        reg.RegisterDefaultSOAPAction(QStringLiteral("ITesteRpc"), QStringLiteral("urn:ATMWebSvr#%operationName%"));
    }
    // Both accessors dereference find's result directly and rely on SetUpTestSuite having
    // registered these names.
    const InterfaceInfo& doc() { return *InvokeRegistry::instance().find(QStringLiteral("ITesteDoc")); }
    const InterfaceInfo& rpc() { return *InvokeRegistry::instance().find(QStringLiteral("ITesteRpc")); }
};

// The wrapped request holds every parameter in declaration order inside an element named after the
// operation, qualified with q1 for the interface namespace.
TEST_F(SoapMessage, DocumentLiteralWrappedRequest)
{
    // Slot 0 (filtro) gets no object, so it is written as nil.
    std::vector<Slot> args(5);
    auto keys = std::make_unique<TArray<QString>>();
    keys->append(QStringLiteral("3519"));
    args[1].obj = std::move(keys);
    // An enumeration slot holds the member index: 1 picks Verde from Azul, Verde, Poupança.
    args[2].v.i = 1;
    args[3].s = QString();  // no value: nil
    args[4].v.i = 50;
    const QByteArray xml = BuildRequest(doc(), QStringLiteral("Buscar"), args);
    EXPECT_EQ(xml, QByteArray(R"(<?xml version="1.0" encoding="utf-8"?>)"
                              R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" )"
                              R"(xmlns:i="http://www.w3.org/2001/XMLSchema-instance" )"
                              R"(xmlns:d="http://www.w3.org/2001/XMLSchema"><s:Body>)"
                              R"(<q1:Buscar xmlns:q1="http://tempuri.org/">)"
                              R"(<q1:filtro i:nil="true"/>)"
                              R"(<q1:chaves xmlns:q2="http://schemas.microsoft.com/2003/10/Serialization/Arrays">)"
                              R"(<q2:string>3519</q2:string></q1:chaves>)"
                              R"(<q1:cor>Verde</q1:cor><q1:texto i:nil="true"/><q1:limite>50</q1:limite>)"
                              R"(</q1:Buscar></s:Body></s:Envelope>)"));
    EXPECT_EQ(doc().soapActionFor(QStringLiteral("Buscar")), QStringLiteral("http://tempuri.org/ITesteDoc/Buscar"));
    // Two slots for five parameters are refused, and so is an operation name the interface does
    // not declare.
    EXPECT_THROW(BuildRequest(doc(), QStringLiteral("Buscar"), std::vector<Slot>(2)), ESoapError);
    EXPECT_THROW(BuildRequest(doc(), QStringLiteral("Nada"), args), ESoapError);
}

// A nullable value parameter is nil until its slot is marked specified; a
// value parameter that is not nillable always carries its value.
TEST_F(SoapMessage, NillableValueParameter)
{
    std::vector<Slot> args(2);
    // ativo gets a value but is not marked specified, so it is still sent as nil.
    args[0].v.b = true;
    args[1].v.i = 7;
    QByteArray xml = BuildRequest(doc(), QStringLiteral("Contar"), args);
    EXPECT_TRUE(xml.contains("<q1:Contar xmlns:q1=\"http://tempuri.org/\"><q1:ativo i:nil=\"true\"/>"
                             "<q1:limite>7</q1:limite></q1:Contar>"))
        << xml.constData();
    args[0].specified = true;
    xml = BuildRequest(doc(), QStringLiteral("Contar"), args);
    EXPECT_TRUE(xml.contains("<q1:ativo>true</q1:ativo><q1:limite>7</q1:limite>")) << xml.constData();
}

// A full Parent result is written, read back and written again, and the bytes must match; the
// result element declares the Parent namespace as q2.
TEST_F(SoapMessage, DocumentResponseRoundTrip)
{
    Slot result;
    result.obj = fullParent();
    const QByteArray xml = BuildResponse(doc(), QStringLiteral("Buscar"), result);
    EXPECT_TRUE(xml.contains("<q1:BuscarResponse xmlns:q1=\"http://tempuri.org/\"><q1:BuscarResult "
                             "xmlns:q2=\"urn:test:parent\"><q2:Arquivo>"))
        << xml.constData();
    Slot back;
    // ReadResponse returns true when a result object was read into back.
    ASSERT_TRUE(ReadResponse(xml, doc(), QStringLiteral("Buscar"), back));
    EXPECT_EQ(BuildResponse(doc(), QStringLiteral("Buscar"), back), xml);

    Slot none;  // a nil result
    const QByteArray nilXml = BuildResponse(doc(), QStringLiteral("Buscar"), none);
    EXPECT_TRUE(nilXml.contains("<q1:BuscarResult i:nil=\"true\"/>"));
    // A nil result reads as false rather than throwing.
    EXPECT_FALSE(ReadResponse(nilXml, doc(), QStringLiteral("Buscar"), back));
}

// A Fault body becomes an ESoapError whose message joins faultcode and faultstring. An envelope
// without a Body, or a body whose element is not BuscarResponse, is refused too.
TEST_F(SoapMessage, FaultsAndWrongAnswersAreErrors)
{
    Slot r;
    const QByteArray fault = R"(<e:Envelope xmlns:e="http://schemas.xmlsoap.org/soap/envelope/"><e:Body><e:Fault>)"
                             R"(<faultcode>e:Server</faultcode><faultstring>Protocolo inválido</faultstring>)"
                             R"(</e:Fault></e:Body></e:Envelope>)";
    try {
        ReadResponse(fault, doc(), QStringLiteral("Buscar"), r);
        ADD_FAILURE() << "fault accepted";
    } catch (const ESoapError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("SOAP fault e:Server: Protocolo inválido"));
    }
    EXPECT_THROW(ReadResponse("<Envelope/>", doc(), QStringLiteral("Buscar"), r), ESoapError);
    EXPECT_THROW(ReadResponse(R"(<e:Envelope xmlns:e="http://schemas.xmlsoap.org/soap/envelope/"><e:Body>)"
                              R"(<OutraResponse/></e:Body></e:Envelope>)",
                              doc(), QStringLiteral("Buscar"), r),
                 ESoapError);
}

// The rpc/encoded request carries the encodingStyle attribute and unqualified parameter elements
// typed with i:type. Each character is written as a single Latin-1 byte, and markup inside the
// string is escaped.
TEST_F(SoapMessage, RpcEncodedRequestInLatin1)
{
    std::vector<Slot> args(2);
    args[0].s = QStringLiteral("joão");
    args[1].s = QStringLiteral("<CTe><xNome>Açúcar</xNome></CTe>");
    const QByteArray xml = BuildRequest(rpc(), QStringLiteral("averbaCTe"), args);
    EXPECT_EQ(xml, QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                              "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                              "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\" "
                              "xmlns:d=\"http://www.w3.org/2001/XMLSchema\"><s:Body>"
                              "<q1:averbaCTe xmlns:q1=\"urn:ATMWebSvr\" "
                              "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
                              "<usuario i:type=\"d:string\">jo\xe3o</usuario>"
                              "<xmlCTe i:type=\"d:string\">&lt;CTe&gt;&lt;xNome&gt;A\xe7\xfa" "car&lt;/xNome&gt;&lt;/CTe&gt;</xmlCTe>"
                              "</q1:averbaCTe></s:Body></s:Envelope>"));
    EXPECT_EQ(rpc().soapActionFor(QStringLiteral("averbaCTe")), QStringLiteral("urn:ATMWebSvr#averbaCTe"));

    // These characters have no ISO-8859-1 form, so building must throw instead of writing a
    // substitute.
    args[1].s = QStringLiteral("<CTe>日本</CTe>");
    try {
        BuildRequest(rpc(), QStringLiteral("averbaCTe"), args);
        ADD_FAILURE() << "text outside ISO-8859-1 was sent";
    } catch (const ESoapError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("cannot be represented in ISO-8859-1"))) << e.what();
    }
}

// In rpc style the result is taken from the single child of the response element whatever its
// name, so a server's Resultado element is read. Its Latin-1 bytes decode to "não".
TEST_F(SoapMessage, RpcResponseTakesTheSingleChild)
{
    Slot result;
    result.s = QStringLiteral("Averbação ok");
    const QByteArray xml = BuildResponse(rpc(), QStringLiteral("averbaCTe"), result);
    Slot back;
    ASSERT_TRUE(ReadResponse(xml, rpc(), QStringLiteral("averbaCTe"), back));
    EXPECT_EQ(back.s, QStringLiteral("Averbação ok"));
    const QByteArray other = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><SOAP-ENV:Envelope "
                             "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
                             "<ns1:averbaCTeResponse xmlns:ns1=\"urn:ATMWebSvr\"><Resultado>n\xe3o</Resultado>"
                             "</ns1:averbaCTeResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    ASSERT_TRUE(ReadResponse(other, rpc(), QStringLiteral("averbaCTe"), back));
    EXPECT_EQ(back.s, QStringLiteral("não"));
}

} // namespace
