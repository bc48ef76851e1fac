#pragma once

#include "platform/soap/soap_meta.h"
#include "platform/soap/xs_builtins.h"

#include <QVariant>
#include <memory>

namespace vorna::soap {

// Base of every data-contract record. Holds one slot per member of its
// ClassInfo; the generated classes add typed getters and setters over them.
// Every setter stores the value and marks the member specified; the flag
// alone decides whether an optional member is written.
class VORNA_PLATFORM_API TRemotable : public Owned {
public:
    explicit TRemotable(const ClassInfo& info);
    ~TRemotable() override;

    const ClassInfo& classInfo() const { return *info_; }
    const MemberInfo& memberInfo(int i) const { return info_->members[i]; }
    int memberCount() const { return info_->memberCount; }
    int memberIndex(const char* name) const;  // -1 when there is none

    // Whether an optional member was set. Required members always count as set.
    bool IsSpecified(int i) const;

    Slot& slot(int i) { return slots_[i]; }
    const Slot& slot(int i) const { return slots_[i]; }
    void markSpecified(int i) { slots_[i].specified = true; }

protected:
    // Typed access for the generated classes; the index is the member's
    // position in the class table.
    QString getString(int i) const { return slots_[i].s; }
    void setString(int i, const QString& v);
    qint32 getInt(int i) const { return slots_[i].v.i; }
    void setInt(int i, qint32 v);
    qint64 getLong(int i) const { return slots_[i].v.l; }
    void setLong(int i, qint64 v);
    double getDouble(int i) const { return slots_[i].v.d; }
    void setDouble(int i, double v);
    bool getBool(int i) const { return slots_[i].v.b; }
    void setBool(int i, bool v);
    int getEnum(int i) const { return slots_[i].v.i; }
    void setEnum(int i, int ordinal);
    QVariant getVariant(int i) const;
    void setVariant(int i, const QVariant& v);
    QByteArray getBytes(int i) const;
    void setBytes(int i, const QByteArray& v);
    // Records, lists, date-time and decimal objects: owned, or none.
    Owned* getObject(int i) const { return slots_[i].obj.get(); }
    void setObject(int i, std::unique_ptr<Owned> v);

private:
    const ClassInfo* info_;
    std::unique_ptr<Slot[]> slots_;
};

} // namespace vorna::soap
