#include "platform/db/drivers/sqlite/sqlite_builtins.h"

#include "platform/db/drivers/sqlite/sqlite_connection.h"
#include "platform/db/drivers/sqlite/sqlite_values.h"
#include "platform/db/value_convert.h"

#include <QDateTime>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sqlite3.h>

namespace vorna {

namespace {

using Args = QVector<QVariant>;

bool isNumber(const QVariant& v) { return IsOracleNumber(v); }

// A value the server would take as a date: an ISO date text. Held without
// a time zone, as the server's DATE: a local midnight the clocks skip is
// still a date.
QDateTime asDate(const QVariant& v) {
    QDate d;
    QTime t;
    if (v.typeId() != QMetaType::QString || !IsoToDateAndTime(v.toString(), d, t))
        return {};
    return QDateTime(d, t, Qt::UTC);
}

double asNumber(const QVariant& v, const char* fn) { return OracleNumberArg(v, fn); }

// Rounds half away from zero, as the server does.
double roundTo(double v, int decimals) {
    const double f = std::pow(10.0, decimals);
    return std::round(v * f) / f;
}

void requireArgs(const Args& a, int min, int max, const char* fn) {
    if (a.size() < min || a.size() > max)
        throw ERoutineError(
            QStringLiteral("ORA-00909: invalid number of arguments (%1)").arg(QLatin1String(fn)));
}

QString pad(const Args& a, bool left) {
    requireArgs(a, 2, 3, left ? "LPAD" : "RPAD");
    if (a[0].isNull() || a[1].isNull())
        return QString();
    const QString s = a[0].toString();
    const int width = static_cast<int>(asNumber(a[1], "LPAD"));
    const QString fill = a.size() > 2 ? a[2].toString() : QStringLiteral(" ");
    if (width <= 0 || fill.isEmpty())
        return QString();
    if (s.size() >= width)
        return s.left(width);
    QString padding;
    while (padding.size() < width - s.size())
        padding += fill;
    padding.truncate(width - s.size());
    return left ? padding + s : s + padding;
}

QVariant decode(const Args& a) {
    if (a.size() < 3)
        throw ERoutineError(QStringLiteral("ORA-00938: not enough arguments for function"));
    const QVariant& expr = a[0];
    int i = 1;
    for (; i + 1 < a.size(); i += 2) {
        const QVariant& search = a[i];
        const bool match = (expr.isNull() && search.isNull()) ||
                           (!expr.isNull() && !search.isNull() &&
                            ((isNumber(expr) && isNumber(search)) ? expr.toDouble() == search.toDouble()
                                                                  : expr.toString() == search.toString()));
        if (match)
            return a[i + 1];
    }
    return i < a.size() ? a[i] : QVariant();
}

QVariant extreme(const Args& a, bool greatest) {
    if (a.isEmpty())
        throw ERoutineError(QStringLiteral("ORA-00938: not enough arguments for function"));
    QVariant best = a[0];
    for (const QVariant& v : a) {
        if (v.isNull())
            return QVariant();
        const bool num = isNumber(v) && isNumber(best);
        const bool better = num ? (greatest ? v.toDouble() > best.toDouble() : v.toDouble() < best.toDouble())
                                : (greatest ? v.toString() > best.toString() : v.toString() < best.toString());
        if (better)
            best = v;
    }
    return best;
}

QVariant substr(const Args& a) {
    requireArgs(a, 2, 3, "SUBSTR");
    if (a[0].isNull() || a[1].isNull() || (a.size() > 2 && a[2].isNull()))
        return QVariant();
    const QString s = a[0].toString();
    qint64 pos = static_cast<qint64>(std::trunc(asNumber(a[1], "SUBSTR")));
    const qint64 n = s.size();
    if (pos == 0)
        pos = 1;
    if (pos < 0)
        pos = n + pos + 1;
    if (pos < 1 || pos > n)
        return QVariant();
    qint64 len = n - pos + 1;
    if (a.size() > 2) {
        const qint64 want = static_cast<qint64>(std::trunc(asNumber(a[2], "SUBSTR")));
        if (want < 1)
            return QVariant();
        len = std::min(len, want);
    }
    return s.mid(pos - 1, len);
}

QVariant toDate(TSqliteConnection& c, const Args& a) {
    requireArgs(a, 1, 2, "TO_DATE");
    if (a[0].isNull() || (a.size() > 1 && a[1].isNull()))
        return QVariant();
    const QString text = a[0].toString().trimmed();
    const NlsSettings nls = NlsOf(c);
    if (a.size() == 1) {
        // The engine's own form first (a stored date), then the session's.
        const QDateTime dt = asDate(text);
        if (dt.isValid())
            return DateTimeToIso(dt);
        return DateTimeToIso(OracleToDate(text, nls.dateFormat, nls));
    }
    return DateTimeToIso(OracleToDate(text, a[1].toString(), nls));
}

QVariant toChar(TSqliteConnection& c, const Args& a) {
    requireArgs(a, 1, 2, "TO_CHAR");
    if (a[0].isNull() || (a.size() > 1 && a[1].isNull()))
        return QVariant();
    const NlsSettings nls = NlsOf(c);
    const QDateTime dt = asDate(a[0]);
    if (dt.isValid())
        return OracleDateToChar(dt, a.size() > 1 ? a[1].toString() : nls.dateFormat, nls);
    if (!isNumber(a[0]) && a.size() == 1)
        return a[0].toString();
    const double v = asNumber(a[0], "TO_CHAR");
    return a.size() > 1 ? OracleNumberToChar(v, a[1].toString(), nls) : OracleNumberToChar(v, nls);
}

QVariant toNumber(TSqliteConnection& c, const Args& a) {
    requireArgs(a, 1, 2, "TO_NUMBER");
    if (a[0].isNull() || (a.size() > 1 && a[1].isNull()))
        return QVariant();
    if (isNumber(a[0]) && a.size() == 1)
        return a[0];
    const NlsSettings nls = NlsOf(c);
    if (a.size() > 1)
        return OracleToNumber(a[0].toString(), a[1].toString(), nls);
    // Without a model the session's decimal character reads as a point;
    // the point itself is still taken, as the engine's statements write it.
    QString text = a[0].toString().trimmed();
    if (nls.decimal != QLatin1Char('.') && !text.contains(QLatin1Char('.')))
        text.replace(nls.decimal, QLatin1Char('.'));
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok)
        throw ERoutineError(QStringLiteral("ORA-01722: invalid number (TO_NUMBER)"));
    return d;
}

// -- builtins on the engine's own values ---------------------------------
// What a statement calls on every row (the price report's joined texts and
// stock dates, the lookups' UPPER search) reads sqlite3_value and sets its
// result directly. Only what no hot statement meets (a real number changed
// to upper case, say) takes the road through variants, so those answers
// stay exactly the ones the variant code gives.

TSqliteConnection& connOf(sqlite3_context* ctx) {
    return *static_cast<TSqliteConnection*>(sqlite3_user_data(ctx));
}

// A null, or a stored empty text (which the server cannot hold).
bool nullOrEmptyValue(sqlite3_value* v) {
    const int type = sqlite3_value_type(v);
    return type == SQLITE_NULL || (type == SQLITE_TEXT && sqlite3_value_bytes(v) == 0);
}

void nvlNative(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_result_value(ctx, nullOrEmptyValue(argv[0]) ? argv[1] : argv[0]);
}

void nvl2Native(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_result_value(ctx, nullOrEmptyValue(argv[0]) ? argv[2] : argv[1]);
}

bool asciiOnly(const unsigned char* p, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, sizeof word);
        if (word & 0x8080808080808080ULL)
            return false;
    }
    for (; i < n; ++i)
        if (p[i] & 0x80)
            return false;
    return true;
}

// A whole number's digits, written into `buf`.
QByteArrayView wholeDigits(sqlite3_int64 v, char (&buf)[24]) {
    return QByteArrayView(buf, std::to_chars(buf, buf + sizeof buf, v).ptr - buf);
}

void integerText(sqlite3_context* ctx, sqlite3_int64 v) {
    char buf[24];
    const QByteArrayView digits = wholeDigits(v, buf);
    sqlite3_result_text(ctx, digits.data(), static_cast<int>(digits.size()), SQLITE_TRANSIENT);
}

// UPPER and LOWER: ASCII text is mapped byte by byte (the only letters that
// change there are A-Z and a-z, in Unicode as in ASCII); anything else goes
// through QString, the full Unicode mapping ("ß" is "SS", "İ" is "i̇")
// that the lookups apply to the typed value they search for. Bytes that
// are no UTF-8 read as U+FFFD, as they do everywhere text reaches Qt.
template <bool Upper>
void caseNative(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    sqlite3_value* v = argv[0];
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (type == SQLITE_INTEGER) {  // digits have no case
        integerText(ctx, sqlite3_value_int64(v));
        return;
    }
    if (type == SQLITE_FLOAT) {
        CallOnVariants(ctx, argc, argv, [](const Args& a) -> QVariant {
            return Upper ? a[0].toString().toUpper() : a[0].toString().toLower();
        });
        return;
    }
    const auto* p = static_cast<const unsigned char*>(
        type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(v)) : sqlite3_value_blob(v));
    const int n = sqlite3_value_bytes(v);
    if (n == 0) {
        sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
        return;
    }
    if (!asciiOnly(p, n)) {
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(p), n);
        SetSqliteText(ctx, Upper ? text.toUpper() : text.toLower());
        return;
    }
    auto* out = static_cast<char*>(sqlite3_malloc(n));
    if (!out) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    const unsigned char from = Upper ? 'a' : 'A';
    for (int i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        out[i] = static_cast<char>(static_cast<unsigned char>(c - from) < 26 ? c ^ 0x20 : c);
    }
    sqlite3_result_text(ctx, out, n, sqlite3_free);
}

// Appends a value as || writes it: a text as it is, a whole number in its
// digits, a real number as TO_CHAR writes it in the session's settings.
void appendJoined(QByteArray& out, sqlite3_value* v, TSqliteConnection& conn, NlsSettings& nls, bool& nlsRead) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return;
    case SQLITE_TEXT:
        out.append(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
        return;
    case SQLITE_INTEGER: {
        char buf[24];
        out.append(wholeDigits(sqlite3_value_int64(v), buf));
        return;
    }
    case SQLITE_FLOAT:
        if (!nlsRead) {
            nls = NlsOf(conn);
            nlsRead = true;
        }
        out.append(OracleNumberToChar(sqlite3_value_double(v), nls).toUtf8());
        return;
    default: {
        const auto* blob = static_cast<const char*>(sqlite3_value_blob(v));
        out.append(QString::fromUtf8(blob, sqlite3_value_bytes(v)).toUtf8());
        return;
    }
    }
}

// a || b || ...: a null joins as an empty text, and a result with nothing in
// it is null, as the server knows no empty text.
void concatNative(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    QByteArray out;
    NlsSettings nls;
    bool nlsRead = false;
    for (int i = 0; i < argc; ++i)
        appendJoined(out, argv[i], connOf(ctx), nls, nlsRead);
    if (out.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    SetSqliteUtf8(ctx, out);
}

// A value as the server turns it into text for ||: a real number as TO_CHAR
// writes it, anything else unchanged.
void textNative(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) != SQLITE_FLOAT) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    SetSqliteText(ctx, OracleNumberToChar(sqlite3_value_double(argv[0]), NlsOf(connOf(ctx))));
}

// The session's user. It cannot change while the connection lives, so a
// statement works it out once.
void userNative(sqlite3_context* ctx, int, sqlite3_value**) {
    SetSqliteText(ctx, connOf(ctx).userName());
}

constexpr sqlite3_int64 kWholeDigits = 1000000000000000;  // 1e15

// TO_CHAR of a whole number without a model is its digits; every other
// form takes the variant road (formats are read per call there).
void toCharNative(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc == 1 && sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        // Beyond 15 digits the number is written in the engine's real form.
        const sqlite3_int64 v = sqlite3_value_int64(argv[0]);
        if (v > -kWholeDigits && v < kWholeDigits) {
            integerText(ctx, v);
            return;
        }
    }
    if (argc == 1 && sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    TSqliteConnection& conn = connOf(ctx);
    CallOnVariants(ctx, argc, argv, [&conn](const Args& a) { return toChar(conn, a); });
}

} // namespace

QString OracleNumberToChar(double value, const NlsSettings& nls) {
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    QString s = QString::number(value, 'g', 15);
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0.")))
        s.remove(1, 1);
    s.replace(QLatin1Char('.'), nls.decimal);
    return s;
}

QString OracleNumberToChar(double value, const QString& format, const NlsSettings& nls) {
    QString fmt = format.toUpper();
    bool fm = false;
    if (fmt.startsWith(QLatin1String("FM"))) {
        fm = true;
        fmt.remove(0, 2);
    }
    int point = -1;
    for (int i = 0; i < fmt.size(); ++i)
        if (fmt[i] == QLatin1Char('.') || fmt[i] == QLatin1Char('D')) {
            point = i;
            break;
        }
    const QString intMask = point < 0 ? fmt : fmt.left(point);
    const QString decMask = point < 0 ? QString() : fmt.mid(point + 1);
    int decimals = 0;
    for (QChar c : decMask)
        if (c == QLatin1Char('9') || c == QLatin1Char('0'))
            ++decimals;
    int intPositions = 0;
    int firstZero = -1;
    for (int i = 0; i < intMask.size(); ++i) {
        if (intMask[i] == QLatin1Char('9') || intMask[i] == QLatin1Char('0')) {
            ++intPositions;
            if (intMask[i] == QLatin1Char('0') && firstZero < 0)
                firstZero = i;
        }
    }
    const QChar pointChar = point >= 0 && fmt[point] == QLatin1Char('D') ? nls.decimal : QLatin1Char('.');
    const bool negative = value < 0;
    const double rounded = roundTo(std::fabs(value), decimals);
    const QString fixed = QString::number(rounded, 'f', decimals);
    QString intDigits = decimals > 0 ? fixed.left(fixed.size() - decimals - 1) : fixed;
    const QString decDigits = decimals > 0 ? fixed.right(decimals) : QString();
    if (intDigits == QLatin1String("0"))
        intDigits.clear();
    if (intDigits.size() > intPositions)
        return QString(fmt.size() + 1, QLatin1Char('#'));
    // A zero value with no decimals still shows its last digit.
    if (intDigits.isEmpty() && decimals == 0 && intPositions > 0)
        intDigits = QStringLiteral("0");

    // Integer part, right to left over the mask.
    QString intOut;
    int di = static_cast<int>(intDigits.size()) - 1;
    for (int i = static_cast<int>(intMask.size()) - 1; i >= 0; --i) {
        const QChar m = intMask[i];
        const bool forced = firstZero >= 0 && i >= firstZero;
        if (m == QLatin1Char('9') || m == QLatin1Char('0')) {
            if (di >= 0)
                intOut.prepend(intDigits[di--]);
            else if (forced)
                intOut.prepend(QLatin1Char('0'));
            else
                intOut.prepend(QLatin1Char(' '));
        } else if (m == QLatin1Char(',') || m == QLatin1Char('G')) {
            // A group separator shows only between digits.
            bool digitsLeft = di >= 0 || (firstZero >= 0 && firstZero < i);
            const QChar group = m == QLatin1Char('G') ? nls.group : QLatin1Char(',');
            intOut.prepend(digitsLeft ? group : QLatin1Char(' '));
        } else if (m == QLatin1Char('L')) {
            intOut.prepend(nls.currency);
        } else {
            intOut.prepend(m);
        }
    }
    QString decOut;
    if (point >= 0) {
        decOut = QString(pointChar);
        int k = 0;
        for (QChar m : decMask) {
            if (m == QLatin1Char('9') || m == QLatin1Char('0'))
                decOut += decDigits[k++];
            else
                decOut += m;
        }
        if (fm) {
            // Trailing zeros of '9' positions are dropped in fill mode.
            int end = static_cast<int>(decOut.size());
            for (int i = static_cast<int>(decMask.size()) - 1; i >= 0 && decMask[i] == QLatin1Char('9'); --i) {
                if (decOut[end - 1] != QLatin1Char('0'))
                    break;
                --end;
            }
            decOut.truncate(end);
        }
    }
    QString out = QLatin1Char(' ') + intOut + decOut;
    if (negative && rounded != 0.0) {
        int k = 0;
        while (k < out.size() && out[k] == QLatin1Char(' '))
            ++k;
        if (k == 0)
            out.prepend(QLatin1Char('-'));
        else
            out[k - 1] = QLatin1Char('-');
    }
    if (fm)
        out = out.trimmed();
    return out;
}

QString OracleDateToChar(const QDateTime& value, const QString& format) {
    return OracleDateToChar(value, format, NlsSettings{});
}

void InstallOracleBuiltins(TSqliteConnection& conn) {
    using C = TSqliteConnection;
    // The engine prefers a function registered for the exact number of
    // arguments, so each arity of a shadowed built-in is registered.
    auto arities = [&conn](const char* name, int from, int to, C::Scalar fn) {
        for (int n = from; n <= to; ++n)
            conn.addFunction(QLatin1String(name), n, fn, true);
    };
    InstallOracleClock(conn);
    conn.addNativeFunction(QStringLiteral("VORNA_USER"), 0, userNative, true);
    conn.addNativeFunction(QStringLiteral("VORNA_TEXT"), 1, textNative, true);
    conn.addNativeFunction(QStringLiteral("VORNA_CONCAT"), -1, concatNative, true);
    // A stored empty text (the server cannot hold one) is null to them.
    conn.addNativeFunction(QStringLiteral("NVL"), 2, nvlNative, true);
    conn.addNativeFunction(QStringLiteral("NVL2"), 3, nvl2Native, true);
    // TRIM, LTRIM and RTRIM of nothing but the trimmed characters is null.
    auto trimmer = [](bool left, bool right) {
        return [left, right](C&, const Args& a) -> QVariant {
            if (a[0].isNull() || (a.size() > 1 && a[1].isNull()))
                return QVariant();
            const QString s = a[0].toString();
            const QString set = a.size() > 1 ? a[1].toString() : QStringLiteral(" ");
            qsizetype from = 0;
            qsizetype to = s.size();
            while (left && from < to && set.contains(s[from]))
                ++from;
            while (right && to > from && set.contains(s[to - 1]))
                --to;
            return from == to ? QVariant() : QVariant(s.mid(from, to - from));
        };
    };
    arities("TRIM", 1, 2, trimmer(true, true));
    arities("LTRIM", 1, 2, trimmer(true, false));
    arities("RTRIM", 1, 2, trimmer(false, true));
    conn.addFunction(QStringLiteral("DECODE"), -1, [](C&, const Args& a) { return decode(a); });
    conn.addFunction(QStringLiteral("GREATEST"), -1, [](C&, const Args& a) { return extreme(a, true); });
    conn.addFunction(QStringLiteral("LEAST"), -1, [](C&, const Args& a) { return extreme(a, false); });
    conn.addNativeFunction(QStringLiteral("TO_CHAR"), 1, toCharNative, true);
    conn.addNativeFunction(QStringLiteral("TO_CHAR"), 2, toCharNative, true);
    arities("TO_DATE", 1, 2, [](C& c, const Args& a) { return toDate(c, a); });
    arities("TO_NUMBER", 1, 2, [](C& c, const Args& a) { return toNumber(c, a); });
    arities("SUBSTR", 2, 3, [](C&, const Args& a) { return substr(a); });
    conn.addNativeFunction(QStringLiteral("UPPER"), 1, caseNative<true>, true);
    conn.addNativeFunction(QStringLiteral("LOWER"), 1, caseNative<false>, true);
    arities("LPAD", 2, 3, [](C&, const Args& a) -> QVariant {
        const QString s = pad(a, true);
        return s.isEmpty() ? QVariant() : QVariant(s);
    });
    arities("RPAD", 2, 3, [](C&, const Args& a) -> QVariant {
        const QString s = pad(a, false);
        return s.isEmpty() ? QVariant() : QVariant(s);
    });
    InstallOracleFunctions(conn);
}

} // namespace vorna
