#include "platform/db/drivers/sqlite/sqlite_builtins.h"

#include "platform/db/drivers/sqlite/sqlite_connection.h"
#include "platform/db/value_convert.h"

#include <QDateTime>
#include <cmath>

namespace vorna {

namespace {

using Args = QVector<QVariant>;

bool isNullOrEmpty(const QVariant& v) {
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

bool isNumber(const QVariant& v) { return IsOracleNumber(v); }

// A value the server would take as a date: an ISO date text.
QDateTime asDate(const QVariant& v) {
    if (v.typeId() != QMetaType::QString)
        return {};
    return IsoToDateTime(v.toString());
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
        const QDateTime dt = IsoToDateTime(text);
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

// A value as || writes it: a number as TO_CHAR does, a text as it is.
QString joinedText(const QVariant& v, const NlsSettings& nls) {
    if (v.typeId() == QMetaType::Double)
        return OracleNumberToChar(v.toDouble(), nls);
    return v.toString();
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
    conn.addFunction(QStringLiteral("VORNA_TEXT"), 1, [](C& c, const Args& a) -> QVariant {
        if (a[0].typeId() == QMetaType::Double)
            return joinedText(a[0], NlsOf(c));
        return a[0];
    }, true);
    // a || b || ...: a null joins as an empty text, and a result with
    // nothing in it is null, as the server knows no empty text.
    conn.addFunction(QStringLiteral("VORNA_CONCAT"), -1, [](C& c, const Args& a) -> QVariant {
        QString out;
        bool nls = false;
        NlsSettings settings;
        for (const QVariant& v : a) {
            if (v.isNull())
                continue;
            if (v.typeId() == QMetaType::Double && !nls) {
                settings = NlsOf(c);
                nls = true;
            }
            out += joinedText(v, settings);
        }
        return out.isEmpty() ? QVariant() : QVariant(out);
    }, true);
    // A stored empty text (the server cannot hold one) is null to them.
    conn.addFunction(QStringLiteral("NVL"), 2, [](C&, const Args& a) -> QVariant {
        return isNullOrEmpty(a[0]) ? a[1] : a[0];
    }, true);
    conn.addFunction(QStringLiteral("NVL2"), 3, [](C&, const Args& a) -> QVariant {
        return isNullOrEmpty(a[0]) ? a[2] : a[1];
    }, true);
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
    arities("TO_CHAR", 1, 2, [](C& c, const Args& a) { return toChar(c, a); });
    arities("TO_DATE", 1, 2, [](C& c, const Args& a) { return toDate(c, a); });
    arities("TO_NUMBER", 1, 2, [](C& c, const Args& a) { return toNumber(c, a); });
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
    InstallOracleFunctions(conn);
}

} // namespace vorna
