/*
 * Defines the metadata of the test contract: one enumeration, three record types and two list
 * types. Each record type pairs a member table with a factory lambda that returns a new instance
 * as TRemotable. fullParent fills every Parent member, including a nested record, lists with a nil
 * item, and values at the edges of their types, for the round-trip tests.
 */
#include "test_model.h"

namespace vorna::soap::test {

// Incremented by ~Child; tests compare it before and after to see that owners free what they own.
int Child::destroyed = 0;

namespace {
// Table order fixes the enumeration values: Azul 0, Verde 1, Poupança 2. The non-ASCII name is
// read back in both UTF-8 and Latin-1.
const char* const kCorMembers[] = {"Azul", "Verde", "Poupança"};

// Neto refers back to kChild, so records can nest to any depth, which the reader's depth limit
// must bound.
const MemberInfo kChildMembers[] = {
    {"Codigo", TypeRef{Kind::Int}, Occurs::Opt},
    {"Neto", TypeRef{Kind::Record, nullptr, &kChild}, Occurs::OptNil},
    {"Nome", TypeRef{Kind::String}, Occurs::OptNil},
};

// Members are addressed by position, so entries must stay in the order of ParentMember in the
// header; kParent's count of 14 matches this table.
const MemberInfo kParentMembers[] = {
    {"Arquivo", TypeRef{Kind::StreamBody}, Occurs::Opt},
    {"Ativo", TypeRef{Kind::Boolean}, Occurs::Opt},
    {"Codigo", TypeRef{Kind::Int}, Occurs::Opt},
    {"Cor", TypeRef{Kind::Enum, &kCor}, Occurs::Opt},
    {"Cores", TypeRef{Kind::List, nullptr, nullptr, &kArrayOfCor}, Occurs::OptNil},
    {"Data", TypeRef{Kind::DateTime}, Occurs::OptNil},
    {"Filho", TypeRef{Kind::Record, nullptr, &kChild}, Occurs::OptNil},
    {"Filhos", TypeRef{Kind::List, nullptr, nullptr, &kArrayOfChild}, Occurs::OptNil},
    {"Grande", TypeRef{Kind::Long}, Occurs::Opt},
    {"Nome", TypeRef{Kind::String}, Occurs::OptNil},
    {"Nomes", TypeRef{Kind::List, nullptr, nullptr, &kArrayOfstring}, Occurs::OptNil},
    {"Qualquer", TypeRef{Kind::List, nullptr, nullptr, &kArrayOfanyType}, Occurs::OptNil},
    {"Taxa", TypeRef{Kind::Double}, Occurs::Opt},
    {"Valor", TypeRef{Kind::Decimal}, Occurs::Opt},
};

// Every Booking member is required, and Filho must appear but may be nil.
const MemberInfo kBookingMembers[] = {
    {"Nome", TypeRef{Kind::String}, Occurs::Req},
    {"Data", TypeRef{Kind::DateTime}, Occurs::Req},
    {"Filho", TypeRef{Kind::Record, nullptr, &kChild}, Occurs::ReqNil},
};
} // namespace

const EnumInfo kCor{kChildNs, "Cor", kCorMembers, 3};
// Items are Child records in elements named Child; create builds an empty TArray<Child>.
const ListInfo kArrayOfChild{kChildNs, "ArrayOfChild", TypeRef{Kind::Record, nullptr, &kChild}, "Child",
                             &TArray<Child>::create};
// Its values line up with kCorMembers, and it serves as the item type of TArray<Cor>.
enum class Cor : int { Azul, Verde, Poupanca };
const ListInfo kArrayOfCor{kChildNs, "ArrayOfCor", TypeRef{Kind::Enum, &kCor}, "Cor", &TArray<Cor>::create};
const ClassInfo kChild{kChildNs, "Child", "vorna::soap::test::Child", kChildMembers, 3, [] {
                           return static_cast<TRemotable*>(new Child);
                       }};
const ClassInfo kParent{kParentNs, "Parent", "vorna::soap::test::Parent", kParentMembers, 14, [] {
                            return static_cast<TRemotable*>(new Parent);
                        }};
const ClassInfo kBooking{kParentNs, "Booking", "vorna::soap::test::Booking", kBookingMembers, 3, [] {
                             return static_cast<TRemotable*>(new Booking);
                         }};

std::unique_ptr<Parent> fullParent()
{
    auto p = std::make_unique<Parent>();
    // Nine bytes including a zero, a markup fragment and 0xff, so StreamBody must carry binary
    // data unchanged.
    p->setBytes(pArquivo, QByteArray("\x00\x01<xml/>\xff", 9));
    p->setBool(pAtivo, true);
    p->setInt(pCodigo, -42);
    // 2 is Poupança.
    p->setEnum(pCor, 2);
    auto cores = std::make_unique<TArray<Cor>>();
    cores->append(Cor::Verde);
    cores->append(Cor::Poupanca);
    p->setObject(pCores, std::move(cores));
    // A leap day with seven fraction digits and a negative offset.
    p->setObject(pData, TXSDateTime::fromXS(u"2024-02-29T23:59:58.1234567-03:00"));
    auto filho = std::make_unique<Child>();
    filho->setInt(0, 7);
    filho->setString(2, QStringLiteral("Ação & <teste> \"aspas\""));
    p->setObject(pFilho, std::move(filho));
    auto filhos = std::make_unique<TArray<Child>>();
    for (int i = 0; i < 3; ++i) {
        auto c = std::make_unique<Child>();
        c->setInt(0, i);
        filhos->append(std::move(c));
    }
    filhos->append(std::unique_ptr<Child>());  // a nil item
    p->setObject(pFilhos, std::move(filhos));
    // 2^53 + 1, which a double cannot hold, so the long must not pass through floating point.
    p->setLong(pGrande, 9007199254740993LL);
    p->setString(pNome, QStringLiteral("linha 1\r\nlinha 2\ttab"));
    auto nomes = std::make_unique<TArray<QString>>();
    nomes->append(QStringLiteral("um"));
    // A null string item between values.
    nomes->append(QString());
    p->setObject(pNomes, std::move(nomes));
    auto qualquer = std::make_unique<TArray<QVariant>>();
    qualquer->append(QVariant(5));
    qualquer->append(QVariant(QStringLiteral("texto")));
    qualquer->append(QVariant(true));
    qualquer->append(QVariant(2.5));
    // 2^40 exceeds int, so this item tests a 64-bit value in an anyType list.
    qualquer->append(QVariant(qlonglong(1) << 40));
    p->setObject(pQualquer, std::move(qualquer));
    p->setDouble(pTaxa, 0.1);
    p->setObject(pValor, std::make_unique<TXSDecimal>(u"12345678901234567890.123456789012345"));
    return p;
}

} // namespace vorna::soap::test
