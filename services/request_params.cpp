/*
 * Converts operation arguments between JSON and SOAP slots, in both directions.
 * RequestArgsFromJson checks every key against the operation's parameters, then fills one Slot per
 * parameter through SlotFromJson. SlotFromJson dispatches on the type's kind and recurses into
 * records and lists through recordFromJson and listFromJson, extending the path at each level.
 * Every rejection goes through fail, so the ESoapError text starts with that path. SlotToJson
 * walks a slot back to JSON in the shapes SlotFromJson reads, writing records through
 * recordToJson. Simple kinds live in slot.s or slot.v and object kinds in slot.obj.
 */
#include "services/request_params.h"

#include "platform/soap/remotable.h"
#include "platform/soap/soap_array.h"
#include "platform/soap/soap_error.h"

#include <QJsonArray>
#include <QStringList>
#include <cmath>
#include <limits>

namespace vorna::services {

using namespace vorna::soap;

namespace {

// Never returns, so a caller can follow a failed check with code that assumes a valid value. For
// example, path "protocolo.Numero" and what "expected a number" give the message
// "protocolo.Numero: expected a number".
[[noreturn]] void fail(const QString& path, const QString& what)
{
    throw ESoapError(QStringLiteral("%1: %2").arg(path, what));
}

// These are the kinds whose value is an object in slot.obj rather than slot.s or slot.v.
// recordFromJson uses this to decide whether a null member can be marked specified with no object.
bool isObjectKind(Kind k)
{
    switch (k) {
    case Kind::DateTime:
    case Kind::Decimal:
    case Kind::AnyType:
    case Kind::StreamBody:
    case Kind::Record:
    case Kind::List: return true;
    default: return false;
    }
}

// A JSON number that holds an integer between lo and hi.
qint64 integral(const QJsonValue& v, const QString& path, double lo, double hi, const char* what)
{
    // For a value that is not a number, the error names the JSON value's actual type through
    // QVariant's type name.
    if (!v.isDouble())
        fail(path, QStringLiteral("expected %1, got %2").arg(QLatin1StringView(what), QString::fromUtf8(v.toVariant().typeName())));
    const double d = v.toDouble();
    // Rejects fractions and out-of-range values, with inclusive bounds. Within the int range, 3.0
    // passes while 2.5 and 3e9 fail.
    if (std::trunc(d) != d || d < lo || d > hi)
        fail(path, QStringLiteral("%1 is not %2").arg(QString::number(d, 'g', 17), QLatin1StringView(what)));
    // The cast cannot overflow: d is integral, and every caller's bounds lie inside the qint64
    // range.
    return qint64(d);
}

QString text(const QJsonValue& v, const QString& path, const char* what)
{
    if (!v.isString())
        fail(path, QStringLiteral("expected %1 as a JSON string").arg(QLatin1StringView(what)));
    return v.toString();
}

QByteArray base64(const QString& s, const QString& path)
{
    // With AbortOnBase64DecodingErrors, invalid characters make the result false instead of being
    // skipped.
    const auto r = QByteArray::fromBase64Encoding(s.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!r)
        fail(path, QStringLiteral("not valid base64 text"));
    return r.decoded;
}

// anyType: a JSON string, boolean or number, or an object naming the schema
// type, such as {"long": "9007199254740993"} or {"dateTime": "2024-05-01T08:00:00"}.
QVariant anyValue(const QJsonValue& v, const QString& path)
{
    // A plain JSON value carries no schema type, so the type is inferred from the JSON type.
    switch (v.type()) {
    case QJsonValue::Null: return QVariant();
    case QJsonValue::String: return v.toString();
    case QJsonValue::Bool: return v.toBool();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // An integral number within the int range becomes qint32 and any other number becomes
        // double. So 7 gives int 7, while 7.5 and 3e9 give doubles.
        if (std::trunc(d) == d && d >= std::numeric_limits<qint32>::min() && d <= std::numeric_limits<qint32>::max())
            return qint32(d);
        return d;
    }
    case QJsonValue::Object: {
        const QJsonObject o = v.toObject();
        // An object with zero or several keys breaks out to the final fail.
        if (o.size() != 1)
            break;
        const QString type = o.begin().key();
        const QJsonValue x = o.begin().value();
        const QString at = path + u'.' + type;
        if (type == QLatin1String("int"))
            return qint32(integral(x, at, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), "an int"));
        if (type == QLatin1String("long")) {
            bool ok = false;
            // A long must be a string. A non-string leaves ok false, and toLongLong also clears ok
            // for non-digits or a value outside 64 bits.
            const qint64 l = x.isString() ? x.toString().toLongLong(&ok) : 0;
            if (!ok)
                fail(at, QStringLiteral("expected a long as a JSON string of digits"));
            return QVariant::fromValue(l);
        }
        if (type == QLatin1String("double")) {
            if (!x.isDouble())
                fail(at, QStringLiteral("expected a number"));
            return x.toDouble();
        }
        if (type == QLatin1String("boolean")) {
            if (!x.isBool())
                fail(at, QStringLiteral("expected true or false"));
            return x.toBool();
        }
        if (type == QLatin1String("string"))
            return text(x, at, "text");
        if (type == QLatin1String("dateTime"))
            return TXSDateTime::fromXS(text(x, at, "a date-time"))->AsDateTime();
        if (type == QLatin1String("base64Binary"))
            return base64(text(x, at, "base64 text"), at);
        // An unknown type key falls through to the final fail.
        break;
    }
    default: break;
    }
    // Reached for arrays, undefined values, objects without exactly one key and objects with an
    // unknown type key.
    fail(path, QStringLiteral("expected a string, boolean, number or an object with one of the keys int, long, "
                              "double, boolean, string, dateTime, base64Binary"));
}

void recordFromJson(const ClassInfo& info, const QJsonValue& value, Slot& slot, const QString& path)
{
    if (!value.isObject())
        fail(path, QStringLiteral("expected a JSON object for record %1").arg(QString::fromUtf8(info.name)));
    // The new record is held in a unique_ptr and moved into slot only after every member converts.
    // A fail partway frees it and leaves slot untouched.
    std::unique_ptr<TRemotable> rec(info.create());
    const QJsonObject o = value.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QString at = path + u'.' + it.key();
        const QByteArray name = it.key().toUtf8();
        // Keys are matched as UTF-8 member names, and an unknown key is an error rather than being
        // ignored.
        const int i = rec->memberIndex(name.constData());
        if (i < 0)
            fail(at, QStringLiteral("%1 has no such member").arg(QString::fromUtf8(info.name)));
        const MemberInfo& m = rec->memberInfo(i);
        if (it.value().isNull()) {
            // A member without a value: a nil element where the member may be
            // nil and holds an object; simple values have no nil state and
            // stay unspecified.
            if (!isNillable(m.occurs))
                fail(at, QStringLiteral("the member cannot be nil"));
            // An object-kind member stays specified with no object, which SlotToJson writes back
            // as null. A nillable simple member is simply skipped.
            if (isObjectKind(m.type.kind))
                rec->markSpecified(i);
            continue;
        }
        // Recursion writes straight into the record's own slot, with the path extended, for
        // example "protocolo.Numero".
        SlotFromJson(m.type, it.value(), rec->slot(i), at);
        rec->markSpecified(i);
    }
    slot.obj = std::move(rec);
}

void listFromJson(const ListInfo& list, const QJsonValue& value, Slot& slot, const QString& path)
{
    if (!value.isArray())
        fail(path, QStringLiteral("expected a JSON array for %1").arg(QString::fromUtf8(list.name)));
    // As with records, the list is owned locally until every item converts, so a failing item
    // leaves slot unchanged.
    std::unique_ptr<TArrayBase> items(list.create());
    const QJsonArray a = value.toArray();
    items->reserve(int(a.size()));
    for (qsizetype k = 0; k < a.size(); ++k) {
        // The item path looks like "chavesCTe[2]", using the zero-based JSON index.
        const QString at = QStringLiteral("%1[%2]").arg(path).arg(k);
        Slot& item = items->appendSlot();
        if (a.at(k).isNull()) {
            // Record and anyType items may be nil; simple items always carry a value.
            if (list.item.kind != Kind::Record && list.item.kind != Kind::AnyType)
                fail(at, QStringLiteral("items of %1 cannot be nil").arg(QString::fromUtf8(list.name)));
            // A null anyType item gets an empty VariantBox and a null record item keeps no object.
            // SlotToJson writes both back as null.
            if (list.item.kind == Kind::AnyType)
                item.obj = std::make_unique<VariantBox>(QVariant());
            continue;
        }
        SlotFromJson(list.item, a.at(k), item, at);
    }
    slot.obj = std::move(items);
}

} // namespace

// Only the part of slot that matches type.kind is written: s for strings, v for numbers, booleans
// and enums, obj for everything else.
void SlotFromJson(const TypeRef& type, const QJsonValue& value, Slot& slot, const QString& path)
{
    switch (type.kind) {
    // Strings are never coerced: a JSON number for a text parameter fails.
    case Kind::String: slot.s = text(value, path, "text"); return;
    case Kind::Int:
        slot.v.i = qint32(integral(value, path, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(),
                                   "an int"));
        return;
    case Kind::Long:
        // The string form covers the full 64-bit range. The number form is limited to ±2^53, the
        // range where a double still holds every integer exactly.
        if (value.isString()) {
            bool ok = false;
            slot.v.l = value.toString().toLongLong(&ok);
            if (!ok)
                fail(path, QStringLiteral("\"%1\" is not a long").arg(value.toString()));
        } else {
            // Beyond 2^53 a JSON number has lost digits already; such values
            // come as strings.
            slot.v.l = integral(value, path, -9007199254740992.0, 9007199254740992.0, "a long");
        }
        return;
    case Kind::Double:
        if (!value.isDouble())
            fail(path, QStringLiteral("expected a number"));
        slot.v.d = value.toDouble();
        return;
    case Kind::Boolean:
        if (!value.isBool())
            fail(path, QStringLiteral("expected true or false"));
        slot.v.b = value.toBool();
        return;
    case Kind::Enum: {
        const EnumInfo& e = *type.enumType;
        const QByteArray t = text(value, path, "an enumeration member name").toUtf8();
        // Stores the member's index and compares names byte by byte. With members {"A", "B"}, the
        // text "B" stores 1 and "b" fails.
        for (int k = 0; k < e.count; ++k) {
            if (t == e.members[k]) {
                slot.v.i = k;
                return;
            }
        }
        fail(path, QStringLiteral("\"%1\" is not a member of enumeration %2")
                       .arg(QString::fromUtf8(t), QString::fromUtf8(e.name)));
    }
    case Kind::DateTime:
        // Re-throws a parse error from fromXS with the path in front, so it matches every other
        // message.
        try {
            slot.obj = TXSDateTime::fromXS(text(value, path, "a date-time"));
        } catch (const ESoapError& e) {
            fail(path, e.message());
        }
        return;
    case Kind::Decimal:
        // A decimal is read from a JSON number through fromDouble, or from a string that isValid
        // accepts. text() rejects every other JSON type before isValid runs.
        if (value.isDouble()) {
            try {
                slot.obj = TXSDecimal::fromDouble(value.toDouble());
            } catch (const ESoapError& e) {
                fail(path, e.message());
            }
            return;
        }
        if (!TXSDecimal::isValid(text(value, path, "a decimal")))
            fail(path, QStringLiteral("\"%1\" is not a decimal").arg(value.toString()));
        slot.obj = std::make_unique<TXSDecimal>(value.toString());
        return;
    case Kind::AnyType: slot.obj = std::make_unique<VariantBox>(anyValue(value, path)); return;
    case Kind::StreamBody:
        // Bytes as base64 text, or {"text": "..."} for the UTF-8 bytes of a text.
        if (value.isObject() && value.toObject().size() == 1 && value.toObject().contains(QStringLiteral("text"))) {
            slot.obj = std::make_unique<BytesBox>(text(value.toObject().value(QStringLiteral("text")), path, "text").toUtf8());
            return;
        }
        slot.obj = std::make_unique<BytesBox>(base64(text(value, path, "base64 text or {\"text\": ...}"), path));
        return;
    case Kind::Record: recordFromJson(*type.recordType, value, slot, path); return;
    case Kind::List: listFromJson(*type.listType, value, slot, path); return;
    }
}

std::vector<Slot> RequestArgsFromJson(const OperationInfo& op, const QJsonObject& params)
{
    QStringList names;
    for (const ParamInfo& p : op.params)
        names << p.name;
    // Unknown names are rejected before any value converts, and the message lists the valid
    // parameter names.
    for (auto it = params.begin(); it != params.end(); ++it)
        if (!names.contains(it.key()))
            fail(it.key(), QStringLiteral("%1 has no such parameter (parameters: %2)")
                               .arg(op.name, names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "))));
    // Slots follow the declaration order of op.params, whatever the order of the JSON keys.
    std::vector<Slot> args(op.params.size());
    for (size_t k = 0; k < op.params.size(); ++k) {
        const ParamInfo& p = op.params[k];
        Slot& slot = args[k];
        const QJsonValue v = params.value(p.name);
        // Both a missing key (undefined) and an explicit null take the fallback path below.
        if (!v.isUndefined() && !v.isNull()) {
            SlotFromJson(p.type, v, slot, p.name);
            slot.specified = true;  // a nillable value parameter with a value
            continue;
        }
        // A nillable parameter stays unspecified whether it is missing or null.
        if (p.nillable)
            continue;  // sent as nil
        // Only an explicit null is an error for a non-nillable parameter; a missing one gets the
        // zero value.
        if (v.isNull())
            fail(p.name, QStringLiteral("the parameter is not nillable"));
        // Not given: the zero value of its type.
        slot.specified = true;
        switch (p.type.kind) {
        // The empty literal gives a non-null empty QString, so the value is explicitly empty text.
        case Kind::String: slot.s = QStringLiteral(""); break;
        case Kind::Decimal: slot.obj = std::make_unique<TXSDecimal>(); break;
        case Kind::StreamBody: slot.obj = std::make_unique<BytesBox>(QByteArray()); break;
        case Kind::AnyType: slot.obj = std::make_unique<VariantBox>(QVariant()); break;
        case Kind::Record: slot.obj.reset(p.type.recordType->create()); break;
        case Kind::List: slot.obj.reset(p.type.listType->create()); break;
        // fail does not return, so there is no fall-through into default.
        case Kind::DateTime: fail(p.name, QStringLiteral("a date-time parameter needs a value"));
        default: break;  // numbers, false and the first enumeration member
        }
    }
    return args;
}

namespace {

// Inverse of anyValue. Int, boolean and string stay plain, and other kinds are tagged so they read
// back as the same type. A plain 7.0 would read back as int 7, but {"double": 7} stays a double.
QJsonValue anyToJson(const QVariant& v)
{
    auto tagged = [](const char* type, const QJsonValue& x) { return QJsonObject{{QLatin1String(type), x}}; };
    switch (v.typeId()) {
    case QMetaType::UnknownType: return QJsonValue::Null;
    case QMetaType::Bool: return v.toBool();
    case QMetaType::Int: return v.toInt();
    // Written as a string so that values beyond 2^53 keep all their digits.
    case QMetaType::LongLong: return tagged("long", QString::number(v.toLongLong()));
    case QMetaType::Double: return tagged("double", v.toDouble());
    case QMetaType::QDateTime: return tagged("dateTime", TXSDateTime(v.toDateTime()).NativeToXS());
    case QMetaType::QByteArray: return tagged("base64Binary", QString::fromLatin1(v.toByteArray().toBase64()));
    // Any other variant type goes out as its text, which reads back as a string.
    default: return v.toString();
    }
}

QJsonValue recordToJson(const TRemotable& rec)
{
    QJsonObject o;
    for (int i = 0; i < rec.memberCount(); ++i) {
        // Unspecified members are left out, so reading the JSON back leaves them unspecified
        // again.
        if (!rec.IsSpecified(i))
            continue;
        const MemberInfo& m = rec.memberInfo(i);
        o.insert(QString::fromUtf8(m.name), SlotToJson(m.type, rec.slot(i)));
    }
    return o;
}

} // namespace

QJsonValue SlotToJson(const TypeRef& type, const Slot& slot)
{
    switch (type.kind) {
    case Kind::String: return slot.s;
    case Kind::Int: return slot.v.i;
    case Kind::Long:
        // Past 2^53 a JSON number would lose digits.
        if (slot.v.l > 9007199254740992LL || slot.v.l < -9007199254740992LL)
            return QString::number(slot.v.l);
        return double(slot.v.l);
    case Kind::Double: return slot.v.d;
    case Kind::Boolean: return slot.v.b;
    case Kind::Enum:
        // An index outside the enumeration becomes null rather than indexing past members.
        if (slot.v.i < 0 || slot.v.i >= type.enumType->count)
            return QJsonValue::Null;
        return QString::fromUtf8(type.enumType->members[slot.v.i]);
    default: break;
    }
    const Owned* obj = slot.obj.get();
    // An object kind with no object, such as a nil member or item, becomes null.
    if (!obj)
        return QJsonValue::Null;
    switch (type.kind) {
    // Each static_cast relies on slot.obj holding the class that SlotFromJson and
    // RequestArgsFromJson create for that kind.
    case Kind::DateTime: return static_cast<const TXSDateTime*>(obj)->NativeToXS();
    case Kind::Decimal: return static_cast<const TXSDecimal*>(obj)->DecimalString();
    case Kind::AnyType: return anyToJson(static_cast<const VariantBox*>(obj)->value);
    case Kind::StreamBody: return QString::fromLatin1(static_cast<const BytesBox*>(obj)->bytes.toBase64());
    case Kind::Record: return recordToJson(*static_cast<const TRemotable*>(obj));
    case Kind::List: {
        const auto& items = *static_cast<const TArrayBase*>(obj);
        QJsonArray a;
        for (int k = 0; k < items.size(); ++k)
            a.append(SlotToJson(type.listType->item, items.item(k)));
        return a;
    }
    default: return QJsonValue::Null;
    }
}

} // namespace vorna::services
