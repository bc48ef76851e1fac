/*
 * Implements the slot storage behind data-contract records and lists. A record allocates one Slot
 * per member of its ClassInfo, and each typed setter writes the matching slot field and then marks
 * the member specified. Variants and byte arrays live boxed in the slot's owned object, as do
 * records and lists. The file also defines the list descriptors for the built-in string, int and
 * anyType arrays.
 */
#include "platform/soap/remotable.h"

#include "platform/soap/soap_array.h"

#include <cstring>

namespace vorna::soap {

// slots_ stays null when the class has no members, so valid indices are only 0 up to memberCount
// minus one.
TRemotable::TRemotable(const ClassInfo& info)
    : info_(&info), slots_(info.memberCount > 0 ? std::make_unique<Slot[]>(size_t(info.memberCount)) : nullptr)
{
}

TRemotable::~TRemotable() = default;

int TRemotable::memberIndex(const char* name) const
{
    // This is a linear, case-sensitive search, and when two members share a name the first one
    // wins.
    for (int i = 0; i < info_->memberCount; ++i)
        if (std::strcmp(info_->members[i].name, name) == 0)
            return i;
    return -1;
}

bool TRemotable::IsSpecified(int i) const
{
    // A member whose occurrence carries no specified flag reports true whatever its slot holds;
    // only such flagged members consult the slot.
    return hasSpecifiedFlag(info_->members[i].occurs) ? slots_[i].specified : true;
}

void TRemotable::setString(int i, const QString& v)
{
    slots_[i].s = v;
    markSpecified(i);
}

void TRemotable::setInt(int i, qint32 v)
{
    slots_[i].v.i = v;
    markSpecified(i);
}

void TRemotable::setLong(int i, qint64 v)
{
    slots_[i].v.l = v;
    markSpecified(i);
}

void TRemotable::setDouble(int i, double v)
{
    slots_[i].v.d = v;
    markSpecified(i);
}

void TRemotable::setBool(int i, bool v)
{
    slots_[i].v.b = v;
    markSpecified(i);
}

void TRemotable::setEnum(int i, int ordinal)
{
    // Enumerations share the int union field with Int members, so getEnum and getInt read the same
    // storage.
    slots_[i].v.i = ordinal;
    markSpecified(i);
}

QVariant TRemotable::getVariant(int i) const
{
    const Owned* o = slots_[i].obj.get();
    // An AnyType member keeps its value in a VariantBox; a slot with no object reads as an invalid
    // QVariant.
    return o ? static_cast<const VariantBox*>(o)->value : QVariant();
}

void TRemotable::setVariant(int i, const QVariant& v)
{
    // Replacing the owned pointer destroys whatever object the slot held before.
    slots_[i].obj = std::make_unique<VariantBox>(v);
    markSpecified(i);
}

QByteArray TRemotable::getBytes(int i) const
{
    const Owned* o = slots_[i].obj.get();
    return o ? static_cast<const BytesBox*>(o)->bytes : QByteArray();
}

void TRemotable::setBytes(int i, const QByteArray& v)
{
    slots_[i].obj = std::make_unique<BytesBox>(v);
    markSpecified(i);
}

void TRemotable::setObject(int i, std::unique_ptr<Owned> v)
{
    slots_[i].obj = std::move(v);
    markSpecified(i);
}

TArrayBase::TArrayBase() = default;
TArrayBase::~TArrayBase() = default;

// The new item is a default Slot: zeroed union, unspecified, null string and no object. The
// returned reference lasts only until an append reallocates the vector.
Slot& TArrayBase::appendSlot()
{
    return items_.emplace_back();
}

// Each built-in list is given its namespace in ns::kArrays, its type name, its item type, its item
// element name and a factory for the matching TArray.
const ListInfo kArrayOfstring{ns::kArrays, "ArrayOfstring", TypeRef{Kind::String}, "string", &TArray<QString>::create};
const ListInfo kArrayOfint{ns::kArrays, "ArrayOfint", TypeRef{Kind::Int}, "int", &TArray<qint32>::create};
const ListInfo kArrayOfanyType{ns::kArrays, "ArrayOfanyType", TypeRef{Kind::AnyType}, "anyType",
                               &TArray<QVariant>::create};

} // namespace vorna::soap
