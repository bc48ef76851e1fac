#pragma once

#include "platform/core/platform_export.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace vorna {

class TSqliteConnection;

// The package state a session's NLS settings are kept under, as
// "NLS_LANGUAGE=...;NLS_DATE_FORMAT=...;NLS_NUMERIC_CHARACTERS=,." (the
// server routine that sets them writes it).
inline constexpr char kNlsPackageState[] = "VORNA.SET_NLS_PARAMETERS";

// What a session's NLS settings say. A session that set none has the
// server's American numbers and names, and the date format the embedded
// engine has always written dates in without a model.
struct NlsSettings {
    QChar decimal = QLatin1Char('.');
    QChar group = QLatin1Char(',');
    QString dateFormat = QStringLiteral("DD/MM/YYYY");
    bool portuguese = false;  // names of months and days
    QString currency = QStringLiteral("$");
};
VORNA_PLATFORM_API NlsSettings NlsOf(const TSqliteConnection& conn);

// The operators the expressions of a statement are rewritten to
// (vorna_plus, vorna_minus, vorna_div, vorna_concat, the date helpers) and
// the server's date, number and text functions that are not among the
// older builtins: add_months, months_between, last_day, next_day, instr,
// replace, translate, regexp_*, mod, sign, ceil, floor, power, round.
void InstallOracleFunctions(TSqliteConnection& conn);

// SYSDATE and SYSTIMESTAMP (vorna_sysdate, vorna_systimestamp): the local
// wall clock, one value for each execution of a statement.
void InstallOracleClock(TSqliteConnection& conn);

// An argument the engine holds as a number.
bool IsOracleNumber(const QVariant& v);
// A number argument, or a text the server reads as one; raises ERoutineError
// ORA-01722 naming `fn` for anything else.
double OracleNumberArg(const QVariant& v, const char* fn);

// to_char of a date-time with a date format model in the given settings;
// raises ERoutineError for an element it does not know.
VORNA_PLATFORM_API QString OracleDateToChar(const QDateTime& value, const QString& format, const NlsSettings& nls);
// to_date of a text with a date format model.
VORNA_PLATFORM_API QDateTime OracleToDate(const QString& text, const QString& format, const NlsSettings& nls);
// to_number of a text with a number format model (G, D, L, 9, 0, FM, $, ...).
VORNA_PLATFORM_API double OracleToNumber(const QString& text, const QString& format, const NlsSettings& nls);

} // namespace vorna
