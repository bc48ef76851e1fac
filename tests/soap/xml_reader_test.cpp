/*
 * Tests ReadDocument against the Parent contract: round trips with the writer, exact values, which
 * members end up specified, nil handling, and tolerance of unknown or reordered elements. It also
 * checks that malformed, hostile, over-deep and over-large input is refused with ESoapError. The
 * read helper fixes the root type to kParent and takes an optional report and limits, so each test
 * supplies only the document.
 */
#include "test_model.h"

#include "platform/soap/soap_error.h"
#include "platform/soap/xml_reader.h"
#include "platform/soap/xml_writer.h"

#include <gtest/gtest.h>

using namespace vorna::soap;
using namespace vorna::soap::test;

namespace {

// Default-constructed limits apply unless a test passes its own; report, when given, collects
// warnings such as unknown enumeration text.
std::unique_ptr<TRemotable> read(const QByteArray& xml, ReadReport* report = nullptr, ReaderLimits limits = {})
{
    return ReadDocument(xml, kParent, limits, report);
}

TEST(XmlReader, WriteReadWriteGivesTheSameDocumentInBothEncodings)
{
    // Write, read and write must give the same bytes with no warnings in each encoding, so every
    // member kind in fullParent survives both.
    for (Encoding enc : {Encoding::Utf8, Encoding::Latin1}) {
        const QByteArray first = WriteDocument(*fullParent(), enc);
        ReadReport report;
        const auto back = read(first, &report);
        EXPECT_TRUE(report.warnings.isEmpty());
        EXPECT_EQ(WriteDocument(*back, enc), first);
    }
}

TEST(XmlReader, ValuesComeBackExactly)
{
    const auto obj = read(WriteDocument(*fullParent()));
    // The root is created by kParent's factory, so the cast to Parent holds.
    const auto& p = static_cast<const Parent&>(*obj);
    EXPECT_EQ(p.slot(pCodigo).v.i, -42);
    EXPECT_EQ(p.slot(pGrande).v.l, 9007199254740993LL);  // not representable as a double
    // 0.1 compares exactly, so the double must be written with enough digits to come back as the
    // same value.
    EXPECT_EQ(p.slot(pTaxa).v.d, 0.1);
    EXPECT_EQ(p.slot(pCor).v.i, 2);
    EXPECT_EQ(p.slot(pNome).s, QStringLiteral("linha 1\r\nlinha 2\ttab"));
    EXPECT_EQ(static_cast<const TXSDecimal*>(p.getObject(pValor))->DecimalString(),
              QStringLiteral("12345678901234567890.123456789012345"));
    EXPECT_EQ(static_cast<const BytesBox*>(p.getObject(pArquivo))->bytes, QByteArray("\x00\x01<xml/>\xff", 9));
    const auto* filhos = static_cast<const TArray<Child>*>(p.getObject(pFilhos));
    ASSERT_EQ(filhos->size(), 4);
    EXPECT_EQ(filhos->at(2)->slot(0).v.i, 2);
    // The nil fourth item comes back as a null pointer, not as an empty Child.
    EXPECT_EQ(filhos->at(3), nullptr);
    const auto* qualquer = static_cast<const TArray<QVariant>*>(p.getObject(pQualquer));
    ASSERT_EQ(qualquer->size(), 5);
    // anyType items keep their type: the int stays Int, the bool stays Bool, and 2^40 comes back
    // as a long long.
    EXPECT_EQ(qualquer->at(0).typeId(), QMetaType::Int);
    EXPECT_EQ(qualquer->at(2).typeId(), QMetaType::Bool);
    EXPECT_EQ(qualquer->at(4).toLongLong(), qlonglong(1) << 40);
    // Members that fullParent set must be marked specified after reading.
    for (int i : {pAtivo, pCodigo, pCor, pNome, pValor})
        EXPECT_TRUE(p.IsSpecified(i)) << i;
}

TEST(XmlReader, AbsentMembersStayUnspecified)
{
    // Codigo is 0, its default, yet it still counts as present; only elements that appear set the
    // flag.
    const auto p = read(R"(<Parent xmlns="urn:test:parent"><Codigo>0</Codigo></Parent>)");
    EXPECT_TRUE(p->IsSpecified(pCodigo));
    for (int i = 0; i < p->memberCount(); ++i) {
        if (i != pCodigo) {
            EXPECT_FALSE(p->IsSpecified(i)) << p->memberInfo(i).name;
        }
    }
}

TEST(XmlReader, NilElements)
{
    // Any prefix bound to the XML Schema instance namespace counts, and both "true" and "1" mean
    // nil.
    const auto p = read(R"(<a:Parent xmlns:a="urn:test:parent" xmlns:x="http://www.w3.org/2001/XMLSchema-instance">)"
                        R"(<a:Filho x:nil="true"/><a:Nome x:nil="1"/></a:Parent>)");
    EXPECT_TRUE(p->IsSpecified(pFilho));  // a record member holds no object
    EXPECT_EQ(p->slot(pFilho).obj, nullptr);
    EXPECT_FALSE(p->IsSpecified(pNome));  // simple values hold no nil state
    // nil in another namespace is just an attribute
    const auto q = read(R"(<Parent xmlns="urn:test:parent" xmlns:o="urn:other"><Filho o:nil="true">)"
                        R"(<Codigo xmlns="urn:test:child">1</Codigo></Filho></Parent>)");
    ASSERT_NE(q->slot(pFilho).obj, nullptr);
}

TEST(XmlReader, UnknownElementsAreSkippedAndOrderIsTolerated)
{
    // Novo is unknown and skipped with its whole subtree, so the Codigo inside it does not set
    // Codigo. Members may come in any order, comments are ignored, and Outro inside Filhos is
    // dropped, which leaves one item.
    const auto p = read(R"(<Parent xmlns="urn:test:parent"><Novo><Codigo>9</Codigo></Novo><Nome>b</Nome><Codigo>5</Codigo>)"
                        R"(<!-- nota --><Filhos><Outro/><Child xmlns="urn:test:child"><Codigo>1</Codigo></Child></Filhos>)"
                        R"(</Parent>)");
    EXPECT_EQ(p->slot(pCodigo).v.i, 5);
    EXPECT_EQ(p->slot(pNome).s, QStringLiteral("b"));
    EXPECT_EQ(static_cast<const TArrayBase*>(p->slot(pFilhos).obj.get())->size(), 1);
}

TEST(XmlReader, EnumerationTextThatIsNotAMemberLeavesTheMemberUnspecified)
{
    ReadReport report;
    // Roxo is not in kCor: the member stays unspecified at 0, reading goes on to Codigo, and
    // exactly one warning names the text.
    const auto p = read(R"(<Parent xmlns="urn:test:parent"><Cor>Roxo</Cor><Codigo>1</Codigo></Parent>)", &report);
    EXPECT_FALSE(p->IsSpecified(pCor));
    EXPECT_EQ(p->slot(pCor).v.i, 0);
    EXPECT_TRUE(p->IsSpecified(pCodigo));
    ASSERT_EQ(report.warnings.size(), 1);
    EXPECT_TRUE(report.warnings.first().contains(QStringLiteral("\"Roxo\" is not a member of enumeration Cor")));
}

TEST(XmlReader, PoupancaIsReadInUtf8AndLatin1)
{
    // The declared encoding decides how the ç bytes are decoded, and both documents must give
    // member 2.
    const QByteArray utf8 = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Parent xmlns=\"urn:test:parent\"><Cor>Poupan\xc3\xa7" "a</Cor></Parent>";
    const QByteArray latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Parent xmlns=\"urn:test:parent\"><Cor>Poupan\xe7" "a</Cor></Parent>";
    for (const QByteArray& xml : {utf8, latin1}) {
        const auto p = read(xml);
        EXPECT_TRUE(p->IsSpecified(pCor));
        EXPECT_EQ(p->slot(pCor).v.i, 2);
    }
}

// Received documents are untrusted: each of these is refused with a clear
// message and never crashes.
TEST(XmlReader, RefusesHostileOrBrokenDocuments)
{
    // Each case pairs an input with a fragment that its error message must contain.
    struct Case {
        const char* what;
        QByteArray xml;
        const char* message;
    } cases[] = {
        {"external entity", R"(<!DOCTYPE Parent [<!ENTITY x SYSTEM "file:///etc/passwd">]><Parent><Nome>&x;</Nome></Parent>)",
         "DTD"},
        {"entity expansion", R"(<!DOCTYPE P [<!ENTITY a "aaaa"><!ENTITY b "&a;&a;&a;">]><Parent/>)", "DTD"},
        {"malformed", "<Parent><Nome>x</Parent>", "Malformed XML"},
        {"empty", "", "Malformed XML"},
        {"not XML", "Parent: yes", "Malformed XML"},
        {"wrong root", "<Child/>", "Root element Child is not a Parent"},
        {"bad int", "<Parent xmlns=\"urn:test:parent\"><Codigo>12a</Codigo></Parent>", "Invalid int value \"12a\" in element Codigo"},
        {"int overflow", "<Parent xmlns=\"urn:test:parent\"><Codigo>2147483648</Codigo></Parent>", "Invalid int value"},
        {"bad boolean", "<Parent xmlns=\"urn:test:parent\"><Ativo>yes</Ativo></Parent>", "Invalid boolean value"},
        {"bad double", "<Parent xmlns=\"urn:test:parent\"><Taxa>infinity</Taxa></Parent>", "Invalid double value"},
        {"bad decimal", "<Parent xmlns=\"urn:test:parent\"><Valor>1e5</Valor></Parent>", "Invalid xs:decimal value \"1e5\""},
        {"bad date", "<Parent xmlns=\"urn:test:parent\"><Data>2023-02-29T00:00:00</Data></Parent>", "Invalid xs:dateTime"},
        {"bad base64", "<Parent xmlns=\"urn:test:parent\"><Arquivo>@@@</Arquivo></Parent>", "Invalid StreamBody value"},
    };
    // Only ESoapError is caught, so any other exception or an accepted document fails the case.
    for (const Case& c : cases) {
        try {
            read(c.xml);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const ESoapError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1StringView(c.message))) << c.what << ": " << e.what();
        }
    }
}

TEST(XmlReader, UndeclaredEntityIsRefused)
{
    try {
        // Only predefined entities are expanded: the undeclared &x; is refused and named in the
        // message, while &amp; alone gives "&".
        read(R"(<Parent xmlns="urn:test:parent"><Nome>&x;&amp;</Nome></Parent>)");
        ADD_FAILURE() << "an undeclared entity was accepted";
    } catch (const ESoapError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("&x;"))) << e.what();
    }
    EXPECT_EQ(read(R"(<Parent xmlns="urn:test:parent"><Nome>x&amp;</Nome></Parent>)")->slot(pNome).s,
              QStringLiteral("x&"));
}

TEST(XmlReader, DepthAndSizeAreBounded)
{
    ReaderLimits limits;
    // Depth 3 admits Parent, Filho, Codigo but not Parent, Filhos, Child, Codigo, which is four
    // levels.
    limits.maxDepth = 3;
    const QByteArray shallow =
        "<Parent xmlns=\"urn:test:parent\"><Filho><Codigo xmlns=\"urn:test:child\">1</Codigo></Filho></Parent>";
    EXPECT_NO_THROW(read(shallow, nullptr, limits));
    const QByteArray deep =
        "<Parent xmlns=\"urn:test:parent\"><Filhos><Child xmlns=\"urn:test:child\"><Codigo>1</Codigo></Child></Filhos>"
        "</Parent>";
    try {
        read(deep, nullptr, limits);
        ADD_FAILURE() << "deep document accepted";
    } catch (const ESoapError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("nested too deeply"))) << e.what();
    }
    // Far deeper than the default limit: refused in members and in unknown
    // elements alike, before a tree of them is built.
    const QByteArray members = "<Parent xmlns=\"urn:test:parent\"><Filho>" + QByteArray("<Neto>").repeated(5000) +
                               QByteArray("</Neto>").repeated(5000) + "</Filho></Parent>";
    EXPECT_THROW(read(members), ESoapError);
    const QByteArray unknown = "<Parent xmlns=\"urn:test:parent\"><X>" + QByteArray("<X>").repeated(5000) +
                               QByteArray("</X>").repeated(5000) + "</X><Codigo>1</Codigo></Parent>";
    EXPECT_THROW(read(unknown), ESoapError);
    // 100000 unclosed elements must be refused too, not only well-formed deep ones.
    EXPECT_THROW(read("<Parent>" + QByteArray("<Filho>").repeated(100000)), ESoapError);  // never closed

    limits = ReaderLimits();
    // The expected message is about size, so the 64-byte limit must fire on this longer document
    // before any other check refuses it.
    limits.maxBytes = 64;
    try {
        read("<Parent><Nome>" + QByteArray(100, 'x') + "</Nome></Parent>", nullptr, limits);
        ADD_FAILURE() << "large document accepted";
    } catch (const ESoapError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Document too large"))) << e.what();
    }
}

} // namespace
