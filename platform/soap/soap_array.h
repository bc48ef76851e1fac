#pragma once

#include "platform/soap/remotable.h"

#include <type_traits>
#include <vector>

namespace vorna::soap {

// An owned sequence: the in-memory form of a `list of X` member. Each item is
// a slot of the list's item kind; record items are owned by the list.
class VORNA_PLATFORM_API TArrayBase : public Owned {
public:
    TArrayBase();
    ~TArrayBase() override;

    int size() const { return int(items_.size()); }
    bool isEmpty() const { return items_.empty(); }
    Slot& item(int i) { return items_[size_t(i)]; }
    const Slot& item(int i) const { return items_[size_t(i)]; }
    Slot& appendSlot();
    void reserve(int n) { items_.reserve(size_t(n)); }

private:
    std::vector<Slot> items_;
};

// Typed view used by the generated code and by callers: T is QString, qint32,
// QVariant (anyType), a generated enumeration or a generated record class.
template <class T>
class TArray : public TArrayBase {
public:
    static TArrayBase* create() { return new TArray<T>; }

    auto at(int i) const
    {
        if constexpr (std::is_same_v<T, QString>)
            return item(i).s;
        else if constexpr (std::is_same_v<T, qint32>)
            return item(i).v.i;
        else if constexpr (std::is_enum_v<T>)
            return static_cast<T>(item(i).v.i);
        else if constexpr (std::is_same_v<T, QVariant>)
            return item(i).obj ? static_cast<const VariantBox*>(item(i).obj.get())->value : QVariant();
        else
            return static_cast<T*>(static_cast<TRemotable*>(item(i).obj.get()));
    }

    void append(const QString& v) requires std::is_same_v<T, QString> { appendSlot().s = v; }
    void append(qint32 v) requires std::is_same_v<T, qint32> { appendSlot().v.i = v; }
    void append(T v) requires std::is_enum_v<T> { appendSlot().v.i = static_cast<qint32>(v); }
    void append(const QVariant& v) requires std::is_same_v<T, QVariant>
    {
        appendSlot().obj = std::make_unique<VariantBox>(v);
    }
    // A record item; none (nullptr) is written as a nil item.
    template <class U>
        requires std::is_base_of_v<T, U> && std::is_base_of_v<TRemotable, T>
    void append(std::unique_ptr<U> v)
    {
        appendSlot().obj.reset(static_cast<TRemotable*>(v.release()));
    }
};

} // namespace vorna::soap
