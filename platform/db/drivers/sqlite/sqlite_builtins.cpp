#include "platform/db/drivers/sqlite/sqlite_builtins.h"

#include "platform/db/drivers/sqlite/sqlite_connection.h"
#include "platform/db/value_convert.h"

#include <QDateTime>
#include <cmath>

namespace vorna {

namespace {

using Args = QVector<QVariant>;

bool isNumber(const QVariant& v) {
    const int t = v.typeId();
    return t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::Double;
}

// A value the server would take as a date: an ISO date text.
QDateTime asDate(const QVariant& v) {
    if (v.typeId() != QMetaType::QString)
        return {};
    return IsoToDateTime(v.toString());
}

double asNumber(const QVariant& v, const char* fn) {
    if (isNumber(v))
        return v.toDouble();
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok)
        throw ERoutineError(QStringLiteral("ORA-01722: invalid number (%1)").arg(QLatin1String(fn)));
    return d;
}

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

QVariant truncate(const Args& a) {
    requireArgs(a, 1, 2, "TRUNC");
    if (a[0].isNull())
        return QVariant();
    const QDateTime dt = asDate(a[0]);
    if (dt.isValid())
        return DateTimeToIso(QDateTime(dt.date(), QTime(0, 0)));
    const double v = asNumber(a[0], "TRUNC");
    const int d = a.size() > 1 ? static_cast<int>(asNumber(a[1], "TRUNC")) : 0;
    const double f = std::pow(10.0, d);
    return std::trunc(v * f) / f;
}

QVariant toDate(const Args& a) {
    requireArgs(a, 1, 2, "TO_DATE");
    if (a[0].isNull())
        return QVariant();
    const QString text = a[0].toString().trimmed();
    if (a.size() == 1) {
        const QDateTime dt = IsoToDateTime(text);
        if (!dt.isValid())
            throw ERoutineError(QStringLiteral("ORA-01861: literal does not match format string"));
        return DateTimeToIso(dt);
    }
    // Translate the server's format model into Qt's.
    QString fmt = a[1].toString().toUpper();
    fmt.replace(QLatin1String("HH24"), QLatin1String("hh"))
        .replace(QLatin1String("MI"), QLatin1String("mm"))
        .replace(QLatin1String("SS"), QLatin1String("ss"))
        .replace(QLatin1String("YYYY"), QLatin1String("yyyy"))
        .replace(QLatin1String("DD"), QLatin1String("dd"))
        .replace(QLatin1String("MM"), QLatin1String("MM"));
    const QDateTime dt = QDateTime::fromString(text, fmt);
    if (!dt.isValid())
        throw ERoutineError(QStringLiteral("ORA-01861: literal does not match format string"));
    return DateTimeToIso(dt);
}

QVariant toChar(const Args& a) {
    requireArgs(a, 1, 2, "TO_CHAR");
    if (a[0].isNull())
        return QVariant();
    const QDateTime dt = asDate(a[0]);
    if (dt.isValid())
        return OracleDateToChar(dt, a.size() > 1 ? a[1].toString() : QStringLiteral("DD/MM/YYYY"));
    if (!isNumber(a[0]) && a.size() == 1)
        return a[0].toString();
    const double v = asNumber(a[0], "TO_CHAR");
    return a.size() > 1 ? OracleNumberToChar(v, a[1].toString()) : OracleNumberToChar(v);
}

} // namespace

QString OracleNumberToChar(double value) {
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    QString s = QString::number(value, 'g', 15);
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0.")))
        s.remove(1, 1);
    return s;
}

QString OracleNumberToChar(double value, const QString& format) {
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
            intOut.prepend(digitsLeft ? QLatin1Char(',') : QLatin1Char(' '));
        } else {
            intOut.prepend(m);
        }
    }
    QString decOut;
    if (point >= 0) {
        decOut = QStringLiteral(".");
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
    QString out;
    const QString f = format;
    const QString up = format.toUpper();
    int i = 0;
    auto two = [](int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    while (i < up.size()) {
        auto at = [&](const char* token) { return up.mid(i).startsWith(QLatin1String(token)); };
        if (f[i] == QLatin1Char('"')) {
            const int end = static_cast<int>(f.indexOf(QLatin1Char('"'), i + 1));
            out += f.mid(i + 1, (end < 0 ? f.size() : end) - i - 1);
            i = end < 0 ? static_cast<int>(f.size()) : end + 1;
        } else if (at("YYYY")) {
            out += QString::number(value.date().year()).rightJustified(4, QLatin1Char('0'));
            i += 4;
        } else if (at("YY")) {
            out += two(value.date().year() % 100);
            i += 2;
        } else if (at("HH24")) {
            out += two(value.time().hour());
            i += 4;
        } else if (at("HH12") || at("HH")) {
            const int h = value.time().hour() % 12;
            out += two(h == 0 ? 12 : h);
            i += at("HH12") ? 4 : 2;
        } else if (at("MI")) {
            out += two(value.time().minute());
            i += 2;
        } else if (at("MM")) {
            out += two(value.date().month());
            i += 2;
        } else if (at("DD")) {
            out += two(value.date().day());
            i += 2;
        } else if (at("SS")) {
            out += two(value.time().second());
            i += 2;
        } else {
            out += f[i++];
        }
    }
    return out;
}

void InstallOracleBuiltins(TSqliteConnection& conn) {
    using C = TSqliteConnection;
    // The engine prefers a function registered for the exact number of
    // arguments, so each arity of a shadowed built-in is registered.
    auto arities = [&conn](const char* name, int from, int to, C::Scalar fn) {
        for (int n = from; n <= to; ++n)
            conn.addFunction(QLatin1String(name), n, fn);
    };
    conn.addFunction(QStringLiteral("VORNA_SYSDATE"), 0, [](C&, const Args&) -> QVariant {
        // Asked for once a row: the local time (the time-zone file and its
        // rules) is worked out again only when the clock has moved on to
        // another second.
        thread_local qint64 second = -1;
        thread_local QVariant value;
        if (const qint64 epoch = QDateTime::currentSecsSinceEpoch(); epoch != second) {
            const QDateTime now = QDateTime::currentDateTime();
            value = DateTimeToIso(QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(),
                                                               now.time().second())));
            second = now.toSecsSinceEpoch();
        }
        return value;
    });
    conn.addFunction(QStringLiteral("VORNA_USER"), 0,
                     [](C& c, const Args&) -> QVariant { return c.userName(); });
    // A value as the server turns it into text for ||: a number as TO_CHAR
    // writes it, anything else unchanged.
    conn.addFunction(QStringLiteral("VORNA_TEXT"), 1, [](C&, const Args& a) -> QVariant {
        if (a[0].typeId() == QMetaType::Double)
            return OracleNumberToChar(a[0].toDouble());
        return a[0];
    });
    conn.addFunction(QStringLiteral("NVL"), 2, [](C&, const Args& a) -> QVariant {
        return a[0].isNull() ? a[1] : a[0];
    });
    conn.addFunction(QStringLiteral("NVL2"), 3, [](C&, const Args& a) -> QVariant {
        return a[0].isNull() ? a[2] : a[1];
    });
    conn.addFunction(QStringLiteral("DECODE"), -1, [](C&, const Args& a) { return decode(a); });
    conn.addFunction(QStringLiteral("GREATEST"), -1, [](C&, const Args& a) { return extreme(a, true); });
    conn.addFunction(QStringLiteral("LEAST"), -1, [](C&, const Args& a) { return extreme(a, false); });
    arities("TO_CHAR", 1, 2, [](C&, const Args& a) { return toChar(a); });
    arities("TO_DATE", 1, 2, [](C&, const Args& a) { return toDate(a); });
    arities("TO_NUMBER", 1, 2, [](C&, const Args& a) -> QVariant {
        requireArgs(a, 1, 2, "TO_NUMBER");
        return a[0].isNull() ? QVariant() : QVariant(asNumber(a[0], "TO_NUMBER"));
    });
    arities("TRUNC", 1, 2, [](C&, const Args& a) { return truncate(a); });
    arities("SUBSTR", 2, 3, [](C&, const Args& a) { return substr(a); });
    conn.addFunction(QStringLiteral("UPPER"), 1, [](C&, const Args& a) -> QVariant {
        return a[0].isNull() ? QVariant() : QVariant(a[0].toString().toUpper());
    });
    conn.addFunction(QStringLiteral("LOWER"), 1, [](C&, const Args& a) -> QVariant {
        return a[0].isNull() ? QVariant() : QVariant(a[0].toString().toLower());
    });
    arities("LPAD", 2, 3, [](C&, const Args& a) -> QVariant {
        const QString s = pad(a, true);
        return s.isEmpty() ? QVariant() : QVariant(s);
    });
    arities("RPAD", 2, 3, [](C&, const Args& a) -> QVariant {
        const QString s = pad(a, false);
        return s.isEmpty() ? QVariant() : QVariant(s);
    });
}

} // namespace vorna
