#include "platform/db/drivers/sqlite/declared_type.h"

#include <QByteArray>

namespace vorna {

namespace {

// "NUMERIC(10,2)": a scale after the comma other than 0.
bool hasScale(const QByteArray& decl) {
    const int comma = decl.indexOf(',');
    if (comma < 0)
        return false;
    const QByteArray scale = decl.mid(comma + 1, decl.indexOf(')', comma) - comma - 1).trimmed();
    bool ok = false;
    return scale.toInt(&ok) > 0 && ok;
}

} // namespace

TFieldType FieldTypeFromDeclared(const char* decl) {
    const QByteArray d = QByteArray(decl).toUpper();
    if (d.contains("BLOB") || d.contains("RAW"))
        return TFieldType::ftBlob;
    if (d.contains("CLOB") || d.contains("LONG") || d.contains("MEMO"))
        return TFieldType::ftMemo;
    if (d.contains("SMALLINT"))
        return TFieldType::ftSmallint;
    if (d.contains("INT"))
        return TFieldType::ftInteger;
    if (d.contains("DATETIME") || d.contains("TIMESTAMP"))
        return TFieldType::ftDateTime;
    if (d.contains("DATE"))
        return TFieldType::ftDate;
    if (d.startsWith("TIME"))
        return TFieldType::ftTime;
    // NUMERIC(p,s) and DECIMAL(p,s) with a scale are fixed-point; the
    // server's plain NUMBER stays a float, as the host's data layer reads it.
    if ((d.startsWith("NUMERIC") || d.startsWith("DECIMAL")) && hasScale(d))
        return TFieldType::ftBCD;
    if (d.contains("NUM") || d.contains("DEC") || d.contains("FLOAT") || d.contains("REAL") ||
        d.contains("DOUB"))
        return TFieldType::ftFloat;
    return TFieldType::ftString;
}

bool LooksLikeIsoDate(const unsigned char* s, int n) {
    auto digit = [&](int i) { return s[i] >= '0' && s[i] <= '9'; };
    if (n != 10 && n != 19)
        return false;
    if (!(digit(0) && digit(1) && digit(2) && digit(3) && s[4] == '-' && digit(5) && digit(6) &&
          s[7] == '-' && digit(8) && digit(9)))
        return false;
    return n == 10 || ((s[10] == ' ' || s[10] == 'T') && digit(11) && digit(12) && s[13] == ':' &&
                       digit(14) && digit(15) && s[16] == ':' && digit(17) && digit(18));
}

TFieldType FieldTypeFromFirstText(const unsigned char* s, int n) {
    return n == 19 && LooksLikeIsoDate(s, n) ? TFieldType::ftDateTime : TFieldType::ftString;
}

} // namespace vorna
