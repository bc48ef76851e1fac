// Received documents are stored as they were sent or refused: nothing the
// reader keeps may differ from what the other party wrote, and nothing that
// is not well-formed, namespace-correct XML in a supported encoding gets in.

#include "test_model.h"

#include "platform/soap/invoke_registry.h"
#include "platform/soap/soap_error.h"
#include "platform/soap/soap_message.h"
#include "platform/soap/xml_reader.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vorna::soap;
using namespace vorna::soap::test;

namespace {

// A record with a list of int, which the shared test model does not have.
const MemberInfo kNumerosMembers[] = {
    {"Numeros", TypeRef{Kind::List, nullptr, nullptr, &kArrayOfint}, Occurs::OptNil},
};
// The record type that the two list-of-int cases pass as Case::type. It lives in kParentNs, its
// only member is slot 0 (which listOf(r, 0) reads), and its factory returns a TRemotable described
// by kNumeros itself.
const ClassInfo kNumeros{kParentNs, "Numeros", "vorna::soap::test::Numeros", kNumerosMembers, 1,
                         [] { return new TRemotable(kNumeros); }};

// The root tag that every parent() document opens with. It binds the four prefixes the cases use:
// p to urn:test:parent, c to urn:test:child, a to the Arrays namespace for list items, and i to
// XMLSchema-instance for nil. Members written inside therefore need no declarations of their own.
const QByteArray kOpen = "<p:Parent xmlns:p=\"urn:test:parent\" xmlns:c=\"urn:test:child\" "
                         "xmlns:a=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\" "
                         "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\">";
// This must close the same qualified name that kOpen opens, or every parent() document would be
// malformed.
const QByteArray kClose = "</p:Parent>";

// Wraps member elements in kOpen and kClose. parent("") gives an empty Parent record, which
// several cases extend by appending bytes after the root element to test what may follow it.
QByteArray parent(const QByteArray& members)
{
    return kOpen + members + kClose;
}

// Encodes text as UTF-16 behind a byte order mark: FE FF for big-endian, FF FE for little-endian.
// Each QChar's 16-bit unit is written as two bytes in that order, so a character outside the basic
// plane, already two surrogate QChars, comes out as two units. Example: ã (U+00E3) gives E3 00
// little-endian and 00 E3 big-endian.
QByteArray utf16(const QString& text, bool bigEndian)
{
    QByteArray out(bigEndian ? "\xfe\xff" : "\xff\xfe", 2);
    for (QChar c : text) {
        const char hi = char(c.unicode() >> 8);
        const char lo = char(c.unicode() & 0xff);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

// Returns the list that a list member owns through slot(member).obj. When the member holds no list
// it throws std::runtime_error instead of dereferencing null. run() catches only ESoapError, so
// that exception leaves the test and fails it.
const TArrayBase& listOf(const TRemotable& r, int member)
{
    const Owned* o = r.slot(member).obj.get();
    if (!o)
        throw std::runtime_error("the list member holds no list");
    return *static_cast<const TArrayBase*>(o);
}

// Gives the nested record in member pFilho, or null when the document gave none. Callers assert
// non-null before using it.
const TRemotable* child(const TRemotable& r)
{
    return static_cast<const TRemotable*>(r.slot(pFilho).obj.get());
}

// One document to read, the root type to read it as, and what must come of it.
struct Case {
    // Passed to SCOPED_TRACE, so a failure names the case it came from.
    const char* what;
    QByteArray xml;
    // Refused documents: a text the message must hold. Accepted ones: empty,
    // and `check` looks at what was stored.
    const char* refusal;
    // Called only for accepted documents. Refused cases leave it empty ({}), and calling an empty
    // std::function would throw std::bad_function_call, which is why run() returns before reaching
    // it when a refusal was expected.
    std::function<void(const TRemotable&)> check;
    // Defaults to the shared kParent model; the list-of-int cases set kNumeros.
    const ClassInfo* type = &kParent;
};

// Reads c.xml as c.type and sorts the four outcomes: accepted although a refusal was expected,
// accepted as expected (check inspects the object), refused although acceptance was expected, and
// refused with a message that must contain c.refusal. Only ESoapError is caught, so any other
// exception fails the whole test.
void run(const Case& c)
{
    SCOPED_TRACE(c.what);
    try {
        const auto obj = ReadDocument(c.xml, *c.type);
        if (c.refusal) {
            ADD_FAILURE() << "accepted; expected a refusal with \"" << c.refusal << "\"";
            return;
        }
        c.check(*obj);
    } catch (const ESoapError& e) {
        // The refusal is matched as a substring of message(), so a case names only the part that
        // identifies the fault. e.what() is printed for context.
        if (!c.refusal)
            ADD_FAILURE() << "refused: " << e.what();
        else
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.refusal))) << e.what();
    }
}

// A list item that is not a member of its enumeration, or a nil item in a list of string,
// enumeration or int, refuses the whole document. Nil items of record and anyType lists are kept
// as null entries instead.
TEST(ReaderStrictness, ListItemsAreStoredAsReceivedOrRefused)
{
    const Case cases[] = {
        {"enumeration text that is not a member",
         parent("<p:Cores><c:Cor>Azul</c:Cor><c:Cor>Roxo</c:Cor></p:Cores>"), "\"Roxo\" is not a member of enumeration Cor", {}},
        {"nil item of a list of string", parent("<p:Nomes><a:string>um</a:string><a:string i:nil=\"true\"/></p:Nomes>"),
         "nil", {}},
        {"nil item of a list of enumeration", parent("<p:Cores><c:Cor i:nil=\"true\"/></p:Cores>"), "nil", {}},
        {"nil item of a list of int",
         "<p:Numeros xmlns:p=\"urn:test:parent\" xmlns:a=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\" "
         "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"><p:Numeros><a:int>4</a:int><a:int i:nil=\"true\"/>"
         "</p:Numeros></p:Numeros>",
         "nil", {}, &kNumeros},
        {"list of int as received",
         "<p:Numeros xmlns:p=\"urn:test:parent\" xmlns:a=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\">"
         "<p:Numeros><a:int>4</a:int><a:int>-5</a:int></p:Numeros></p:Numeros>",
         nullptr,
         [](const TRemotable& r) {
             // Slot 0 is kNumeros's only member, the list of int.
             const TArrayBase& l = listOf(r, 0);
             ASSERT_EQ(l.size(), 2);
             // The second item keeps its sign and its place in document order: 4 then -5.
             EXPECT_EQ(l.item(1).v.i, -5);
         },
         &kNumeros},
        {"nil items of record and anyType lists stay nil",
         parent("<p:Filhos><c:Child i:nil=\"true\"/><c:Child><c:Codigo>3</c:Codigo></c:Child></p:Filhos>"
                "<p:Qualquer><a:anyType i:nil=\"true\"/></p:Qualquer>"),
         nullptr,
         [](const TRemotable& r) {
             // The nil Child is kept as a null item at index 0 rather than dropped, so indices
             // keep matching the document. The Child after it is a real record.
             ASSERT_EQ(listOf(r, pFilhos).size(), 2);
             EXPECT_EQ(listOf(r, pFilhos).item(0).obj, nullptr);
             EXPECT_NE(listOf(r, pFilhos).item(1).obj, nullptr);
             ASSERT_EQ(listOf(r, pQualquer).size(), 1);
             EXPECT_EQ(listOf(r, pQualquer).item(0).obj, nullptr);
         }},
    };
    for (const Case& c : cases)
        run(c);
}

// A member is filled only by an element whose namespace and local name both match; the prefix
// itself does not count. Non-matching elements are unknown and skipped, not refused. In the first
// case p:Codigo gives 5, while o:Codigo (9) and the unqualified Codigo (7) leave it alone. Only
// the root element's namespace can refuse the document.
TEST(ReaderStrictness, ElementsMatchInTheirNamespace)
{
    const Case cases[] = {
        {"a member of another namespace with a member's name",
         parent("<p:Codigo>5</p:Codigo><o:Codigo xmlns:o=\"urn:other\">9</o:Codigo><Codigo>7</Codigo>"), nullptr,
         [](const TRemotable& r) { EXPECT_EQ(r.slot(pCodigo).v.i, 5); }},
        {"a sibling that binds the member's prefix to another namespace is unknown",
         parent("<p:Nome>a</p:Nome><p:Codigo>5</p:Codigo><p:Codigo xmlns:p=\"urn:other\">9</p:Codigo>"), nullptr,
         [](const TRemotable& r) { EXPECT_EQ(r.slot(pCodigo).v.i, 5); }},
        {"a sibling that binds another prefix to the member's namespace is a member",
         parent("<p:Nome>a</p:Nome><q:Codigo xmlns:q=\"urn:test:parent\">6</q:Codigo>"), nullptr,
         [](const TRemotable& r) { EXPECT_EQ(r.slot(pCodigo).v.i, 6); }},
        {"an unqualified member is unknown", parent("<Codigo>7</Codigo>"), nullptr,
         [](const TRemotable& r) { EXPECT_FALSE(r.IsSpecified(pCodigo)); }},
        {"members of a nested record are in the nested record's namespace",
         parent("<p:Filho><p:Codigo>3</p:Codigo><c:Nome>x</c:Nome></p:Filho>"), nullptr,
         [](const TRemotable& r) {
             ASSERT_NE(child(r), nullptr);
             // p:Codigo is in the parent's namespace, not the child's, so inside Filho it is
             // unknown and slot 0 stays unspecified, while c:Nome fills slot 2.
             EXPECT_FALSE(child(r)->IsSpecified(0));
             EXPECT_EQ(child(r)->slot(2).s, QStringLiteral("x"));
         }},
        {"list items of another namespace are unknown",
         parent("<p:Nomes><a:string>um</a:string><o:string xmlns:o=\"urn:other\">dois</o:string>"
                "<string>tres</string></p:Nomes>"),
         nullptr, [](const TRemotable& r) { EXPECT_EQ(listOf(r, pNomes).size(), 1); }},
        {"a default namespace qualifies members",
         "<Parent xmlns=\"urn:test:parent\"><Codigo>8</Codigo></Parent>", nullptr,
         [](const TRemotable& r) { EXPECT_EQ(r.slot(pCodigo).v.i, 8); }},
        {"a root element in a foreign namespace", "<o:Parent xmlns:o=\"urn:other\"><o:Codigo>1</o:Codigo></o:Parent>",
         "namespace", {}},
        {"a root element without a namespace", "<Parent/>", "namespace", {}},
    };
    for (const Case& c : cases)
        run(c);
}

// String text is kept exactly as decoded, including whitespace-only text and the whitespace left
// around a removed comment. The encoding comes from a byte order mark or the declaration. UTF-8,
// ISO-8859-1 and UTF-16 are read, other declared encodings are refused by name, and invalid UTF-8
// or a character XML disallows refuses the document.
TEST(ReaderStrictness, TextAndEncodings)
{
    // The declaration says UTF-16 and the whole document, declaration included, is then encoded by
    // utf16(), so declaration and bytes agree. The "UTF-16 declared on 8-bit text" case is where
    // they do not.
    const QString joao = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>") + QString::fromUtf8(kOpen) +
                         QStringLiteral("<p:Nome>João 日本</p:Nome>") + QString::fromUtf8(kClose);
    // Builds a check comparing member pNome with expected. The inner lambda copies expected
    // because it is stored in a Case and runs after nomeIs has returned.
    const auto nomeIs = [](const QString& expected) {
        return [expected](const TRemotable& r) { EXPECT_EQ(r.slot(pNome).s, expected); };
    };
    // Examples: " <!-- x --> " keeps the two spaces around the comment, while the int " 5" beside
    // a comment still reads as 5. Where a control character comes before an invalid byte, the
    // invalid UTF-8 is what the message reports. U+FFFE and U+FFFF are named in the refusal, and
    // DEL and U+FFFD pass through unchanged.
    const Case cases[] = {
        {"whitespace-only text of a string", parent("<p:Nome>   </p:Nome>"), nullptr, nomeIs(QStringLiteral("   "))},
        {"whitespace around a comment", parent("<p:Nome> <!-- x --> </p:Nome>"), nullptr, nomeIs(QStringLiteral("  "))},
        {"a number beside a comment", parent("<p:Codigo> <!-- x -->5</p:Codigo>"), nullptr,
         [](const TRemotable& r) { EXPECT_EQ(r.slot(pCodigo).v.i, 5); }},
        {"Latin-1 bytes declared as UTF-8",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + parent("<p:Nome>Jo\xe3o</p:Nome>"), "UTF-8", {}},
        {"Latin-1 bytes without a declaration", parent("<p:Nome>Jo\xe3o</p:Nome>"), "UTF-8", {}},
        {"an encoded surrogate", parent("<p:Nome>\xed\xa0\x80</p:Nome>"), "UTF-8", {}},
        {"an overlong sequence", parent("<p:Nome>\xc0\xaf</p:Nome>"), "UTF-8", {}},
        {"ISO-8859-1 declared", "<?xml version='1.0' encoding='iso-8859-1'?>" + parent("<p:Nome>Jo\xe3o</p:Nome>"),
         nullptr, nomeIs(QStringLiteral("João"))},
        {"UTF-8 with a byte order mark", "\xef\xbb\xbf" + parent("<p:Nome>Jo\xc3\xa3o</p:Nome>"), nullptr,
         nomeIs(QStringLiteral("João"))},
        {"UTF-16 little-endian", utf16(joao, false), nullptr, nomeIs(QStringLiteral("João 日本"))},
        {"UTF-16 big-endian", utf16(joao, true), nullptr, nomeIs(QStringLiteral("João 日本"))},
        {"UTF-16 declared on 8-bit text",
         "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + parent("<p:Nome>x</p:Nome>"), "UTF-16", {}},
        {"windows-1252 declared", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + parent("<p:Nome>Jo\xe3o</p:Nome>"),
         "windows-1252", {}},
        {"EBCDIC declared", "<?xml version=\"1.0\" encoding=\"IBM037\"?>" + parent(""), "IBM037", {}},
        {"a control character", parent("<p:Nome>a\x01" "b</p:Nome>"), "not allowed", {}},
        {"a control character among plain text", parent("<p:Nome>abcdefghijklmno\x1f" "pqrstuvwxyz</p:Nome>"),
         "U+001F at offset", {}},
        {"a control character before an invalid byte", parent("<p:Nome>a\x02" "b\xff</p:Nome>"), "not valid UTF-8", {}},
        {"U+FFFE", parent("<p:Nome>a\xef\xbf\xbe</p:Nome>"), "U+FFFE", {}},
        {"U+FFFF", parent("<p:Nome>a\xef\xbf\xbf</p:Nome>"), "U+FFFF", {}},
        {"past U+10FFFF", parent("<p:Nome>\xf4\x90\x80\x80</p:Nome>"), "UTF-8", {}},
        {"a sequence cut short", parent("<p:Nome>a\xe2\x82</p:Nome>"), "UTF-8", {}},
        {"a sequence cut by the end", parent("") + "\xe2\x82", "UTF-8", {}},
        {"a continuation byte alone", parent("<p:Nome>\x80</p:Nome>"), "UTF-8", {}},
        {"characters of every length and DEL", parent("<p:Nome>a\x7f\xc3\xa3\xe6\x97\xa5\xf0\x9f\x98\x80\xef\xbf\xbd</p:Nome>"),
         nullptr, nomeIs(QString::fromUtf8("a\x7f\xc3\xa3\xe6\x97\xa5\xf0\x9f\x98\x80\xef\xbf\xbd"))},
    };
    for (const Case& c : cases)
        run(c);
}

// Well-formedness and namespace faults refuse the document. The message names the offending
// reference or prefix where there is one, and otherwise reads Malformed XML. The last case shows
// the five predefined entities and decimal and hex character references decoded to &<>'"éA.
TEST(ReaderStrictness, MalformedXmlIsRefused)
{
    const Case cases[] = {
        {"a reference to character 0", parent("<p:Nome>a&#0;b</p:Nome>"), "&#0;", {}},
        {"a reference to character 0 in an attribute", parent("<p:Nome i:nil=\"&#0;\">a</p:Nome>"), "&#0;", {}},
        {"a reference to a surrogate", parent("<p:Nome>&#xD800;</p:Nome>"), "&#xD800;", {}},
        {"an undeclared entity", parent("<p:Nome>&x;</p:Nome>"), "&x;", {}},
        {"an ampersand alone", parent("<p:Nome>a & b</p:Nome>"), "Malformed XML", {}},
        {"two root elements", parent("") + "<p:Parent xmlns:p=\"urn:test:parent\"/>", "root element", {}},
        {"text after the root element", parent("") + "sobra", "Malformed XML", {}},
        {"an unbound element prefix", parent("<z:Nome>a</z:Nome>"), "prefix z", {}},
        {"an unbound attribute prefix", parent("<p:Nome z:lang=\"pt\">a</p:Nome>"), "prefix z", {}},
        {"an unbound root prefix", "<p:Parent/>", "prefix p", {}},
        {"a declaration after the root", parent("") + "<?xml version=\"1.0\"?>", "Malformed XML", {}},
        {"the predefined references and character references", parent("<p:Nome>&amp;&lt;&gt;&apos;&quot;&#233;&#x41;</p:Nome>"),
         nullptr, [](const TRemotable& r) { EXPECT_EQ(r.slot(pNome).s, QStringLiteral("&<>'\"éA")); }},
    };
    for (const Case& c : cases)
        run(c);
}

// Each value is checked against its member's type, and nil is honoured only where the member may
// be nil. i:nil true or 1 on an int, boolean or decimal member refuses the document, even with
// content present. Nil on a nillable string leaves it unspecified, and i:nil false is just a
// value. 24:00:00 reads as the next day's midnight, keeping any zone: 2024-02-28 becomes
// 2024-02-29 (a leap year) and 2024-12-31 becomes 2025-01-01. Anything past 24:00:00, or a
// rollover past year 9999, is refused.
TEST(ReaderStrictness, ValuesAndNil)
{
    // The check compares the date as NativeToXS writes it back, not the received text, so the
    // rollover to the next day is what is tested.
    const auto dataIs = [](const char* expected) {
        return [expected](const TRemotable& r) {
            ASSERT_NE(r.slot(pData).obj, nullptr);
            EXPECT_EQ(static_cast<const TXSDateTime*>(r.slot(pData).obj.get())->NativeToXS(), QLatin1StringView(expected));
        };
    };
    const Case cases[] = {
        {"two signs on an int", parent("<p:Codigo>+-7</p:Codigo>"), "Invalid int value \"+-7\"", {}},
        {"two signs on a long", parent("<p:Grande>+-7</p:Grande>"), "Invalid long value \"+-7\"", {}},
        {"two signs on a double", parent("<p:Taxa>+-7</p:Taxa>"), "Invalid double value \"+-7\"", {}},
        {"a plus sign on a double", parent("<p:Taxa>+7.5</p:Taxa>"), nullptr,
         [](const TRemotable& r) { EXPECT_EQ(r.slot(pTaxa).v.d, 7.5); }},
        {"nil on an int member that cannot be nil", parent("<p:Codigo i:nil=\"true\">5</p:Codigo>"), "cannot be nil", {}},
        {"nil on a boolean member that cannot be nil", parent("<p:Ativo i:nil=\"true\"/>"), "cannot be nil", {}},
        {"nil on a decimal member that cannot be nil", parent("<p:Valor i:nil=\"1\"/>"), "cannot be nil", {}},
        {"nil on a nillable string member", parent("<p:Nome i:nil=\"true\"/>"), nullptr,
         [](const TRemotable& r) { EXPECT_FALSE(r.IsSpecified(pNome)); }},
        {"nil false is a value", parent("<p:Codigo i:nil=\"false\">5</p:Codigo>"), nullptr,
         [](const TRemotable& r) { EXPECT_EQ(r.slot(pCodigo).v.i, 5); }},
        {"end of day", parent("<p:Data>2024-12-31T24:00:00</p:Data>"), nullptr, dataIs("2025-01-01T00:00:00")},
        {"end of day with a zone", parent("<p:Data>2024-02-28T24:00:00.000-03:00</p:Data>"), nullptr,
         dataIs("2024-02-29T00:00:00.000-03:00")},
        {"past the end of day", parent("<p:Data>2024-12-31T24:00:01</p:Data>"), "Invalid xs:dateTime", {}},
        {"a fraction past the end of day", parent("<p:Data>2024-12-31T24:00:00.5</p:Data>"), "Invalid xs:dateTime", {}},
        {"the end of the last day", parent("<p:Data>9999-12-31T24:00:00</p:Data>"), "Invalid xs:dateTime", {}},
    };
    for (const Case& c : cases)
        run(c);
}

// The depth limit applies to elements the record ignores, not only to members. 200000 levels of
// unknown p:X are refused as nested too deeply. In the second case the <p:X> inside a comment, the
// > inside an attribute value and the <p:X> inside CDATA are not markup, so only one p:X level is
// counted and Codigo still reads as 1.
TEST(ReaderStrictness, DepthOfTheWholeDocumentIsBounded)
{
    const int n = 200000;
    const Case cases[] = {
        {"unknown elements nested deeply", parent(QByteArray("<p:X>").repeated(n) + QByteArray("</p:X>").repeated(n)),
         "nested too deeply", {}},
        {"unknown elements nested deeply inside comments and attributes",
         parent("<!-- <p:X> --><p:X a=\"1>2\"><![CDATA[<p:X>]]></p:X><p:Codigo>1</p:Codigo>"), nullptr,
         [](const TRemotable& r) { EXPECT_EQ(r.slot(pCodigo).v.i, 1); }},
    };
    for (const Case& c : cases)
        run(c);
    // With maxDepth 3, Parent, X and Y make three levels and are accepted. Z would be a fourth
    // level and throws.
    ReaderLimits limits;
    limits.maxDepth = 3;
    EXPECT_NO_THROW(ReadDocument(parent("<p:X><p:Y/></p:X>"), kParent, limits));
    EXPECT_THROW(ReadDocument(parent("<p:X><p:Y><p:Z/></p:Y></p:X>"), kParent, limits), ESoapError);
}

// A document refused for its depth and for something else is refused for its
// depth, wherever the other fault lies.
TEST(ReaderStrictness, DepthIsRefusedBeforeOtherFaults)
{
    // Gives levels opening tags followed by as many closing tags, so the result is balanced.
    const auto nested = [](int levels) {
        return QByteArray("<p:X>").repeated(levels) + QByteArray("</p:X>").repeated(levels);
    };
    // The exact message when no limits are passed. parent(nested(63)) is Parent plus 63 levels, 64
    // in all, which is allowed; nested(64) makes 65, which is refused.
    const char* const tooDeep = "nested too deeply at element X (limit 64 levels)";
    // Each refused case also has an unbound prefix, an undeclared entity, a document type
    // declaration, a second root element or unclosed elements. Whether the other fault comes
    // before or after the deep nesting, the message must still be the depth one.
    const Case cases[] = {
        {"as deep as allowed", parent(nested(63)), nullptr, [](const TRemotable&) {}},
        {"one level deeper", parent(nested(64)), tooDeep, {}},
        {"an unbound prefix after the depth", parent(nested(70) + "<z:Y/>"), tooDeep, {}},
        {"an unbound prefix before the depth", parent("<z:Y/>" + nested(70)), tooDeep, {}},
        {"an undeclared entity before the depth", parent("<p:Nome>&x;</p:Nome>" + nested(70)), tooDeep, {}},
        {"elements never closed", parent(QByteArray("<p:X>").repeated(70)), tooDeep, {}},
        {"a document type declaration", "<!DOCTYPE p:Parent>" + parent(nested(70)), tooDeep, {}},
        {"a second root element", parent("") + "<p:Parent xmlns:p=\"urn:test:parent\">" + nested(70) + "</p:Parent>",
         tooDeep, {}},
    };
    for (const Case& c : cases)
        run(c);
}

// The tree's faults (names, prefixes, references) are reported before the
// faults of the values, wherever they lie; warnings come only from a
// document whose tree is sound.
TEST(ReaderStrictness, TreeFaultsAreRefusedBeforeValueFaults)
{
    // warnings holds what the ReadReport must contain after the refusal. It is empty wherever the
    // document is refused for its tree.
    struct Fault {
        const char* what;
        QByteArray xml;
        const char* refusal;
        QStringList warnings;
    };
    // An unknown text in a single enumeration member only warns and leaves the member unspecified.
    // An unknown item in a list of enumeration, as in the list test above, refuses the document.
    const QString roxo = QStringLiteral("\"Roxo\" is not a member of enumeration Cor; element Cor left unspecified");
    // Each document puts a value fault before a tree fault, and the refusal must name the tree
    // fault, so the whole tree is checked before any value. Only the sixth case has no tree fault:
    // its bad int refuses it, and the unknown Cor before it has already left a warning. In the
    // last case the depth outranks the bad int.
    const Fault faults[] = {
        {"an int before an undeclared entity", parent("<p:Codigo>x</p:Codigo><p:Nome>&x;</p:Nome>"), "&x;", {}},
        {"an int before an unbound prefix in an unknown element",
         parent("<p:Codigo>x</p:Codigo><p:Outro><z:Y/></p:Outro>"), "prefix z", {}},
        {"a nil that cannot be nil before a name with two colons",
         parent("<p:Codigo i:nil=\"true\"/><p:Nome><p:a:b/></p:Nome>"), "not a qualified name", {}},
        {"a date before an unbound attribute prefix",
         parent("<p:Data>ontem</p:Data><p:Filho><c:Nome z:x=\"1\">n</c:Nome></p:Filho>"), "prefix z", {}},
        {"an unknown enumeration text before an undeclared entity", parent("<p:Cor>Roxo</p:Cor><p:Nome>&x;</p:Nome>"),
         "&x;", {}},
        {"an unknown enumeration text before a bad int", parent("<p:Cor>Roxo</p:Cor><p:Codigo>x</p:Codigo>"),
         "Invalid int value \"x\"", {roxo}},
        {"a bad int before the depth", parent("<p:Codigo>x</p:Codigo>" + QByteArray("<p:X>").repeated(70)),
         "nested too deeply", {}},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        // A fresh report for each case, so warnings from one document never carry into the next.
        ReadReport report;
        try {
            ReadDocument(f.xml, kParent, {}, &report);
            ADD_FAILURE() << "accepted";
        } catch (const ESoapError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(f.refusal))) << e.what();
        }
        // This is checked after the refusal too, so a refused document must still leave behind the
        // warnings gathered before its fault.
        EXPECT_EQ(report.warnings, f.warnings);
    }
}

// The response element belongs to the service's namespace, and so does the
// result element of a document/literal operation.
TEST(ReaderStrictness, ResponseElementsMatchInTheServiceNamespace)
{
    // A document-style interface whose service namespace is urn:servico. The result's parameter
    // info is registered in the child's namespace, yet the accepted response below carries
    // ObterResult in urn:servico with its Codigo in the child's namespace.
    static const ParamDecl params[] = {{"codigo", TypeRef{Kind::Int}}};
    static const OperationDecl ops[] = {{"Obter", params, 1, TypeRef{Kind::Record, nullptr, &kChild}}};
    static const InterfaceDecl decl{"IReaderStrictness", ops, 1};
    InvokeRegistry& reg = InvokeRegistry::instance();
    const QString name = QStringLiteral("IReaderStrictness");
    // The registry is one instance for the whole process, so the guard registers only once, for
    // example when the test is run repeatedly.
    if (!reg.find(name)) {
        reg.RegisterInterface(decl, QStringLiteral("urn:servico"), QStringLiteral("utf-8"));
        reg.RegisterInvokeOptions(name, ioDocument);
        reg.RegisterMethodInfo(name, QStringLiteral("Obter"), QStringLiteral("ObterResult"), mfOptional | mfNillable);
        reg.RegisterParamInfo(name, QStringLiteral("Obter"), QStringLiteral("ObterResult"), QString::fromLatin1(kChildNs),
                              QString(), true);
    }
    const InterfaceInfo& iface = *reg.find(name);
    // Wraps a body in a SOAP 1.1 Envelope and Body.
    const auto envelope = [](const QByteArray& body) {
        return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>" + body +
               "</s:Body></s:Envelope>";
    };
    // ReadResponse returns true when it found the result and stores it in the slot.
    Slot result;
    ASSERT_TRUE(ReadResponse(envelope("<ObterResponse xmlns=\"urn:servico\"><ObterResult xmlns:c=\"urn:test:child\">"
                                      "<c:Codigo>4</c:Codigo></ObterResult></ObterResponse>"),
                             iface, QStringLiteral("Obter"), result));
    ASSERT_NE(result.obj, nullptr);
    // Slot 0 of the child record received Codigo, here 4.
    EXPECT_EQ(static_cast<const TRemotable*>(result.obj.get())->slot(0).v.i, 4);

    Slot foreign;
    // A response element outside the service namespace is refused, and the message names the
    // namespace it arrived in.
    try {
        ReadResponse(envelope("<o:ObterResponse xmlns:o=\"urn:outro\"><o:ObterResult/></o:ObterResponse>"), iface,
                     QStringLiteral("Obter"), foreign);
        ADD_FAILURE() << "a response element of another namespace was accepted";
    } catch (const ESoapError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("urn:outro"))) << e.what();
    }
    // A result element of another namespace is unknown: the result is absent.
    Slot absent;
    // Here the ObterResponse is right but ObterResult is in urn:outro. The element is unknown and
    // skipped, so ReadResponse reports no result rather than refusing.
    EXPECT_FALSE(ReadResponse(envelope("<ObterResponse xmlns=\"urn:servico\"><o:ObterResult xmlns:o=\"urn:outro\" "
                                       "xmlns:c=\"urn:test:child\"><c:Codigo>4</c:Codigo></o:ObterResult></ObterResponse>"),
                              iface, QStringLiteral("Obter"), absent));
}

} // namespace
