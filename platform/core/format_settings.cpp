/*
 * Holds the global number and date settings, built once from the default locale. It converts
 * between QDateTime and a count of days from 1899-12-30, where the fraction is the time of day. A
 * small formatter reads d, m, y, h, n and s patterns. DateTimeToStr and FloatToStr combine these
 * pieces with the shared settings.
 */
#include "platform/core/format_settings.h"

#include <QLocale>
#include <cmath>

namespace vorna {

TFormatSettings& FormatSettings() {
    // Built on first use. A separator is taken from the locale only when it is one character long;
    // otherwise the default in TFormatSettings stays. Callers get a reference, so any change they
    // make is seen by every later call.
    static TFormatSettings settings = [] {
        TFormatSettings s;
        const QLocale sys;  // the default locale: the system's unless the program chose one
        const QString dec = sys.decimalPoint();
        const QString group = sys.groupSeparator();
        if (dec.size() == 1)
            s.DecimalSeparator = dec.at(0);
        if (group.size() == 1)
            s.ThousandSeparator = group.at(0);
        return s;
    }();
    return settings;
}

namespace {
const QDate kEpoch(1899, 12, 30);
}

// An invalid value gives 0.0, the same as the epoch itself. Two days after the epoch at noon gives
// 2 + 0.5 = 2.5, and one day before it at 06:00 gives -1 - 0.25 = -1.25.
double DateTimeToDays(const QDateTime& dt) {
    if (!dt.isValid())
        return 0.0;
    const double days = static_cast<double>(kEpoch.daysTo(dt.date()));
    const double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the epoch the fraction counts away from zero, as in the day
    // counts the system has always used.
    return days >= 0 ? days + frac : days - frac;
}

QDateTime DaysToDateTime(double days) {
    const double whole = std::trunc(days);
    const double frac = std::fabs(days - whole);
    qint64 ms = std::llround(frac * 86400000.0);
    QDate date = kEpoch.addDays(static_cast<qint64>(whole));
    if (ms >= 86400000) {
        ms -= 86400000;
        date = date.addDays(1);
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

// Letters match in either case, and each run of one letter forms a single token: "m" is the month
// and "n" the minutes. For day 5 and month 3, "dd/m" gives "05/3". A "y" run of three or more
// letters gives the year padded to four digits; a shorter run gives its last two digits. Any
// character that is not a token is copied as it is.
QString FormatDateTime(const QString& pattern, const QDateTime& dt) {
    QString out;
    const int n = static_cast<int>(pattern.size());
    int i = 0;
    auto run = [&](QChar c) {
        int k = i;
        while (k < n && pattern.at(k).toLower() == c)
            ++k;
        const int len = k - i;
        i = k;
        return len;
    };
    const QDate d = dt.date();
    const QTime t = dt.time();
    while (i < n) {
        const QChar c = pattern.at(i).toLower();
        // Text between matching quotes is copied literally without the quotes; a quote that is
        // never closed copies the rest of the pattern.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const QChar q = pattern.at(i);
            int k = i + 1;
            while (k < n && pattern.at(k) != q)
                out += pattern.at(k++);
            i = k + 1;
            continue;
        }
        auto two = [](int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
        if (c == QLatin1Char('d')) {
            const int len = run(c);
            out += len >= 2 ? two(d.day()) : QString::number(d.day());
        } else if (c == QLatin1Char('m')) {
            const int len = run(c);
            out += len >= 2 ? two(d.month()) : QString::number(d.month());
        } else if (c == QLatin1Char('y')) {
            const int len = run(c);
            out += len >= 3 ? QString::number(d.year()).rightJustified(4, QLatin1Char('0')) : two(d.year() % 100);
        } else if (c == QLatin1Char('h')) {
            const int len = run(c);
            out += len >= 2 ? two(t.hour()) : QString::number(t.hour());
        } else if (c == QLatin1Char('n')) {
            const int len = run(c);
            out += len >= 2 ? two(t.minute()) : QString::number(t.minute());
        } else if (c == QLatin1Char('s')) {
            const int len = run(c);
            out += len >= 2 ? two(t.second()) : QString::number(t.second());
        } else if (c == QLatin1Char('/')) {
            out += QLatin1Char('/');
            ++i;
        } else {
            out += pattern.at(i++);
        }
    }
    return out;
}

QString DateTimeToStr(const QDateTime& dt) {
    QString s = FormatDateTime(FormatSettings().ShortDateFormat, dt);
    // The time is left out only when it is exactly midnight.
    if (dt.time().msecsSinceStartOfDay() != 0)
        s += QLatin1Char(' ') + FormatDateTime(FormatSettings().LongTimeFormat, dt);
    return s;
}

QString FloatToStr(double value) {
    // Fifteen significant digits, so very large or small values take the exponent form such as
    // "1e+20"; only the point is then swapped for the configured separator.
    QString s = QString::number(value, 'g', 15);
    s.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
    return s;
}

} // namespace vorna
