/*
 * Gives an SQLite connection Oracle-style operators and functions, with dates kept as ISO text and
 * turned into QDate and QTime only while a function works on them. Native sqlite3 callbacks
 * implement the vorna_* arithmetic and date helpers, SYSDATE, SYSTIMESTAMP and one-argument TRUNC,
 * and report errors through sqlite3_result_error. The other functions are variant callbacks
 * registered through TSqliteConnection::addFunction, and they throw ERoutineError. Both kinds
 * share toMs and fromMs for day arithmetic, isoText for output and IsoToDateAndTime for input. The
 * session's language, date format, number characters and currency come from the connection's
 * package state through NlsOf, cached per thread, and drive the exported date and number
 * formatting and parsing. InstallOracleFunctions and InstallOracleClock register these names on a
 * connection, and every error message carries an ORA- code.
 */
#include "platform/db/drivers/sqlite/oracle_functions.h"

#include "platform/db/drivers/sqlite/declared_type.h"
#include "platform/db/drivers/sqlite/sqlite_connection.h"
#include "platform/db/drivers/sqlite/sqlite_values.h"
#include "platform/db/value_convert.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

namespace vorna {

namespace {

using Args = QVector<QVariant>;
// Milliseconds in a day (24 × 3600 × 1000); every conversion between day counts and clock times
// below multiplies or divides by it.
constexpr qint64 kDayMs = 86400000;

// A date-time as a count of milliseconds from the start of the Julian day
// count: arithmetic in days without a time zone in the way.
qint64 toMs(const QDate& d, const QTime& t) { return d.toJulianDay() * kDayMs + t.msecsSinceStartOfDay(); }

void fromMs(qint64 ms, QDate& d, QTime& t) {
    qint64 day = ms / kDayMs;
    qint64 rest = ms % kDayMs;
    // C++ division truncates toward zero, so a negative remainder is moved into the previous day:
    // ms = -1 gives day -1 and rest 86399999, which is 23:59:59.999, instead of an invalid
    // negative time.
    if (rest < 0) {
        rest += kDayMs;
        --day;
    }
    d = QDate::fromJulianDay(day);
    t = QTime::fromMSecsSinceStartOfDay(static_cast<int>(rest));
}

// A date and time of day as the server's DATE holds them: without a time
// zone, so no day misses an hour (a local midnight that the clocks skip
// would read 01:00) and nothing consults the zone's rules per value.
QDateTime civil(const QDate& d, const QTime& t) { return QDateTime(d, t, Qt::UTC); }

// The engine's ISO text of a date and time: "yyyy-MM-dd hh:mm:ss", with
// ".zzz" when there are milliseconds; written by hand, as every date a
// statement computes goes through here (QDateTime::toString reads its
// format anew for each value).
QString isoText(const QDate& d, const QTime& t, bool shortWhenMidnight = false) {
    // An invalid date or time gives an empty string rather than partial text.
    if (!d.isValid() || !t.isValid())
        return QString();
    const int year = d.year();
    char buf[48];
    // A negative year is written as a minus sign before the four-digit absolute value, so year -44
    // starts the text with -0044.
    int n = std::snprintf(buf, sizeof buf, "%s%04d-%02d-%02d", year < 0 ? "-" : "", std::abs(year), d.month(),
                          d.day());
    // With shortWhenMidnight set and a time of exactly 00:00:00.000, only the date part is
    // written; any other time, or the flag off, writes the time as well.
    if (!shortWhenMidnight || t != QTime(0, 0)) {
        n += std::snprintf(buf + n, sizeof buf - n, " %02d:%02d:%02d", t.hour(), t.minute(), t.second());
        if (t.msec() != 0)
            n += std::snprintf(buf + n, sizeof buf - n, ".%03d", t.msec());
    }
    // n counts the bytes snprintf wrote, so the text stops at what was formatted.
    return QString::fromLatin1(buf, n);
}

// Recognizes a stored date. Only a text value can pass: its byte length must fit the ISO forms (10
// for the date alone, up to 26) and it must have dashes at offsets 4 and 7 before the full parse
// in IsoToDateAndTime runs. These cheap checks keep ordinary strings off the parse, and they need
// a four-digit year at the very start.
bool valueDate(sqlite3_value* v, QDate& d, QTime& t) {
    if (sqlite3_value_type(v) != SQLITE_TEXT)
        return false;
    const int n = sqlite3_value_bytes(v);
    if (n < 10 || n > 26)
        return false;
    const auto* s = sqlite3_value_text(v);
    if (s[4] != '-' || s[7] != '-')
        return false;
    return IsoToDateAndTime(QString::fromLatin1(reinterpret_cast<const char*>(s), n), d, t);
}

// Default message for a date operand that is present but not a stored date; EXTRACT passes its
// own.
constexpr char kNotADate[] = "ORA-01861: literal does not match format string (not a date)";

// Reads a date argument; false when the result is already given: null for a
// null, the error `notADate` for a value that is no date.
bool dateOperand(sqlite3_context* ctx, sqlite3_value* v, QDate& d, QTime& t, const char* notADate = kNotADate) {
    if (sqlite3_value_type(v) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return false;
    }
    if (!valueDate(v, d, t)) {
        sqlite3_result_error(ctx, notADate, -1);
        return false;
    }
    return true;
}

// A number operand: a number as stored, or a text the server would read as
// one. False when it is neither.
bool valueNumber(sqlite3_value* v, double& out, bool& integral, qint64& whole) {
    // Integers keep their exact value in whole. Floats leave whole untouched, so callers read
    // whole only when integral is set.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        whole = sqlite3_value_int64(v);
        out = static_cast<double>(whole);
        integral = true;
        return true;
    case SQLITE_FLOAT:
        out = sqlite3_value_double(v);
        integral = false;
        return true;
    // Text is trimmed and tried as a 64-bit integer first, so '12' stays an exact integer while
    // '1.5' is read as a double; QString's conversions here do not depend on the locale.
    case SQLITE_TEXT: {
        const QString s = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                            sqlite3_value_bytes(v)).trimmed();
        bool ok = false;
        whole = s.toLongLong(&ok);
        if (ok) {
            out = static_cast<double>(whole);
            integral = true;
            return true;
        }
        out = s.toDouble(&ok);
        integral = false;
        // A text that parses to infinity or NaN is refused like any non-number.
        return ok && std::isfinite(out);
    }
    // Blobs and any other storage class are not numbers.
    default: return false;
    }
}

// Reports ORA-01722, with where naming the operator or context; the length is passed because the
// message is built at run time.
void invalidNumber(sqlite3_context* ctx, const char* where) {
    const QByteArray m = QStringLiteral("ORA-01722: invalid number (%1)").arg(QLatin1String(where)).toUtf8();
    sqlite3_result_error(ctx, m.constData(), static_cast<int>(m.size()));
}

// Adds a day count to a date and writes the result as ISO text. The input's milliseconds are
// dropped, and the days are turned into whole seconds with llround: 0.5 adds 43200 seconds (12
// hours), and 1/86400 adds one second.
void dateAddDays(sqlite3_context* ctx, const QDate& d, const QTime& t, double days) {
    // A date keeps whole seconds: fractions of a day are hours, minutes and
    // seconds.
    const qint64 ms = toMs(d, QTime(t.hour(), t.minute(), t.second())) +
                      static_cast<qint64>(std::llround(days * 86400.0)) * 1000;
    QDate rd;
    QTime rt;
    fromMs(ms, rd, rt);
    // A day QDate cannot represent, or a year outside -4712 to 9999, is an error instead of a
    // value.
    if (!rd.isValid() || rd.year() < -4712 || rd.year() > 9999) {
        sqlite3_result_error(ctx, "ORA-01841: (full) year must be between -4713 and +9999", -1);
        return;
    }
    SetSqliteText(ctx, isoText(rd, rt));
}

// a + b, a - b: numbers as the engine adds them, unless one side is a date.
void plusMinus(sqlite3_context* ctx, sqlite3_value** argv, bool minus) {
    sqlite3_value* a = argv[0];
    sqlite3_value* b = argv[1];
    const int ta = sqlite3_value_type(a);
    const int tb = sqlite3_value_type(b);
    // A null on either side gives null before any type is looked at.
    if (ta == SQLITE_NULL || tb == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // Two integers are added or subtracted in 64 bits. On overflow the result becomes a double
    // rather than wrapping, so the largest int64 plus 1 comes back as about 9.22e18.
    if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER) {
        qint64 r = 0;
        const qint64 x = sqlite3_value_int64(a);
        const qint64 y = sqlite3_value_int64(b);
        if (!(minus ? __builtin_sub_overflow(x, y, &r) : __builtin_add_overflow(x, y, &r))) {
            sqlite3_result_int64(ctx, r);
            return;
        }
        sqlite3_result_double(ctx, minus ? static_cast<double>(x) - static_cast<double>(y)
                                         : static_cast<double>(x) + static_cast<double>(y));
        return;
    }
    // Any mix of integer and float is plain double arithmetic, with no date lookup.
    if ((ta == SQLITE_INTEGER || ta == SQLITE_FLOAT) && (tb == SQLITE_INTEGER || tb == SQLITE_FLOAT)) {
        const double x = sqlite3_value_double(a);
        const double y = sqlite3_value_double(b);
        sqlite3_result_double(ctx, minus ? x - y : x + y);
        return;
    }
    // Only now may a side be text. Each side is tried as a stored date, and then the operator's
    // rules for dates apply.
    QDate da, db;
    QTime ta2, tb2;
    const bool aDate = valueDate(a, da, ta2);
    const bool bDate = valueDate(b, db, tb2);
    double x = 0, y = 0;
    bool xi = false, yi = false;
    qint64 xw = 0, yw = 0;
    // date - date is the gap in days as a double, even when whole: two days apart gives 2.0 and 36
    // hours gives 1.5.
    if (aDate && bDate) {
        if (!minus) {
            sqlite3_result_error(ctx, "ORA-00975: date + date not allowed", -1);
            return;
        }
        sqlite3_result_double(ctx, static_cast<double>(toMs(da, ta2) - toMs(db, tb2)) / kDayMs);
        return;
    }
    // date ± n shifts the date by n days, where n may be a number or numeric text.
    if (aDate) {
        if (!valueNumber(b, y, yi, yw))
            return invalidNumber(ctx, "date arithmetic");
        return dateAddDays(ctx, da, ta2, minus ? -y : y);
    }
    // n + date is accepted like date + n, but n - date is a type error.
    if (bDate) {
        if (minus) {
            sqlite3_result_error(ctx, "ORA-00932: inconsistent datatypes: expected NUMBER got DATE", -1);
            return;
        }
        if (!valueNumber(a, x, xi, xw))
            return invalidNumber(ctx, "date arithmetic");
        return dateAddDays(ctx, db, tb2, x);
    }
    // With neither side a date, both must read as numbers: '2' + '3' gives the integer 5, while
    // 'x' + 1 raises ORA-01722 naming the operator.
    if (!valueNumber(a, x, xi, xw) || !valueNumber(b, y, yi, yw))
        return invalidNumber(ctx, minus ? "-" : "+");
    qint64 r = 0;
    // The result is an exact integer only when both sides were integral and the 64-bit operation
    // does not overflow; otherwise the doubles are used.
    if (xi && yi && !(minus ? __builtin_sub_overflow(xw, yw, &r) : __builtin_add_overflow(xw, yw, &r))) {
        sqlite3_result_int64(ctx, r);
        return;
    }
    sqlite3_result_double(ctx, minus ? x - y : x + y);
}

void plusFn(sqlite3_context* ctx, int, sqlite3_value** argv) { plusMinus(ctx, argv, false); }
void minusFn(sqlite3_context* ctx, int, sqlite3_value** argv) { plusMinus(ctx, argv, true); }

// a / b as the server divides: never an integer division, never by zero.
void divFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Null operands give null before any conversion.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    double x = 0, y = 0;
    bool xi = false, yi = false;
    qint64 xw = 0, yw = 0;
    if (!valueNumber(argv[0], x, xi, xw) || !valueNumber(argv[1], y, yi, yw))
        return invalidNumber(ctx, "/");
    // Zero is checked on the double, so 0, 0.0 and '0' all raise ORA-01476.
    if (y == 0.0) {
        sqlite3_result_error(ctx, "ORA-01476: divisor is equal to zero", -1);
        return;
    }
    // An exact integer quotient stays an integer: 6 / 3 gives 2, but 7 / 2 gives the double 3.5,
    // not the truncated 3.
    if (xi && yi && yw != 0 && xw % yw == 0) {
        sqlite3_result_int64(ctx, xw / yw);
        return;
    }
    sqlite3_result_double(ctx, x / y);
}

void dateAddFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    QDate d;
    QTime t;
    // The first operand must be a stored date. Null returns null, and anything else raises the
    // not-a-date error.
    if (!dateOperand(ctx, argv[0], d, t))
        return;
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    double days = 0;
    bool integral = false;
    qint64 whole = 0;
    // A second operand that is not a number is told apart: a stored date there means date + date,
    // and any other text is an invalid number.
    if (!valueNumber(argv[1], days, integral, whole)) {
        QDate other;
        QTime otherTime;
        if (valueDate(argv[1], other, otherTime)) {
            sqlite3_result_error(ctx, "ORA-00975: date + date not allowed", -1);
            return;
        }
        return invalidNumber(ctx, "date arithmetic");
    }
    dateAddDays(ctx, d, t, days);
}

void dateDiffFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    QDate a, b;
    QTime ta, tb;
    if (!dateOperand(ctx, argv[0], a, ta) || !dateOperand(ctx, argv[1], b, tb))
        return;
    // Difference in milliseconds, first minus second. A whole number of days comes back as an
    // integer (two days gives 2), anything else as a double (36 hours gives 1.5).
    const qint64 ms = toMs(a, ta) - toMs(b, tb);
    if (ms % kDayMs == 0)
        sqlite3_result_int64(ctx, ms / kDayMs);
    else
        sqlite3_result_double(ctx, static_cast<double>(ms) / kDayMs);
}

// The bounds a date compares with stored dates by: from below the short
// form of a midnight, from above the long one.
void dateBound(sqlite3_context* ctx, sqlite3_value** argv, bool low) {
    QDate d;
    QTime t;
    if (!dateOperand(ctx, argv[0], d, t))
        return;
    // Stored dates compare as text, and a date without a time sorts before the same date with '
    // 00:00:00' because it is that text's prefix. So the low bound of a midnight uses the shorter
    // form and the high bound the longer one, and values stored in either form fall between them.
    SetSqliteText(ctx, isoText(d, t, low));
}

void dateLoFn(sqlite3_context* ctx, int, sqlite3_value** argv) { dateBound(ctx, argv, true); }
void dateHiFn(sqlite3_context* ctx, int, sqlite3_value** argv) { dateBound(ctx, argv, false); }

void extractFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    QDate d;
    QTime t;
    // The date is argv[1] and the field name argv[0]; a source that is no date raises ORA-30076
    // instead of the usual message.
    if (!dateOperand(ctx, argv[1], d, t, "ORA-30076: invalid extract field for extract source (not a date)"))
        return;
    // The field is compared byte for byte with the upper-case names. Every field other than YEAR,
    // MONTH, DAY, HOUR and MINUTE reads the seconds: whole when the milliseconds are zero,
    // otherwise with them as a fraction, e.g. 5.25 for 5 s 250 ms.
    const QByteArray field(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
    if (field == "YEAR")
        sqlite3_result_int64(ctx, d.year());
    else if (field == "MONTH")
        sqlite3_result_int64(ctx, d.month());
    else if (field == "DAY")
        sqlite3_result_int64(ctx, d.day());
    else if (field == "HOUR")
        sqlite3_result_int64(ctx, t.hour());
    else if (field == "MINUTE")
        sqlite3_result_int64(ctx, t.minute());
    else if (t.msec() == 0)
        sqlite3_result_int64(ctx, t.second());
    else
        sqlite3_result_double(ctx, t.second() + t.msec() / 1000.0);
}

// Registers a native UTF-8 scalar function flagged SQLITE_DETERMINISTIC, with no user data and no
// destructor. A failed registration throws ERoutineError naming the function, so installation
// stops at the first failure.
void addPure(TSqliteConnection& c, const char* name, int nArgs,
             void (*fn)(sqlite3_context*, int, sqlite3_value**)) {
    const int rc = sqlite3_create_function_v2(c.native(), name, nArgs, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                              fn, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw ERoutineError(QStringLiteral("cannot register %1").arg(QLatin1String(name)));
}

// Local short names for the exported number helpers, used by the variant functions below.
bool isNumber(const QVariant& v) { return IsOracleNumber(v); }
double number(const QVariant& v, const char* fn) { return OracleNumberArg(v, fn); }

// A date argument: the engine's ISO text, or a text in the session's date
// format as the server converts one.
QDateTime dateArg(const QVariant& v, const NlsSettings& nls) {
    QDate d;
    QTime t;
    // ISO text is read directly and other text goes through the session's NLS_DATE_FORMAT. A value
    // that is not text, even a number, is a type error.
    if (v.typeId() == QMetaType::QString && IsoToDateAndTime(v.toString(), d, t))
        return civil(d, t);
    if (v.typeId() == QMetaType::QString)
        return OracleToDate(v.toString(), nls.dateFormat, nls);
    throw ERoutineError(QStringLiteral("ORA-00932: inconsistent datatypes: expected DATE got NUMBER"));
}

// Dates returned from the variant functions are ISO text, with milliseconds kept when present.
QVariant dateResult(const QDateTime& dt) { return isoText(dt.date(), dt.time()); }

// True when d is its month's last day, e.g. day 28 of February in a common year.
bool lastDayOfMonth(const QDate& d) { return d.day() == d.daysInMonth(); }

QDate addMonths(const QDate& d, int months) {
    // Months are counted from year 0 as one integer, so the shift is a single addition.
    const int total = d.year() * 12 + (d.month() - 1) + months;
    // Floor division for negative totals: total -1 gives year -1 and month 12, where truncating
    // division would give year 0 and month 0.
    const int year = total >= 0 ? total / 12 : (total - 11) / 12;
    const int month = total - year * 12 + 1;
    const QDate first(year, month, 1);
    // A month's last day maps to the target month's last day, so day 30 of April plus one month is
    // day 31 of May. Other days are clamped, so day 31 of January plus one month is the last day
    // of February.
    const int day = lastDayOfMonth(d) ? first.daysInMonth() : std::min(d.day(), first.daysInMonth());
    return QDate(year, month, day);
}

// Upper-case names indexed by Qt's dayOfWeek minus one, Monday first.
const char* const kEnglishDays[] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};
const char* const kPortugueseDays[] = {"SEGUNDA-FEIRA", "TERÇA-FEIRA", "QUARTA-FEIRA", "QUINTA-FEIRA",
                                       "SEXTA-FEIRA",   "SÁBADO",      "DOMINGO"};
// Indexed by month minus one.
const char* const kEnglishMonths[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                      "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
const char* const kPortugueseMonths[] = {"JANEIRO", "FEVEREIRO", "MARÇO",    "ABRIL",   "MAIO",     "JUNHO",
                                         "JULHO",   "AGOSTO",    "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};

// dayOfWeek must be 1 to 7 (and month 1 to 12 below); Portuguese names are used when
// nls.portuguese is set, English otherwise.
QString dayName(int dayOfWeek, const NlsSettings& nls) {
    return QString::fromUtf8((nls.portuguese ? kPortugueseDays : kEnglishDays)[dayOfWeek - 1]);
}
QString monthName(int month, const NlsSettings& nls) {
    return QString::fromUtf8((nls.portuguese ? kPortugueseMonths : kEnglishMonths)[month - 1]);
}

// The day of the week a name or abbreviation names in the session's
// language, 1 (Monday) to 7, or 0.
int weekdayNamed(const QString& name, const NlsSettings& nls) {
    // At least three letters are needed, and any prefix of a full name matches: 'TUE' and
    // 'TUESDAY' give 2, 'TU' gives 0. Days are tried from Monday on, and the first match wins.
    const QString n = name.trimmed().toUpper();
    if (n.size() < 3)
        return 0;
    for (int d = 1; d <= 7; ++d) {
        const QString full = dayName(d, nls);
        if (full == n || full.startsWith(n))
            return d;
    }
    return 0;
}

// The start of the period a date format model names, for TRUNC and ROUND.
QDateTime truncDate(const QDateTime& dt, const QString& format) {
    // Format names are matched whole after trimming and upper-casing. Each branch returns the
    // start of its period at 00:00, except the hour and minute models, which keep the day.
    const QString f = format.trimmed().toUpper();
    const QDate d = dt.date();
    const QTime t = dt.time();
    auto one = [&f](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (f == QLatin1String(n))
                return true;
        return false;
    };
    if (one({"DD", "DDD", "J"}))
        return civil(d, QTime(0, 0));
    if (one({"MM", "MON", "MONTH", "RM"}))
        return civil(QDate(d.year(), d.month(), 1), QTime(0, 0));
    if (one({"YYYY", "SYYYY", "YEAR", "SYEAR", "YYY", "YY", "Y"}))
        return civil(QDate(d.year(), 1, 1), QTime(0, 0));
    // Quarter start: month 8 gives (7 / 3) * 3 + 1 = 7.
    if (one({"Q"}))
        return civil(QDate(d.year(), (d.month() - 1) / 3 * 3 + 1, 1), QTime(0, 0));
    if (one({"HH", "HH12", "HH24"}))
        return civil(d, QTime(t.hour(), 0));
    if (one({"MI"}))
        return civil(d, QTime(t.hour(), t.minute()));
    // ISO week: back to Monday, since Qt numbers Monday 1 to Sunday 7.
    if (one({"IW"}))
        return civil(d.addDays(1 - d.dayOfWeek()), QTime(0, 0));
    if (one({"D", "DY", "DAY"}))  // weeks start on Sunday in America and in Brazil
        return civil(d.addDays(-(d.dayOfWeek() % 7)), QTime(0, 0));
    // Centuries start in years ending in 01: year 2000 gives 1901, and year 2001 gives 2001.
    if (one({"CC", "SCC"}))
        return civil(QDate((d.year() - 1) / 100 * 100 + 1, 1, 1), QTime(0, 0));
    // Any other model is refused with ORA-01898, quoting the format as given.
    throw ERoutineError(QStringLiteral("ORA-01898: too many precision specifiers (format '%1' of TRUNC/ROUND "
                                       "is not supported)")
                            .arg(format));
}

QDateTime roundDate(const QDateTime& dt, const QString& format) {
    const QString f = format.trimmed().toUpper();
    const QDate d = dt.date();
    const QTime t = dt.time();
    // truncDate runs first, so a format it does not know throws there with its own message. IW, D,
    // DY, DAY, CC and SCC pass it but have no rounding rule below, so they end in the ROUND error.
    const QDateTime start = truncDate(dt, format);
    auto one = [&f](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (f == QLatin1String(n))
                return true;
        return false;
    };
    // Each branch decides whether dt lies in the second half of its period and where the next
    // period starts; the result is one of the two starts.
    bool up = false;
    QDateTime next;
    if (one({"DD", "DDD", "J"})) {
        // From 12:00 on, a day rounds up to the next midnight.
        up = t.hour() >= 12;
        next = start.addDays(1);
    } else if (one({"MM", "MON", "MONTH", "RM"})) {
        // From the 16th on, a month rounds up to the first day of the next month.
        up = d.day() >= 16;
        next = civil(addMonths(start.date(), 1), QTime(0, 0));
    } else if (one({"YYYY", "SYYYY", "YEAR", "SYEAR", "YYY", "YY", "Y"})) {
        up = d.month() >= 7;
        next = civil(QDate(d.year() + 1, 1, 1), QTime(0, 0));
    } else if (one({"Q"})) {
        // The quarter's midpoint is the 16th of its second month: in a quarter starting in month
        // 7, dates from day 16 of month 8 round to month 10.
        const QDate half = start.date().addMonths(1).addDays(15);
        up = d >= half;
        next = civil(start.date().addMonths(3), QTime(0, 0));
    } else if (one({"HH", "HH12", "HH24"})) {
        // From minute 30 on, an hour rounds up.
        up = t.minute() >= 30;
        next = start.addSecs(3600);
    } else if (one({"MI"})) {
        // From second 30 on, a minute rounds up; milliseconds are not looked at.
        up = t.second() >= 30;
        next = start.addSecs(60);
    } else {
        throw ERoutineError(
            QStringLiteral("ORA-01898: too many precision specifiers (format '%1' of ROUND is not supported)")
                .arg(format));
    }
    return up ? next : start;
}

// Decimal rounding of a binary double: the value is first read at the 15
// digits it holds, so 2.675 rounds as the number written, not as 2.67499...
double decimalRound(double v, int places, bool truncate) {
    // Negative places round to the left of the point: places -2 on 1234 scales to 12.34, rounds to
    // 12 and gives 1200.
    const double f = std::pow(10.0, places);
    const double scaled = QString::number(v * f, 'g', 15).toDouble();
    // std::round takes halves away from zero (-2.5 gives -3); std::trunc drops the fraction toward
    // zero.
    const double r = truncate ? std::trunc(scaled) : std::round(scaled);
    // The quotient is read back at 15 digits as well, so 1.1 does not come out as
    // 1.1000000000000001.
    return QString::number(r / f, 'g', 15).toDouble();
}

QVariant numberResult(double v) {
    // Whole values below 9e15 in magnitude come back as integers, so ROUND(2.6) gives 3 rather
    // than 3.0. Fractional and larger values stay doubles.
    if (v == std::trunc(v) && std::fabs(v) < 9e15)
        return static_cast<qlonglong>(v);
    return v;
}

QVariant roundOrTrunc(TSqliteConnection& c, const Args& a, bool truncate) {
    const char* fn = truncate ? "TRUNC" : "ROUND";
    // One or two arguments are allowed; a null value or a null format gives null.
    if (a.size() < 1 || a.size() > 2)
        throw ERoutineError(QStringLiteral("ORA-00909: invalid number of arguments (%1)").arg(QLatin1String(fn)));
    if (a[0].isNull() || (a.size() > 1 && a[1].isNull()))
        return QVariant();
    // A first argument that is not a number is taken as a date when it is ISO text, or when the
    // second argument is a format rather than a number. Otherwise it falls through to the numeric
    // path, which also accepts numeric text.
    if (!isNumber(a[0])) {
        QDate d;
        QTime t;
        const bool iso = IsoToDateAndTime(a[0].toString(), d, t);
        if (iso || (a.size() > 1 && !isNumber(a[1]))) {
            const QDateTime dt = iso ? civil(d, t) : dateArg(a[0], NlsOf(c));
            // Without a format, a date is cut or rounded to the day.
            const QString format = a.size() > 1 ? a[1].toString() : QStringLiteral("DD");
            return dateResult(truncate ? truncDate(dt, format) : roundDate(dt, format));
        }
    }
    const double v = number(a[0], fn);
    // Places are truncated toward zero, so ROUND(x, 1.9) rounds to one place.
    const int places = a.size() > 1 ? static_cast<int>(std::trunc(number(a[1], fn))) : 0;
    return numberResult(decimalRound(v, places, truncate));
}

QVariant instr(const Args& a) {
    // Any null argument, including the start or the occurrence, gives null.
    for (const QVariant& v : a)
        if (v.isNull())
            return QVariant();
    const QString s = a[0].toString();
    const QString sub = a[1].toString();
    const qint64 pos = a.size() > 2 ? static_cast<qint64>(std::trunc(number(a[2], "INSTR"))) : 1;
    const qint64 occurrence = a.size() > 3 ? static_cast<qint64>(std::trunc(number(a[3], "INSTR"))) : 1;
    // The occurrence must be at least 1, and a start of 0 finds nothing.
    if (occurrence <= 0)
        throw ERoutineError(QStringLiteral("ORA-01428: argument '%1' is out of range").arg(occurrence));
    if (pos == 0)
        return 0;
    const qint64 n = s.size();
    qint64 found = 0;
    if (pos > 0) {
        // Forward search from the 1-based start. Each next search begins one character after the
        // last match, so overlapping matches count: 'aa' in 'aaa' is found at 1 and at 2.
        for (qint64 from = pos - 1; from <= n - sub.size();) {
            const qint64 at = s.indexOf(sub, from);
            if (at < 0)
                break;
            if (++found == occurrence)
                return at + 1;
            from = at + 1;
        }
    } else {
        // Counting back from |pos| characters before the end.
        for (qint64 from = n + pos; from >= 0;) {
            // lastIndexOf from index n + pos finds a match starting at or before that index. In
            // 'abcabc', 'bc' with start -1 searches from index 5 and returns 5; the next search
            // starts one character before that match.
            const qint64 at = s.lastIndexOf(sub, from);
            if (at < 0)
                break;
            if (++found == occurrence)
                return at + 1;
            from = at - 1;
        }
    }
    // Fewer matches than the occurrence asked for give 0.
    return 0;
}

QVariant replaceFn(const Args& a) {
    // A null source gives null, and a null search string returns the source unchanged.
    if (a[0].isNull())
        return QVariant();
    QString s = a[0].toString();
    if (a[1].isNull())
        return s;
    // A missing or null replacement deletes every occurrence.
    const QString with = a.size() > 2 && !a[2].isNull() ? a[2].toString() : QString();
    s.replace(a[1].toString(), with);
    // An empty result is returned as null, in the server's manner.
    return s.isEmpty() ? QVariant() : QVariant(s);
}

QVariant translateFn(const Args& a) {
    // Any null argument gives null.
    if (a[0].isNull() || a[1].isNull() || a[2].isNull())
        return QVariant();
    const QString s = a[0].toString();
    const QString from = a[1].toString();
    const QString to = a[2].toString();
    QString out;
    for (QChar ch : s) {
        // Each character is looked up at its first position in from. If to has a character at that
        // position, it replaces the input character; if the position lies beyond the end of to,
        // the character is dropped; if the character is not in from, it is kept. So
        // TRANSLATE('abc', 'abc', 'x') gives 'x'.
        const qsizetype at = from.indexOf(ch);
        if (at < 0)
            out += ch;
        else if (at < to.size())
            out += to[at];
    }
    // As with REPLACE, an empty result becomes null.
    return out.isEmpty() ? QVariant() : QVariant(out);
}

// The server's match parameter: i, c, n, m, x.
QRegularExpression regex(const QVariant& pattern, const QVariant& match) {
    // Letters are applied in order, so a later c clears an earlier i: 'ic' matches
    // case-sensitively. A null or empty match parameter leaves the default options.
    QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
    const QString m = match.isNull() ? QString() : match.toString();
    for (QChar ch : m) {
        if (ch == QLatin1Char('i'))
            options |= QRegularExpression::CaseInsensitiveOption;
        else if (ch == QLatin1Char('c'))
            options &= ~QRegularExpression::CaseInsensitiveOption;
        else if (ch == QLatin1Char('n'))
            options |= QRegularExpression::DotMatchesEverythingOption;
        else if (ch == QLatin1Char('m'))
            options |= QRegularExpression::MultilineOption;
        else if (ch == QLatin1Char('x'))
            options |= QRegularExpression::ExtendedPatternSyntaxOption;
        else
            throw ERoutineError(QStringLiteral("ORA-01760: illegal argument for function (match parameter '%1')").arg(m));
    }
    QRegularExpression re(pattern.toString(), options);
    // Every pattern error is reported as ORA-12726 with Qt's description, whatever its cause.
    if (!re.isValid())
        throw ERoutineError(QStringLiteral("ORA-12726: unmatched bracket in regular expression (%1)").arg(re.errorString()));
    return re;
}

QVariant regexpLike(const Args& a) {
    if (a[0].isNull() || a[1].isNull())
        return QVariant();
    // A match anywhere in the text counts, and the result is 1 or 0; a null text or pattern gives
    // null.
    return regex(a[1], a.size() > 2 ? a[2] : QVariant()).match(a[0].toString()).hasMatch() ? 1 : 0;
}

QVariant regexpSubstr(const Args& a) {
    // A null text, pattern, start or occurrence gives null. The match parameter and the group are
    // handled on their own.
    for (int k = 0; k < a.size() && k < 4; ++k)
        if (a[k].isNull())
            return QVariant();
    const QString s = a[0].toString();
    // static_cast truncates toward zero, so a start of 1.9 is 1.
    const qint64 pos = a.size() > 2 ? static_cast<qint64>(number(a[2], "REGEXP_SUBSTR")) : 1;
    const qint64 occurrence = a.size() > 3 ? static_cast<qint64>(number(a[3], "REGEXP_SUBSTR")) : 1;
    // Group 0 is the whole match; an absent or null group argument means 0.
    const int group = a.size() > 5 && !a[5].isNull() ? static_cast<int>(number(a[5], "REGEXP_SUBSTR")) : 0;
    if (pos < 1 || occurrence < 1)
        throw ERoutineError(QStringLiteral("ORA-01428: argument is out of range (REGEXP_SUBSTR)"));
    const QRegularExpression re = regex(a[1], a.size() > 4 ? a[4] : QVariant());
    // globalMatch starts at the 0-based offset pos - 1 and yields successive non-overlapping
    // matches; the n-th of them is the occurrence asked for.
    auto it = re.globalMatch(s, pos - 1);
    qint64 n = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (++n == occurrence) {
            const QString found = m.captured(group);
            // An empty capture, or a group that took no part in the match, gives null.
            return found.isEmpty() ? QVariant() : QVariant(found);
        }
    }
    return QVariant();
}

// The server's replacement text: \1 to \9 name groups, any other escaped
// character stands for itself.
QString expand(const QString& replacement, const QRegularExpressionMatch& m) {
    QString out;
    for (qsizetype k = 0; k < replacement.size(); ++k) {
        const QChar ch = replacement[k];
        // A lone backslash at the end is copied as it stands. \0 gives the whole match, since
        // digitValue maps it to group 0.
        if (ch == QLatin1Char('\\') && k + 1 < replacement.size()) {
            const QChar next = replacement[++k];
            if (next.isDigit())
                out += m.captured(next.digitValue());
            else
                out += next;
        } else {
            out += ch;
        }
    }
    return out;
}

QVariant regexpReplace(const Args& a) {
    // A null source gives null, and a null pattern returns the source unchanged.
    if (a[0].isNull())
        return QVariant();
    const QString s = a[0].toString();
    if (a[1].isNull())
        return s;
    const QString replacement = a.size() > 2 && !a[2].isNull() ? a[2].toString() : QString();
    const qint64 pos = a.size() > 3 ? static_cast<qint64>(number(a[3], "REGEXP_REPLACE")) : 1;
    // Occurrence 0, the default, replaces every match; a positive value replaces only that one
    // match.
    const qint64 occurrence = a.size() > 4 ? static_cast<qint64>(number(a[4], "REGEXP_REPLACE")) : 0;
    if (pos < 1 || occurrence < 0)
        throw ERoutineError(QStringLiteral("ORA-01428: argument is out of range (REGEXP_REPLACE)"));
    const QRegularExpression re = regex(a[1], a.size() > 5 ? a[5] : QVariant());
    // Text before the start position is copied untouched; from marks the end of what has been
    // copied so far.
    QString out = s.left(pos - 1);
    qsizetype from = pos - 1;
    auto it = re.globalMatch(s, pos - 1);
    qint64 n = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        ++n;
        if (occurrence != 0 && n != occurrence)
            continue;
        // Copies the gap up to the match, then the expanded replacement, then moves past the
        // match.
        out += s.mid(from, m.capturedStart() - from);
        out += expand(replacement, m);
        from = m.capturedEnd();
        if (occurrence != 0)
            break;
    }
    // Whatever follows the last replaced match, or the whole rest when nothing matched, is
    // appended; an empty result becomes null.
    out += s.mid(from);
    return out.isEmpty() ? QVariant() : QVariant(out);
}

QVariant modFn(const Args& a) {
    if (a[0].isNull() || a[1].isNull())
        return QVariant();
    // Two integers use C++ %, whose sign follows the dividend, so MOD(-7, 3) is -1; a divisor of 0
    // returns the dividend.
    if (a[0].typeId() == QMetaType::LongLong && a[1].typeId() == QMetaType::LongLong) {
        const qint64 m = a[0].toLongLong();
        const qint64 n = a[1].toLongLong();
        return n == 0 ? m : m % n;
    }
    const double m = number(a[0], "MOD");
    const double n = number(a[1], "MOD");
    if (n == 0)
        return numberResult(m);
    // Otherwise the result is m - n * trunc(m / n), keeping the dividend's sign: MOD(5.5, 2) is
    // 1.5. Rounding to 12 places clears binary residue such as 0.30000000000000004.
    return numberResult(decimalRound(m - n * std::trunc(m / n), 12, false));
}

// Shared shape of the one-argument numeric functions: null in gives null; otherwise op is applied
// to the value, and whole results come back as integers.
QVariant unary(const Args& a, const char* fn, double (*op)(double)) {
    if (a[0].isNull())
        return QVariant();
    return numberResult(op(number(a[0], fn)));
}

} // namespace

bool IsOracleNumber(const QVariant& v) {
    const int t = v.typeId();
    // Only 64-bit integer, 32-bit integer and double variants count; numeric text does not.
    return t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::Double;
}

double OracleNumberArg(const QVariant& v, const char* fn) {
    if (IsOracleNumber(v))
        return v.toDouble();
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok)
        throw ERoutineError(QStringLiteral("ORA-01722: invalid number (%1)").arg(QLatin1String(fn)));
    return d;
}

NlsSettings NlsOf(const TSqliteConnection& conn) {
    const QVariant state = conn.packageState(QLatin1String(kNlsPackageState));
    NlsSettings nls;
    // Without session state, the NlsSettings defaults are returned and the cache is left alone.
    if (state.isNull())
        return nls;
    // The settings change once a session; read them again only then.
    thread_local QString lastText;
    // The parse depends only on the state text, so each thread keeps one cached result, and an
    // equal text returns it without splitting again.
    thread_local NlsSettings last;
    const QString text = state.toString();
    if (text == lastText)
        return last;
    // Items are NAME=VALUE pairs separated by semicolons. Names are trimmed and upper-cased,
    // values only trimmed, and items without '=' are skipped.
    for (const QString& item : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString name = item.left(eq).trimmed().toUpper();
        const QString value = item.mid(eq + 1).trimmed();
        // The first character is the decimal mark and the second the group separator, so ',.'
        // gives decimal ',' and group '.'.
        if (name == QLatin1String("NLS_NUMERIC_CHARACTERS") && value.size() >= 2) {
            nls.decimal = value[0];
            nls.group = value[1];
        } else if (name == QLatin1String("NLS_DATE_FORMAT")) {
            nls.dateFormat = value;
        } else if (name == QLatin1String("NLS_LANGUAGE")) {
            nls.portuguese = value.contains(QLatin1String("PORTUGUESE"), Qt::CaseInsensitive);
        } else if (name == QLatin1String("NLS_TERRITORY") && value.compare(QLatin1String("BRAZIL"), Qt::CaseInsensitive) == 0) {
            nls.currency = QStringLiteral("R$");
        } else if (name == QLatin1String("NLS_CURRENCY")) {
            nls.currency = value;
        }
    }
    lastText = text;
    last = nls;
    return nls;
}

QString OracleDateToChar(const QDateTime& value, const QString& format, const NlsSettings& nls) {
    QString out;
    // f keeps the format's own case, for quoted text and for the case of names; up is what tokens
    // are matched against.
    const QString f = format;
    const QString up = format.toUpper();
    const QDate d = value.date();
    const QTime t = value.time();
    bool fill = false;  // FM: no padding of numbers and names
    qsizetype i = 0;
    auto num = [&fill](int v, int width) {
        return fill ? QString::number(v) : QString::number(v).rightJustified(width, QLatin1Char('0'));
    };
    // A name in the case the element is written in: MONTH, Month, month.
    auto cased = [&f](const QString& name, qsizetype at) {
        // If the element's first letter is lower case, the name is lower case. If the first is
        // upper and the second lower, the name is capitalized ('Month'). Otherwise the name is
        // upper case.
        if (f[at].isLower())
            return name.toLower();
        if (at + 1 < f.size() && f[at + 1].isLower()) {
            QString s = name.toLower();
            s[0] = s[0].toUpper();
            return s;
        }
        return name;
    };
    // Tokens that share a prefix are tried longest first (HH24 before HH, MONTH before MON before
    // MM, DDD before DD, SSSSS before SS), so the longest element at i wins.
    while (i < up.size()) {
        auto at = [&](const char* token) { return up.mid(i).startsWith(QLatin1String(token)); };
        const QChar ch = f[i];
        // Quoted text is copied without its quotes; an unclosed quote copies to the end of the
        // format.
        if (ch == QLatin1Char('"')) {
            const qsizetype end = f.indexOf(QLatin1Char('"'), i + 1);
            out += f.mid(i + 1, (end < 0 ? f.size() : end) - i - 1);
            i = end < 0 ? f.size() : end + 1;
        } else if (at("FM")) {
            // FM toggles, so a second FM turns padding back on.
            fill = !fill;
            i += 2;
        } else if (at("YYYY") || at("RRRR")) {
            out += num(d.year(), 4);
            i += 4;
        } else if (at("YY") || at("RR")) {
            // Two-digit years are the year modulo 100, zero-padded, so year 7 of a century shows
            // as 07.
            out += num(d.year() % 100, 2);
            i += 2;
        } else if (at("HH24")) {
            out += num(t.hour(), 2);
            i += 4;
        } else if (at("HH12") || at("HH")) {
            const int h = t.hour() % 12;
            // On the 12-hour clock, hours 0 and 12 both show as 12.
            out += num(h == 0 ? 12 : h, 2);
            i += at("HH12") ? 4 : 2;
        } else if (at("MI")) {
            out += num(t.minute(), 2);
            i += 2;
        } else if (at("MONTH")) {
            const QString name = monthName(d.month(), nls);
            // Unfilled month names are padded to nine characters, the longest month name in either
            // language; FM drops the padding.
            out += cased(fill ? name : name.leftJustified(9, QLatin1Char(' ')), i);
            i += 5;
        } else if (at("MON")) {
            out += cased(monthName(d.month(), nls).left(3), i);
            i += 3;
        } else if (at("MM")) {
            out += num(d.month(), 2);
            i += 2;
        } else if (at("DDD")) {
            out += num(d.dayOfYear(), 3);
            i += 3;
        } else if (at("DD")) {
            out += num(d.day(), 2);
            i += 2;
        } else if (at("DAY")) {
            const QString name = dayName(d.dayOfWeek(), nls);
            // Day names are padded to 13 characters in Portuguese and 9 in English, each
            // language's longest name.
            out += cased(fill ? name : name.leftJustified(nls.portuguese ? 13 : 9, QLatin1Char(' ')), i);
            i += 3;
        } else if (at("DY")) {
            out += cased(dayName(d.dayOfWeek(), nls).left(3), i);
            i += 2;
        } else if (at("D")) {
            // Qt's Monday 1 becomes 2 and Saturday 6 becomes 7.
            out += QString::number(d.dayOfWeek() % 7 + 1);  // Sunday is 1
            i += 1;
        } else if (at("SSSSS")) {
            // Seconds since midnight, 0 to 86399.
            out += num(t.msecsSinceStartOfDay() / 1000, 5);
            i += 5;
        } else if (at("SS")) {
            out += num(t.second(), 2);
            i += 2;
        } else if (at("AM") || at("PM")) {
            // AM and PM both stand for the meridian indicator, written in upper case whatever case
            // the element has.
            out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            i += 2;
        } else if (at("Q")) {
            out += QString::number((d.month() - 1) / 3 + 1);
            i += 1;
        } else if (at("J")) {
            out += QString::number(d.toJulianDay());
            i += 1;
        } else if (ch.isLetterOrNumber()) {
            throw ERoutineError(QStringLiteral("ORA-01821: date format not recognized: '%1'").arg(format));
        } else {
            out += ch;
            ++i;
        }
    }
    return out;
}

QDateTime OracleToDate(const QString& input, const QString& format, const NlsSettings& nls) {
    const QString s = input;
    const QString up = format.toUpper();
    const QDate today = QDate::currentDate();
    // Elements missing from the format default to the current year and month, day 1 and midnight.
    int year = today.year(), month = today.month(), day = 1, hour = 0, minute = 0, second = 0;
    bool pm = false, meridian = false;
    qsizetype p = 0;  // in the text
    qsizetype i = 0;  // in the format
    // fail always throws; its return type only lets it be used inside expressions.
    auto fail = [&](const char* code, const QString& why) -> QDateTime {
        throw ERoutineError(QStringLiteral("%1: %2 ('%3' with '%4')").arg(QLatin1String(code), why, input, format));
    };
    // Reads up to max digits after skipping spaces, and accepts a leading minus only for a year.
    // If no digit follows, it raises ORA-01858 naming the element.
    auto digits = [&](int max, const char* what) {
        while (p < s.size() && s[p] == QLatin1Char(' '))
            ++p;
        qsizetype start = p;
        bool negative = false;
        if (p < s.size() && s[p] == QLatin1Char('-') && QLatin1String(what) == QLatin1String("year")) {
            negative = true;
            ++p;
            ++start;
        }
        while (p < s.size() && p - start < max && s[p].isDigit())
            ++p;
        if (p == start)
            fail("ORA-01858", QStringLiteral("a non-numeric character was found where a numeric was expected (%1)")
                                  .arg(QLatin1String(what)));
        const int v = s.mid(start, p - start).toInt();
        return negative ? -v : v;
    };
    // Matches a month name (1 to 12) or day name (1 to 7) in the session language at the text
    // position and moves past it; abbreviations are the first three letters.
    auto name = [&](bool months, bool abbreviated) {
        const QString rest = s.mid(p).toUpper();
        const int count = months ? 12 : 7;
        for (int k = 1; k <= count; ++k) {
            const QString full = months ? monthName(k, nls) : dayName(k, nls);
            const QString want = abbreviated ? full.left(3) : full;
            if (rest.startsWith(want)) {
                p += want.size();
                return k;
            }
            if (!abbreviated && rest.startsWith(full.left(3))) {  // the server takes the short name too
                p += 3;
                return k;
            }
        }
        fail("ORA-01843", QStringLiteral("not a valid month or day name"));
        return 0;
    };
    while (i < up.size()) {
        auto at = [&](const char* token) { return up.mid(i).startsWith(QLatin1String(token)); };
        const QChar ch = up[i];
        if (ch == QLatin1Char('"')) {
            const qsizetype end = up.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype n = (end < 0 ? up.size() : end) - i - 1;
            // A quoted literal in the model skips as many input characters as it holds, without
            // comparing them.
            p += n;
            i = end < 0 ? up.size() : end + 1;
        } else if (at("FX") || at("FM")) {
            i += 2;
        } else if (at("YYYY") || at("RRRR") || at("SYYYY")) {
            year = digits(4, "year");
            i += at("SYYYY") ? 5 : 4;
        } else if (at("YY") || at("RR")) {
            const bool rr = at("RR");
            const qsizetype start = p;
            const int v = digits(4, "year");
            // More than two digits under YY or RR are the full year, so RR with 1999 gives 1999.
            if (p - start > 2) {
                year = v;
            } else if (rr) {
                // The year closest to this one, within 50 years.
                const int century = today.year() / 100 * 100;
                year = century + v;
                // When this year ends in 24, RR 99 gives the previous century's 99 and RR 10 this
                // century's 10. When this year ends in 75, RR 10 goes to the next century.
                if (today.year() % 100 < 50 && v >= 50)
                    year -= 100;
                else if (today.year() % 100 >= 50 && v < 50)
                    year += 100;
            } else {
                // YY always places the two digits in the current century.
                year = today.year() / 100 * 100 + v;
            }
            i += 2;
        } else if (at("HH24")) {
            hour = digits(2, "hour");
            if (hour > 23)
                fail("ORA-01850", QStringLiteral("hour must be between 0 and 23"));
            i += 4;
        } else if (at("HH12") || at("HH")) {
            hour = digits(2, "hour");
            // Values 1 to 12 are converted to the 24-hour clock after the loop, once any AM/PM
            // element has been read.
            meridian = true;
            if (hour < 1 || hour > 12)
                fail("ORA-01849", QStringLiteral("hour must be between 1 and 12"));
            i += at("HH12") ? 4 : 2;
        } else if (at("MI")) {
            minute = digits(2, "minute");
            if (minute > 59)
                fail("ORA-01851", QStringLiteral("minutes must be between 0 and 59"));
            i += 2;
        } else if (at("SS")) {
            second = digits(2, "second");
            if (second > 59)
                fail("ORA-01852", QStringLiteral("seconds must be between 0 and 59"));
            i += 2;
        } else if (at("MONTH")) {
            month = name(true, false);
            i += 5;
        } else if (at("MON")) {
            month = name(true, true);
            i += 3;
        } else if (at("MM")) {
            month = digits(2, "month");
            if (month < 1 || month > 12)
                fail("ORA-01843", QStringLiteral("not a valid month"));
            i += 2;
        } else if (at("DD")) {
            day = digits(2, "day");
            // The day is checked against its month only at the end, once the month and the year
            // are known.
            i += 2;
        } else if (at("DAY")) {
            // A day name is read and checked, but its value does not enter the date.
            name(false, false);
            i += 3;
        } else if (at("DY")) {
            name(false, true);
            i += 2;
        } else if (at("AM") || at("PM")) {
            // Only the two letters AM or PM are accepted; dotted forms fail.
            const QString rest = s.mid(p, 2).toUpper();
            if (rest != QLatin1String("AM") && rest != QLatin1String("PM"))
                fail("ORA-01855", QStringLiteral("AM/A.M. or PM/P.M. required"));
            pm = rest == QLatin1String("PM");
            p += 2;
            i += 2;
        } else if (ch.isLetterOrNumber()) {
            fail("ORA-01821", QStringLiteral("date format not recognized"));
        } else {
            // Punctuation in the model matches any punctuation, or none.
            if (p < s.size() && !s[p].isLetterOrNumber())
                ++p;
            ++i;
        }
    }
    // Trailing spaces are allowed; anything else left over raises ORA-01830.
    while (p < s.size() && s[p].isSpace())
        ++p;
    if (p < s.size())
        fail("ORA-01830", QStringLiteral("date format picture ends before converting entire input string"));
    if (meridian)
        hour = hour % 12 + (pm ? 12 : 0);
    const QDate first(year, month, 1);
    // Year 0, and any year or month QDate cannot hold, is refused before the day is checked.
    if (!first.isValid() || year == 0)
        fail("ORA-01841", QStringLiteral("(full) year must be between -4713 and +9999, and not be 0"));
    if (day < 1 || day > first.daysInMonth())
        fail("ORA-01839", QStringLiteral("date not valid for month specified"));
    return civil(QDate(year, month, day), QTime(hour, minute, second));
}

double OracleToNumber(const QString& input, const QString& format, const NlsSettings& nls) {
    const QString f = format.toUpper();
    QString s = input.trimmed();
    auto invalid = [&] {
        return ERoutineError(QStringLiteral("ORA-01722: invalid number ('%1' with '%2')").arg(input, format));
    };
    // Currency symbols that the model allows are stripped first: L removes the session's currency
    // text, and $ removes a dollar sign.
    if (f.contains(QLatin1Char('L')))
        s.remove(nls.currency);
    if (f.contains(QLatin1Char('$')))
        s.remove(QLatin1Char('$'));
    const bool groupByLetter = f.contains(QLatin1Char('G'));
    const bool decimalByLetter = f.contains(QLatin1Char('D'));
    // G and D in the model stand for the session's group and decimal characters; ',' and '.' stand
    // for themselves.
    const QChar group = groupByLetter ? nls.group : QLatin1Char(',');
    const QChar decimal = decimalByLetter ? nls.decimal : QLatin1Char('.');
    // Group separators are removed wherever they stand in the text, without checking their
    // positions.
    if ((groupByLetter || f.contains(QLatin1Char(','))))
        s.remove(group);
    bool negative = false;
    // A minus sign may lead, or trail when the model ends in MI; a plus sign is accepted only in
    // front.
    if (s.startsWith(QLatin1Char('-'))) {
        negative = true;
        s.remove(0, 1);
    } else if (s.endsWith(QLatin1Char('-')) && f.endsWith(QLatin1String("MI"))) {
        negative = true;
        s.chop(1);
    } else if (s.startsWith(QLatin1Char('+'))) {
        s.remove(0, 1);
    }
    s = s.trimmed();
    // Digits must fit the model's digit positions.
    qsizetype point = f.indexOf(QLatin1Char(decimalByLetter ? 'D' : '.'));
    int intPositions = 0, decPositions = 0;
    for (qsizetype k = 0; k < f.size(); ++k)
        if (f[k] == QLatin1Char('9') || f[k] == QLatin1Char('0'))
            (point >= 0 && k > point ? decPositions : intPositions)++;
    const qsizetype dot = s.indexOf(decimal);
    const QString intPart = dot < 0 ? s : s.left(dot);
    const QString decPart = dot < 0 ? QString() : s.mid(dot + 1);
    // A decimal mark in the text needs one in the model. For example, '1,234.50' with '9,999.99'
    // becomes 1234.50, which has four integer and two fraction digits and gives 1234.5. '12345'
    // with the same model has five integer digits and fails.
    if ((dot >= 0 && point < 0) || intPart.size() > intPositions || decPart.size() > decPositions)
        throw invalid();
    for (QChar c : intPart + decPart)
        if (!c.isDigit())
            throw invalid();
    // A text with no digits left, such as a lone '-', is refused.
    if (intPart.isEmpty() && decPart.isEmpty())
        throw invalid();
    const double v = (intPart.isEmpty() ? QStringLiteral("0") : intPart).toDouble() +
                     (decPart.isEmpty() ? 0.0 : (QStringLiteral("0.") + decPart).toDouble());
    return negative ? -v : v;
}

namespace {

// The local wall clock, read through the system's zone loaded once for the
// process (not the zone file again for every reading), and worked out
// again only when the second has moved on.
struct LocalNow {
    QDate date;
    QTime time;  // milliseconds kept for SYSTIMESTAMP
};

LocalNow localNow() {
    // A function-local static, so the zone is read once per process, on the first call.
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    // If the system zone is not valid, Qt's local time is used instead.
    const QDateTime now = zone.isValid() ? QDateTime::fromMSecsSinceEpoch(ms, zone)
                                         : QDateTime::fromMSecsSinceEpoch(ms);
    return {now.date(), now.time()};
}

// SYSDATE and SYSTIMESTAMP. Registered as deterministic, so the engine
// works each call out once when a statement starts running (with the
// statement's other constant expressions) and every row of that execution
// sees the one value, as on the server; the next execution reads the clock
// again.
void sysdateNative(sqlite3_context* ctx, int, sqlite3_value**) {
    const LocalNow now = localNow();
    // SYSDATE holds whole seconds, so the milliseconds are dropped.
    SetSqliteText(ctx, isoText(now.date, QTime(now.time.hour(), now.time.minute(), now.time.second())));
}

void systimestampNative(sqlite3_context* ctx, int, sqlite3_value**) {
    const LocalNow now = localNow();
    // Keeps the milliseconds; isoText writes them as .zzz when they are nonzero.
    SetSqliteText(ctx, isoText(now.date, now.time));
}

// TRUNC with one argument: a whole number is itself, a stored date loses
// its time of day (TRUNC(SYSDATE), today, in every stock and due-date
// statement); the rest is worked out by the variant code.
void truncNative(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    sqlite3_value* v = argv[0];
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: sqlite3_result_null(ctx); return;
    case SQLITE_INTEGER: {
        // Up to 15 digits the number reads back exactly.
        const sqlite3_int64 whole = sqlite3_value_int64(v);
        // Larger integers, floats and text that is no stored date go on to the general path below.
        if (whole > -1000000000000000 && whole < 1000000000000000) {
            sqlite3_result_int64(ctx, whole);
            return;
        }
        break;
    }
    case SQLITE_TEXT: {
        QDate d;
        QTime t;
        if (valueDate(v, d, t)) {
            // A stored date keeps its day at 00:00, still written in the long form with the time.
            SetSqliteText(ctx, isoText(d, QTime(0, 0)));
            return;
        }
        break;
    }
    default: break;
    }
    // The function's user data is taken to be the connection it was registered on.
    TSqliteConnection& conn = *static_cast<TSqliteConnection*>(sqlite3_user_data(ctx));
    CallOnVariants(ctx, argc, argv, [&conn](const Args& a) { return roundOrTrunc(conn, a, true); });
}

} // namespace

void InstallOracleClock(TSqliteConnection& conn) {
    // Two zero-argument functions that read the local clock: SYSDATE to the second and
    // SYSTIMESTAMP to the millisecond.
    conn.addNativeFunction(QStringLiteral("VORNA_SYSDATE"), 0, sysdateNative, true);
    conn.addNativeFunction(QStringLiteral("VORNA_SYSTIMESTAMP"), 0, systimestampNative, true);
}

void InstallOracleFunctions(TSqliteConnection& conn) {
    using C = TSqliteConnection;
    // The operator helpers go straight to SQLite with a fixed argument count; a failure throws and
    // leaves the ones after it unregistered.
    addPure(conn, "vorna_plus", 2, plusFn);
    addPure(conn, "vorna_minus", 2, minusFn);
    addPure(conn, "vorna_div", 2, divFn);
    addPure(conn, "vorna_date_add", 2, dateAddFn);
    addPure(conn, "vorna_date_diff", 2, dateDiffFn);
    addPure(conn, "vorna_date_lo", 1, dateLoFn);
    addPure(conn, "vorna_date_hi", 1, dateHiFn);
    addPure(conn, "vorna_extract", 2, extractFn);

    // Registers the same variant callback once for each argument count from `from` to `to`,
    // because each count is a separate registration.
    auto arities = [&conn](const char* name, int from, int to, C::Scalar fn) {
        for (int n = from; n <= to; ++n)
            conn.addFunction(QLatin1String(name), n, fn, true);
    };
    conn.addFunction(QStringLiteral("ADD_MONTHS"), 2, [](C& c, const Args& a) -> QVariant {
        if (a[0].isNull() || a[1].isNull())
            return QVariant();
        const QDateTime dt = dateArg(a[0], NlsOf(c));
        // Fractional months are truncated toward zero, and the time of day is kept.
        const int months = static_cast<int>(std::trunc(number(a[1], "ADD_MONTHS")));
        return dateResult(civil(addMonths(dt.date(), months), dt.time()));
    }, true);
    conn.addFunction(QStringLiteral("MONTHS_BETWEEN"), 2, [](C& c, const Args& a) -> QVariant {
        if (a[0].isNull() || a[1].isNull())
            return QVariant();
        const NlsSettings nls = NlsOf(c);
        const QDateTime x = dateArg(a[0], nls);
        const QDateTime y = dateArg(a[1], nls);
        // Whole months come from the year and month fields alone, so the same month of the same
        // year gives 0.
        const int months = (x.date().year() - y.date().year()) * 12 + x.date().month() - y.date().month();
        // The same day of the month, or both last days, is a whole number
        // of months; otherwise the rest is counted in 31sts of a month.
        if (x.date().day() == y.date().day() || (lastDayOfMonth(x.date()) && lastDayOfMonth(y.date())))
            return months;
        // The day difference plus the time difference, as a fraction of a day, divided by 31: day
        // 20 against day 5 at the same time gives 15 / 31 ≈ 0.4839 on top of the whole months.
        const double rest = (x.date().day() - y.date().day()) +
                            (x.time().msecsSinceStartOfDay() - y.time().msecsSinceStartOfDay()) /
                                static_cast<double>(kDayMs);
        return numberResult(months + rest / 31.0);
    }, true);
    conn.addFunction(QStringLiteral("LAST_DAY"), 1, [](C& c, const Args& a) -> QVariant {
        if (a[0].isNull())
            return QVariant();
        const QDateTime dt = dateArg(a[0], NlsOf(c));
        const QDate d = dt.date();
        // Keeps the time of day.
        return dateResult(civil(QDate(d.year(), d.month(), d.daysInMonth()), dt.time()));
    }, true);
    conn.addFunction(QStringLiteral("NEXT_DAY"), 2, [](C& c, const Args& a) -> QVariant {
        if (a[0].isNull() || a[1].isNull())
            return QVariant();
        const NlsSettings nls = NlsOf(c);
        const QDateTime dt = dateArg(a[0], nls);
        const int want = weekdayNamed(a[1].toString(), nls);
        if (want == 0)
            throw ERoutineError(QStringLiteral("ORA-01846: not a valid day of the week: '%1'").arg(a[1].toString()));
        // Days until the wanted weekday, strictly later: from a Wednesday (3) to a Monday (1) is
        // (1 - 3 + 7) % 7 = 5, and the same weekday gives 7 rather than 0.
        int ahead = (want - dt.date().dayOfWeek() + 7) % 7;
        if (ahead == 0)
            ahead = 7;
        return dateResult(dt.addDays(ahead));
    }, true);
    // The one-argument TRUNC is native and handles the common cases; the two-argument TRUNC and
    // both forms of ROUND use the variant code.
    conn.addNativeFunction(QStringLiteral("TRUNC"), 1, truncNative, true);
    arities("TRUNC", 2, 2, [](C& c, const Args& a) { return roundOrTrunc(c, a, true); });
    arities("ROUND", 1, 2, [](C& c, const Args& a) { return roundOrTrunc(c, a, false); });
    // The argument-count ranges match the indexes each implementation reads: INSTR up to a[3], and
    // the REGEXP functions up to a[5].
    arities("INSTR", 2, 4, [](C&, const Args& a) { return instr(a); });
    arities("REPLACE", 2, 3, [](C&, const Args& a) { return replaceFn(a); });
    conn.addFunction(QStringLiteral("TRANSLATE"), 3, [](C&, const Args& a) { return translateFn(a); }, true);
    arities("REGEXP_LIKE", 2, 3, [](C&, const Args& a) { return regexpLike(a); });
    arities("REGEXP_SUBSTR", 2, 6, [](C&, const Args& a) { return regexpSubstr(a); });
    arities("REGEXP_REPLACE", 2, 6, [](C&, const Args& a) { return regexpReplace(a); });
    conn.addFunction(QStringLiteral("MOD"), 2, [](C&, const Args& a) { return modFn(a); }, true);
    conn.addFunction(QStringLiteral("SIGN"), 1, [](C&, const Args& a) {
        return unary(a, "SIGN", [](double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; });
    }, true);
    conn.addFunction(QStringLiteral("CEIL"), 1, [](C&, const Args& a) {
        return unary(a, "CEIL", [](double v) { return std::ceil(v); });
    }, true);
    conn.addFunction(QStringLiteral("FLOOR"), 1, [](C&, const Args& a) {
        return unary(a, "FLOOR", [](double v) { return std::floor(v); });
    }, true);
    conn.addFunction(QStringLiteral("POWER"), 2, [](C&, const Args& a) -> QVariant {
        if (a[0].isNull() || a[1].isNull())
            return QVariant();
        const double m = number(a[0], "POWER");
        const double n = number(a[1], "POWER");
        // A negative base needs a whole exponent, so POWER(-8, 1/3) raises ORA-01428 rather than
        // returning NaN.
        if (m < 0 && n != std::trunc(n))
            throw ERoutineError(QStringLiteral("ORA-01428: argument '%1' is out of range").arg(m));
        return numberResult(std::pow(m, n));
    }, true);
}

} // namespace vorna
