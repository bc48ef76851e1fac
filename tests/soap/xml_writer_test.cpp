/*
 * Checks the XML that WriteDocument makes from the test model's records (Parent, Child, Booking).
 * Most tests compare the exact text after the XML declaration, through body(), so prefixes,
 * namespace declarations and element order must match to the character. One test parses the output
 * with pugixml to read the anyType items. Others check what makes writing throw ESoapError:
 * unencodable text, an enumeration ordinal with no name, or a required member without an object.
 * The last test counts Child destructions to show a record frees what it owns.
 */
#include "test_model.h"

#include "platform/soap/soap_error.h"
#include "platform/soap/xml_reader.h"
#include "platform/soap/xml_writer.h"

#include <gtest/gtest.h>
#include <cstring>
#include <pugixml.hpp>

using namespace vorna::soap;
using namespace vorna::soap::test;

namespace {

// The declaration a UTF-8 document begins with; the Latin-1 test expects a different one.
const char kDecl[] = R"(<?xml version="1.0" encoding="utf-8"?>)";

// Returns what follows the first "?>", the end of the declaration; with kDecl's 38 characters,
// "?>" sits at index 36 and the text from 38 on is returned. Exact comparisons on the result also
// show that nothing separates the declaration from the root element.
std::string body(const TRemotable& obj, Encoding enc = Encoding::Utf8)
{
    QByteArray xml = WriteDocument(obj, enc);
    const qsizetype end = xml.indexOf("?>");
    return xml.mid(end + 2).toStdString();
}

// Nothing is specified on a fresh record, so the root closes itself and carries only its own
// prefix declaration.
TEST(XmlWriter, FreshRecordIsAnElementWithoutChildren)
{
    Parent p;
    EXPECT_EQ(body(p), std::string(R"(<q1:Parent xmlns:q1="urn:test:parent"/>)"));
    EXPECT_TRUE(WriteDocument(p).startsWith(kDecl));
}

// A member set to its zero value is written, because setting marks it
// specified; a member never set is absent whatever it holds.
TEST(XmlWriter, SpecifiedFlagAloneDecidesWhetherAMemberIsWritten)
{
    // Each case sets exactly one member, to the zero or empty value of its kind.
    struct Case {
        const char* what;
        void (*set)(Parent&);
        const char* expected;
    } cases[] = {
        {"int zero", [](Parent& p) { p.setInt(pCodigo, 0); }, "<q1:Codigo>0</q1:Codigo>"},
        {"boolean false", [](Parent& p) { p.setBool(pAtivo, false); }, "<q1:Ativo>false</q1:Ativo>"},
        {"first enumeration member", [](Parent& p) { p.setEnum(pCor, 0); }, "<q1:Cor>Azul</q1:Cor>"},
        {"empty string", [](Parent& p) { p.setString(pNome, QString()); }, "<q1:Nome/>"},
        {"long zero", [](Parent& p) { p.setLong(pGrande, 0); }, "<q1:Grande>0</q1:Grande>"},
        {"double zero", [](Parent& p) { p.setDouble(pTaxa, 0.0); }, "<q1:Taxa>0</q1:Taxa>"},
    };
    // A fresh Parent for every case, so the expected root holds that one member and nothing else.
    for (const Case& c : cases) {
        Parent p;
        c.set(p);
        EXPECT_EQ(body(p), std::string(R"(<q1:Parent xmlns:q1="urn:test:parent">)") + c.expected + "</q1:Parent>")
            << c.what;
    }
}

// Setting a nillable record member to no object still marks it specified. The writer declares the
// schema-instance prefix on that element itself, not on the root.
TEST(XmlWriter, NillableRecordSetToNoObjectIsANilElement)
{
    Parent p;
    p.setObject(pFilho, nullptr);
    EXPECT_EQ(body(p), std::string(R"(<q1:Parent xmlns:q1="urn:test:parent"><q1:Filho )"
                                  R"(xmlns:i="http://www.w3.org/2001/XMLSchema-instance" i:nil="true"/></q1:Parent>)"));
}

// Prefixes are numbered by first use: q1 for the root, q2 for Child's namespace, q3 for the array
// namespace. Each is declared on the element that first needs it, so Child's Codigo is qualified
// with q2, not with Parent's q1.
TEST(XmlWriter, NestedMembersAreQualifiedInTheirRecordsNamespace)
{
    Parent p;
    auto c = std::make_unique<Child>();
    c->setInt(0, 3);
    p.setObject(pFilho, std::move(c));
    auto list = std::make_unique<TArray<QString>>();
    list->append(QStringLiteral("a"));
    p.setObject(pNomes, std::move(list));
    EXPECT_EQ(body(p),
              std::string(R"(<q1:Parent xmlns:q1="urn:test:parent"><q1:Filho xmlns:q2="urn:test:child">)"
                         R"(<q2:Codigo>3</q2:Codigo></q1:Filho><q1:Nomes )"
                         R"(xmlns:q3="http://schemas.microsoft.com/2003/10/Serialization/Arrays">)"
                         R"(<q3:string>a</q3:string></q1:Nomes></q1:Parent>)"));
}

// Booking's required members appear although only the date-time was set: Nome as an empty element,
// Filho as nil, and a default date-time as 0001-01-01T00:00:00.
TEST(XmlWriter, RequiredMembersAreAlwaysWritten)
{
    Booking b;
    b.setObject(1, std::make_unique<TXSDateTime>());
    EXPECT_EQ(body(b), std::string(R"(<q1:Booking xmlns:q1="urn:test:parent"><q1:Nome/>)"
                                  R"(<q1:Data>0001-01-01T00:00:00</q1:Data><q1:Filho )"
                                  R"(xmlns:i="http://www.w3.org/2001/XMLSchema-instance" i:nil="true"/></q1:Booking>)"));
    Booking missing;  // a required date-time must hold an object
    EXPECT_THROW(WriteDocument(missing), ESoapError);
}

// Each item becomes "local name, i:type value, text", so one comparison covers all five. The last
// value, 2^40, is beyond 32-bit range and is typed d:long.
TEST(XmlWriter, AnyTypeItemsCarryTheirSchemaType)
{
    const QByteArray xml = WriteDocument(*fullParent());
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size())));
    const pugi::xml_node list = doc.document_element().child("q1:Qualquer");
    std::vector<std::string> types;
    // The name is cut after its first ':', so every item is expected to carry a prefix.
    for (pugi::xml_node item : list.children())
        types.push_back(std::string(std::strchr(item.name(), ':') + 1) + " " + item.attribute("i:type").value() + " " +
                        item.child_value());
    EXPECT_EQ(types, (std::vector<std::string>{"anyType d:int 5", "anyType d:string texto", "anyType d:boolean true",
                                               "anyType d:double 2.5", "anyType d:long 1099511627776"}));
}

// In text content, &, < and > are escaped but quotes are not. A carriage return becomes &#13;
// because a parser would otherwise turn a literal CR into a newline. The decimal keeps more digits
// than a double could hold.
TEST(XmlWriter, TextIsEscapedAndStreamBodyIsBase64)
{
    const QByteArray xml = WriteDocument(*fullParent());
    EXPECT_TRUE(xml.contains("Ação &amp; &lt;teste&gt; \"aspas\"")) << xml.constData();
    EXPECT_TRUE(xml.contains("linha 1&#13;\nlinha 2\ttab"));
    EXPECT_TRUE(xml.contains("<q1:Arquivo>AAE8eG1sLz7/</q1:Arquivo>"));
    EXPECT_TRUE(xml.contains("<q1:Valor>12345678901234567890.123456789012345</q1:Valor>"));
}

// Ordinal 2 is written by its name. In ISO-8859-1, ç is the byte E7 and ú is FA.
TEST(XmlWriter, Latin1OutputCarriesAccentsAsSingleBytes)
{
    Parent p;
    p.setEnum(pCor, 2);
    p.setString(pNome, QStringLiteral("Açúcar"));
    const QByteArray xml = WriteDocument(p, Encoding::Latin1);
    EXPECT_TRUE(xml.startsWith(R"(<?xml version="1.0" encoding="ISO-8859-1"?>)"));
    // Each literal is split after its hex escape because a following a or c would otherwise be
    // read as part of the escape.
    EXPECT_TRUE(xml.contains("Poupan\xe7" "a"));
    EXPECT_TRUE(xml.contains("A\xe7\xfa" "car"));
}

// Each case must throw, and the message must contain the given text; a call that returns is
// recorded as a failure.
TEST(XmlWriter, TextTheEncodingCannotCarryIsRefused)
{
    struct Case {
        const char* what;
        QString text;
        Encoding enc;
        const char* message;
    } cases[] = {
        {"euro sign in ISO-8859-1", QStringLiteral("R$ 10 ou 10 €"), Encoding::Latin1,
         "Character '€' (U+20AC) cannot be represented in ISO-8859-1"},
        {"control character", QStringLiteral("a\x01") + QStringLiteral("b"), Encoding::Utf8,
         "Character U+0001 is not allowed in XML text"},
        {"unpaired surrogate", QString(QChar(0xD800)), Encoding::Utf8, "unpaired surrogate"},
    };
    for (const Case& c : cases) {
        Parent p;
        p.setString(pNome, c.text);
        try {
            WriteDocument(p, c.enc);
            ADD_FAILURE() << c.what << ": written";
        } catch (const ESoapError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << c.what << ": " << e.what();
        }
    }
    Parent ok;  // the same euro sign is fine in UTF-8
    ok.setString(pNome, QStringLiteral("10 €"));
    // In UTF-8 the euro sign is the three bytes E2 82 AC.
    EXPECT_TRUE(WriteDocument(ok).contains("10 \xe2\x82\xac"));
}

// setEnum accepts ordinal 3; the error only comes when the writer looks for its name.
TEST(XmlWriter, EnumerationOrdinalOutOfRangeIsAnError)
{
    Parent p;
    p.setEnum(pCor, 3);
    EXPECT_THROW(WriteDocument(p), ESoapError);
}

TEST(Ownership, DestroyingARecordDestroysEverythingItOwns)
{
    // The counter is static, so it is reset before counting.
    Child::destroyed = 0;
    {
        auto p = fullParent();  // one child member, three child items and a nil item
        p->setObject(pFilho, std::make_unique<Child>());  // replacing frees the old child
        EXPECT_EQ(Child::destroyed, 1);
    }
    // Five in all: the replaced child, then the new child member and the three child items, freed
    // with the Parent when it leaves scope.
    EXPECT_EQ(Child::destroyed, 5);
}

} // namespace
