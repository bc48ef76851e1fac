#pragma once

#include "platform/core/platform_export.h"
#include "platform/db/drivers/sqlite/oracle_functions.h"

#include <QString>
#include <QVariant>

namespace vorna {

class TSqliteConnection;

// The server's built-in functions the application's statements use (nvl,
// decode, to_char, trunc, Unicode upper/lower, ...), plus SYSDATE and USER.
void InstallOracleBuiltins(TSqliteConnection& conn);

// to_char of a number with a number format model ("09", "FM999G990D00");
// G, D and L are the session's group and decimal characters and currency.
VORNA_PLATFORM_API QString OracleNumberToChar(double value, const QString& format, const NlsSettings& nls = {});
// to_char of a number without a format ("0.5" reads ".5").
VORNA_PLATFORM_API QString OracleNumberToChar(double value, const NlsSettings& nls = {});
// to_char of a date-time with a date format model ("DD/MM/YYYY HH24:MI").
VORNA_PLATFORM_API QString OracleDateToChar(const QDateTime& value, const QString& format);

} // namespace vorna
