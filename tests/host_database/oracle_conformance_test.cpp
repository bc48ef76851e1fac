// Oracle expressions as a user writes them in `vorna-host sql`, `export` or
// a lookup filter, answered by the demo database through each driver the
// way the server answers them: the examples of the server's SQL reference
// with their results, and the edge cases (ends of months, leap days,
// negative arguments, nulls). Each row says which behaviour it pins.

#include "tests/host_database/demo_fixture.h"

#include "platform/db/database_error.h"

#include <QDateTime>

using namespace demo_test;

namespace {

// One expression, the text shown() must make of its value, and the behaviour the row pins, which
// is printed when the row fails.
struct Case {
    const char* expression;
    const char* expected;  // as shown(): "<null>", numbers to 15 digits, dates "yyyy-MM-dd hh:mm:ss"
    const char* pins;
};

// Runs once per demo driver (see INSTANTIATE_DEMO_DRIVERS below). Each expected text holds for
// every driver.
class OracleConformance : public DemoDriversTest {
protected:
    // The session as the application leaves it once loaded: Brazilian
    // Portuguese, DD/MM/YYYY, decimal comma.
    void SetUp() override
    {
        open();
        // Must run before any case. Without it, joining and TO_CHAR would not write a decimal
        // comma ("Valor: ,5"), and to_date('07/06/2025') would not read day first.
        exec(QStringLiteral("BEGIN VORNA.SET_NLS_PARAMETERS; END;"));
    }

    // Turns a result into the fixed text the cases list. Dates are written as yyyy-MM-dd hh:mm:ss
    // whatever the session's format, so a date result compares the same under every driver. Text
    // and other types use QVariant's own toString.
    static QString shown(const QVariant& v)
    {
        // An invalid variant counts as null too, so a driver that returns no value at all still
        // shows "<null>".
        if (v.isNull() || !v.isValid())
            return QStringLiteral("<null>");
        switch (v.typeId()) {
        case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        // Twelve significant digits in 'g' form: 1.0322580645161 shows as 1.03225806452, and 2.0
        // shows as 2. This is why exact quotients read as whole numbers.
        case QMetaType::Double: return QString::number(v.toDouble(), 'g', 12);
        case QMetaType::Int:
        case QMetaType::LongLong: return QString::number(v.toLongLong());
        default: return v.toString();
        }
    }

    QString value(const QString& expression)
    {
        // Each expression becomes the single column v of a one-row select from dual, so it must be
        // exactly one select-list item.
        return shown(scalar(QStringLiteral("select ") + expression + QStringLiteral(" v from dual")));
    }

    // Gives the message of the EDatabaseError that preparing or opening raised. A statement that
    // runs gives an empty text, which then fails any contains() check with a non-empty name. Other
    // exception types are not caught here.
    QString errorOf(const QString& sql)
    {
        try {
            auto q = query({sql});
            q->Open();
        } catch (const vorna::EDatabaseError& e) {
            return e.message();
        }
        return {};
    }

    void check(std::initializer_list<Case> cases)
    {
        // EXPECT lets every row of a list run and report, each failure showing its expression and
        // what it pins.
        for (const Case& c : cases)
            EXPECT_EQ(value(QString::fromUtf8(c.expression)).toStdString(), std::string(c.expected))
                << c.expression << "  -- " << c.pins;
    }
};
// Instantiates the fixture over the demo drivers, as for InvoiceQueries.
INSTANTIATE_DEMO_DRIVERS(OracleConformance);

} // namespace

TEST_P(OracleConformance, NullsAndNumbers)
{
    // Decimal rounding is visible in round(2.675, 2): the nearest double lies just below 2.675 and
    // would round to 2.67, so 2.68 shows the digits are rounded as written. MOD follows the
    // dividend, as in -11 - 4 * trunc(-11/4) = -11 + 8 = -3. In '9,999.99' the comma and point are
    // literal characters whatever the session, while G and D follow the session.
    check({
        {"case when '' is null then 'null' else 'text' end", "null", "the empty text is null"},
        {"nvl('', 'x')", "x", "an empty literal given to nvl is a null"},
        {"'a' || null || 'b'", "ab", "|| joins a null as an empty text"},
        {"null || ''", "<null>", "nothing joined is null"},
        {"'Valor: ' || 0.5", "Valor: ,5", "a number joins as TO_CHAR writes it, in the session's decimal comma"},
        {"'x' || 2 || 'y'", "x2y", "a whole number joins as its digits"},
        {"case when 'a' = '' then 1 else 0 end", "0", "comparing with '' is never true"},
        {"7/2", "3.5", "whole numbers divide exactly"},
        {"round(1/3, 4)", "0.3333", "ROUND of an exact quotient"},
        {"6/3", "2", "an exact quotient stays whole"},
        {"7/2.0 + 1", "4.5", "a quotient in a sum"},
        {"1 + 2 * 3", "7", "precedence of * over +"},
        {"mod(11, 4)", "3", "MOD(11,4) of the reference"},
        {"mod(-11, 4)", "-3", "MOD takes the sign of the dividend"},
        {"mod(11, 0)", "11", "MOD by zero is the dividend"},
        {"mod(11.5, 4)", "3.5", "MOD of a decimal"},
        {"round(15.193, 1)", "15.2", "ROUND(15.193,1) of the reference"},
        {"round(15.193, -1)", "20", "ROUND to tens"},
        {"round(2.675, 2)", "2.68", "decimal rounding, not the binary value's"},
        {"round(-2.5)", "-3", "ROUND half away from zero"},
        {"trunc(15.79, 1)", "15.7", "TRUNC(15.79,1) of the reference"},
        {"trunc(15.79, -1)", "10", "TRUNC to tens"},
        {"trunc(-15.79)", "-15", "TRUNC toward zero"},
        {"sign(-15)", "-1", "SIGN of the reference"},
        {"sign(0)", "0", "SIGN of zero"},
        {"ceil(15.7)", "16", "CEIL of the reference"},
        {"ceil(-15.7)", "-15", "CEIL of a negative number"},
        {"floor(15.7)", "15", "FLOOR of the reference"},
        {"floor(-15.7)", "-16", "FLOOR of a negative number"},
        {"power(3, 2)", "9", "POWER of the reference"},
        {"power(2, -1)", "0.5", "POWER with a negative exponent"},
        {"abs(-15)", "15", "ABS of the reference"},
        {"mod(null, 2)", "<null>", "a null argument gives null"},
        {"to_number('1.234,50', '9G999D99')", "1234.5", "G and D are the session's group and decimal characters"},
        {"to_number('-12,5', '99D9')", "-12.5", "a negative number with the session's decimal character"},
        {"to_char(1234.5, 'FM9G999D00')", "1.234,50", "to_char with G and D in the session's characters"},
        {"to_char(1234.5, '9,999.99')", " 1,234.50", "',' and '.' are themselves whatever the session"},
        {"to_char(-0.5, 'FM990D0')", "-0,5", "a leading zero forced by 0"},
    });
}

TEST_P(OracleConformance, TextFunctions)
{
    // In INSTR, 'OR' occurs in 'CORPORATE FLOOR' at 2, 5 and 14. Starting at 3, the second match
    // is 14. Starting at -3, the search runs back from position 13, meeting 5 and then 2, so the
    // second is 2. The TRANSLATE row maps a blank and '*' to '_' and drops the '/' and the quote,
    // which have no counterpart.
    check({
        {"instr('CORPORATE FLOOR', 'OR', 3, 2)", "14", "INSTR with a position and an occurrence (reference)"},
        {"instr('CORPORATE FLOOR', 'OR', -3, 2)", "2", "INSTR searching back from the end (reference)"},
        {"instr('banana', 'an', 1, 2)", "4", "the second occurrence"},
        {"instr('banana', 'x')", "0", "no occurrence"},
        {"instr('banana', 'an', 0)", "0", "position 0 finds nothing"},
        {"substr('ABCDEFG', 3, 4)", "CDEF", "SUBSTR of the reference"},
        {"substr('ABCDEFG', -5, 4)", "CDEF", "SUBSTR from a negative position (reference)"},
        {"substr('ABC', 2, 0)", "<null>", "an empty result is null"},
        {"trim('   ')", "<null>", "TRIM of blanks is null"},
        {"nvl(trim('  '), 'vazio')", "vazio", "an emptied text is null to NVL"},
        {"ltrim('xxabcxx', 'x')", "abcxx", "LTRIM of a set"},
        {"rtrim('xxabcxx', 'x')", "xxabc", "RTRIM of a set"},
        {"nvl2(null, 'a', 'b')", "b", "NVL2 of a null"},
        {"nvl2('x', 'a', 'b')", "a", "NVL2 of a value"},
        {"decode(2, 1, 'um', 2, 'dois', 'outro')", "dois", "DECODE finds its search"},
        {"decode(null, null, 'nulo', 'outro')", "nulo", "DECODE matches null with null"},
        {"coalesce(null, null, 3)", "3", "COALESCE takes the first value"},
        {"nullif(1, 1)", "<null>", "NULLIF of equal values"},
        {"greatest('HARRY', 'HARRIOT', 'HAROLD')", "HARRY", "GREATEST of the reference"},
        {"least('HARRY', 'HARRIOT', 'HAROLD')", "HAROLD", "LEAST of the reference"},
        {"greatest(1, null, 3)", "<null>", "GREATEST with a null is null"},
        {"lpad('Page 1', 15, '*.')", "*.*.*.*.*Page 1", "LPAD of the reference"},
        {"rpad('ab', 5, 'xy')", "abxyx", "RPAD cuts its fill to the width"},
        {"lpad('abc', 2)", "ab", "LPAD shortens a longer text"},
        {"replace('JACK and JUE', 'J', 'BL')", "BLACK and BLUE", "REPLACE of the reference"},
        {"replace('abcb', 'b')", "ac", "REPLACE without a replacement removes"},
        {"replace('abc', 'b', '')", "ac", "REPLACE with '' (null) removes"},
        {"replace('abc', null, 'x')", "abc", "REPLACE of a null search leaves the text"},
        {"translate('SQL*Plus User''s Guide', ' */''', '___')", "SQL_Plus_Users_Guide",
         "TRANSLATE of the reference: a character without a counterpart is removed"},
        {"regexp_substr('500 Oracle Parkway, Redwood Shores, CA', ',[^,]+,')", ", Redwood Shores,",
         "REGEXP_SUBSTR of the reference"},
        {"regexp_substr('a1b22c333', '[0-9]+', 1, 3)", "333", "REGEXP_SUBSTR's occurrence"},
        {"regexp_substr('abc', 'x')", "<null>", "REGEXP_SUBSTR without a match"},
        {"regexp_replace('500   Oracle     Parkway, Redwood  Shores, CA', '( ){2,}', ' ')",
         "500 Oracle Parkway, Redwood Shores, CA", "REGEXP_REPLACE of the reference"},
        {"regexp_replace('aaa', 'a', 'b', 1, 2)", "aba", "REGEXP_REPLACE of one occurrence"},
        {"regexp_replace('Ana Maria', '(\\w+) (\\w+)', '\\2, \\1')", "Maria, Ana", "back references"},
        {"case when regexp_like('Steven', '^Ste(v|ph)en$') then 1 else 0 end", "1", "REGEXP_LIKE of the reference"},
        {"case when regexp_like('STEVEN', '^ste', 'i') then 1 else 0 end", "1", "REGEXP_LIKE ignoring case"},
    });
}

TEST_P(OracleConformance, DatesCarryTheirType)
{
    // ADD_MONTHS keeps the day unless the month is shorter, or the start is a month's last day.
    // Then it lands on the target month's last day: 31 January plus 1 gives 28 February, and 28
    // February plus 1 gives 31 March. MONTHS_BETWEEN of 2 February and 1 January is 1 + 1/31 =
    // 1.0322580645..., shown to twelve digits. The NEXT_DAY and TO_CHAR names are Portuguese
    // because of SET_NLS_PARAMETERS.
    check({
        {"to_date('01/01/2025', 'dd/mm/yyyy') + 1", "2025-01-02 00:00:00", "a date plus a number is a later date"},
        {"to_date('01/01/2025', 'dd/mm/yyyy') - 1", "2024-12-31 00:00:00", "a date minus a number"},
        {"1 + date '2024-02-28'", "2024-02-29 00:00:00", "a number plus a date, into a leap day"},
        {"date '2025-01-01' + 0.25", "2025-01-01 06:00:00", "fractions of a day are hours"},
        {"date '2025-03-01' - date '2025-02-01'", "28", "a date minus a date is the days between them"},
        {"to_date('2025-01-01 12:00', 'yyyy-mm-dd hh24:mi') - date '2025-01-01'", "0.5", "fractions of days kept"},
        {"timestamp '2025-01-01 10:30:00' + 1", "2025-01-02 10:30:00", "a timestamp plus a number is a date"},
        {"trunc(sysdate) - trunc(sysdate - 1)", "1", "SYSDATE is a date"},
        {"trunc(current_date) - trunc(sysdate)", "0", "CURRENT_DATE is the session's date"},
        {"add_months(date '2025-01-31', 1)", "2025-02-28 00:00:00", "ADD_MONTHS to a shorter month"},
        {"add_months(date '2024-02-29', 12)", "2025-02-28 00:00:00", "ADD_MONTHS from a leap day"},
        {"add_months(date '2025-02-28', 1)", "2025-03-31 00:00:00", "the last day of a month gives the last day"},
        {"add_months(date '2025-03-31', -1)", "2025-02-28 00:00:00", "ADD_MONTHS backward"},
        {"add_months(to_date('15/06/2025 10:20', 'dd/mm/yyyy hh24:mi'), 2)", "2025-08-15 10:20:00",
         "ADD_MONTHS keeps the time"},
        {"months_between(to_date('02-02-1995', 'MM-DD-YYYY'), to_date('01-01-1995', 'MM-DD-YYYY'))",
         "1.03225806452", "MONTHS_BETWEEN of the reference"},
        {"months_between(date '2025-03-31', date '2025-02-28')", "1", "both last days: whole months"},
        {"months_between(date '2025-01-15', date '2025-03-15')", "-2", "an earlier first date is negative"},
        {"last_day(date '2024-02-10')", "2024-02-29 00:00:00", "LAST_DAY of a leap February"},
        {"last_day(date '2025-02-10')", "2025-02-28 00:00:00", "LAST_DAY of February"},
        {"next_day(date '2009-10-15', 'TERÇA-FEIRA')", "2009-10-20 00:00:00",
         "NEXT_DAY of the reference, in the session's language"},
        {"next_day(date '2009-10-20', 'TER')", "2009-10-27 00:00:00", "NEXT_DAY is always later"},
        {"trunc(date '1992-10-27', 'YEAR')", "1992-01-01 00:00:00", "TRUNC to the year (reference)"},
        {"round(date '1992-10-27', 'YEAR')", "1993-01-01 00:00:00", "ROUND to the year (reference)"},
        {"trunc(to_date('17/12/2026 15:40', 'dd/mm/yyyy hh24:mi'), 'MM')", "2026-12-01 00:00:00",
         "TRUNC to the first day of the month"},
        {"round(date '2026-12-16', 'MM')", "2027-01-01 00:00:00", "ROUND to the month from the 16th"},
        {"trunc(date '2026-08-20', 'Q')", "2026-07-01 00:00:00", "TRUNC to the quarter"},
        {"trunc(to_date('17/12/2026 15:40:10', 'dd/mm/yyyy hh24:mi:ss'), 'HH24')", "2026-12-17 15:00:00",
         "TRUNC to the hour"},
        {"round(to_date('17/12/2026 12:00', 'dd/mm/yyyy hh24:mi'))", "2026-12-18 00:00:00",
         "ROUND of a date at noon is the next day"},
        {"trunc(date '2026-12-17', 'IW')", "2026-12-14 00:00:00", "TRUNC to the ISO week's Monday"},
        {"extract(year from date '1998-03-07')", "1998", "EXTRACT of the reference"},
        {"extract(month from to_date('07/06/2025', 'dd/mm/yyyy'))", "6", "EXTRACT of a month"},
        {"extract(hour from timestamp '2025-01-01 10:30:00')", "10", "EXTRACT of an hour from a timestamp"},
        {"to_char(date '2025-06-07', 'dd/mm/yyyy hh24:mi:ss')", "07/06/2025 00:00:00", "TO_CHAR with time"},
        {"to_char(date '2025-06-07', 'FMDD \"de\" MONTH \"de\" YYYY')", "7 de JUNHO de 2025",
         "FM and a month name in the session's language"},
        {"to_char(date '2025-06-07', 'Dy, DD-Mon-YY')", "Sáb, 07-Jun-25", "abbreviations in the element's case"},
        {"to_char(date '2025-06-07')", "07/06/2025", "the session's date format"},
        {"to_char(to_date('07/06/2025 18:05', 'dd/mm/yyyy hh24:mi'), 'HH:MI PM')", "06:05 PM", "twelve-hour time"},
        {"to_date('7/6/2025', 'dd/mm/yyyy')", "2025-06-07 00:00:00", "fewer digits than the model"},
        {"to_date('07/06/2025')", "2025-06-07 00:00:00", "to_date in the session's date format"},
        {"to_date(null, 'dd/mm/yyyy')", "<null>", "TO_DATE of a null"},
        {"'Hoje: ' || date '2025-06-07'", "Hoje: 07/06/2025", "a date joins a text in the session's format"},
        {"case when date '2025-06-07' > '06/06/2025' then 1 else 0 end", "1",
         "a text compared with a date reads in the session's date format"},
    });
}

// A DATE column holds days ("2025-06-07") and moments
// ("2025-06-07 10:00:00"): compared with a date, both forms are dates.
TEST_P(OracleConformance, DateColumnsCompareAsDates)
{
    // A temp table, so its rows exist only for this test's connection.
    exec(QStringLiteral("create temp table datas (n integer, d date)"));
    // Row 1 is one second before the day, and rows 2 and 3 are the same day in the short and the
    // long text form. That way each comparison below shows whether the two forms count as the same
    // instant.
    exec(QStringLiteral("insert into datas values (1, '2025-06-06 23:59:59')"));
    exec(QStringLiteral("insert into datas values (2, '2025-06-07')"));
    exec(QStringLiteral("insert into datas values (3, '2025-06-07 00:00:00')"));
    exec(QStringLiteral("insert into datas values (4, '2025-06-07 10:00:00')"));
    exec(QStringLiteral("insert into datas values (5, '2025-06-08')"));
    // Each condition and the ascending n of the rows it must select, joined by commas; an empty
    // text means no row.
    const struct {
        const char* condition;
        const char* rows;
        const char* pins;
    } cases[] = {
        {"d >= to_date('07/06/2025', 'dd/mm/yyyy')", "2,3,4,5", "the day's rows are included"},
        {"d > to_date('07/06/2025', 'dd/mm/yyyy')", "4,5", "after midnight"},
        {"d < to_date('07/06/2025', 'dd/mm/yyyy')", "1", "before the day"},
        {"d <= to_date('07/06/2025', 'dd/mm/yyyy')", "1,2,3", "up to midnight, either form"},
        {"d = date '2025-06-07'", "2,3", "equal in both forms"},
        {"d <> date '2025-06-07'", "1,4,5", "not equal in both forms"},
        {"to_date('07/06/2025', 'dd/mm/yyyy') <= d", "2,3,4,5", "the date on the left"},
        {"d between date '2025-06-07' and date '2025-06-07'", "2,3", "BETWEEN with dates"},
        {"d >= date '2025-06-07' + 1", "5", "a computed date"},
        {"d >= timestamp '2025-06-07 10:00:00'", "4,5", "a timestamp bound"},
        {"trunc(d) = date '2025-06-07'", "2,3,4", "TRUNC of the column"},
        {"d + 1 > date '2025-06-08'", "4,5", "arithmetic on the column decides by its value"},
        {"d - date '2025-06-06' >= 1", "2,3,4,5", "a difference of dates"},
    };
    for (const auto& c : cases) {
        // Ordering by n makes the joined list comparable as one text.
        const QString sql = QStringLiteral("select n from datas where %1 order by n").arg(QLatin1String(c.condition));
        auto q = query({sql});
        q->Open();
        QStringList rows;
        for (; !q->Eof(); q->Next())
            rows << q->Fields(0).AsString();
        // For example, d > to_date('07/06/2025') leaves out rows 2 and 3. Both forms are midnight,
        // so only 4 and 5 are later.
        EXPECT_EQ(rows.join(u',').toStdString(), std::string(c.rows)) << c.condition << "  -- " << c.pins;
    }
    // Stored dates keep their stored text.
    auto q = query({QStringLiteral("select count(*) from datas where typeof(d) = 'text' and length(d) in (10, 19)")});
    // All five values must still be text of 10 or 19 characters: they are stored as inserted, with
    // no conversion.
    q->Open();
    EXPECT_EQ(q->Fields(0).AsString(), QStringLiteral("5"));
}

// What cannot be answered as the server answers it is refused, naming it.
TEST_P(OracleConformance, UntranslatableExpressionsAreRefused)
{
    // Each statement with the text its error must contain: either the construct that cannot be
    // translated, such as INTERVAL or (+), or the ORA code the server would raise.
    const struct {
        const char* sql;
        const char* named;
    } cases[] = {
        {"select sysdate + interval '1' day from dual", "INTERVAL"},
        {"select systimestamp - timestamp '2025-01-01 00:00:00' from dual", "INTERVAL"},
        {"select date '2025-01-01' + date '2025-01-02' from dual", "date + date"},
        {"select 1 - sysdate from dual", "ORA-00932"},
        {"select extract(hour from date '2025-01-01') from dual", "ORA-30076"},
        {"select e.razao_social from vorna_fis.empresa e, vorna_fis.empresa f where e.codigo_empresa = f.codigo_empresa(+)",
         "(+)"},
        {"select trunc(sysdate, 'WW') from dual", "WW"},
        {"select to_char(sysdate, 'YYYY-MM-DD XX') from dual", "ORA-01821"},
        {"select 1/0 from dual", "ORA-01476"},
        {"select 'abc' + 1 from dual", "ORA-01722"},
        {"select to_date('31/02/2025', 'dd/mm/yyyy') from dual", "ORA-01839"},
        {"select to_number('1.234,50', '999D99') from dual", "ORA-01722"},
    };
    // Each statement is only opened. A statement that opens without error gives an empty message
    // and fails its row.
    for (const auto& c : cases) {
        const QString error = errorOf(QString::fromUtf8(c.sql));
        EXPECT_TRUE(error.contains(QLatin1String(c.named))) << c.sql << " -> " << error.toStdString();
    }
}
