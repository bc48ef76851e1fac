#pragma once

#include "platform/core/platform_export.h"
#include "platform/db/drivers/sqlite/oracle_adapter.h"

#include <QString>

namespace vorna {

// Rewrites the expressions of one statement already in the engine's dialect
// so that they give the server's answers:
// - '' is null; || treats a null as an empty text (and a result with
//   nothing in it is null); numbers join a text as the server writes them;
// - a quotient is never an integer division, and a division by zero fails;
// - a date plus or minus a number is a date (days, fractions are hours), a
//   date minus a date the days between them; where an operand's type is not
//   known before the statement runs (a column, a parameter) the engine
//   decides by the value;
// - a date compared with a value known to be a date (to_date, DATE '...',
//   TIMESTAMP '...', sysdate, ...) compares as dates whether the stored text
//   has its time part or not;
// - EXTRACT(field FROM value), DATE and TIMESTAMP literals, CURRENT_DATE
//   and SYSTIMESTAMP.
// Raises EDatabaseError naming what it cannot translate faithfully (an
// INTERVAL, arithmetic the server answers with an interval, the (+) join).
VORNA_PLATFORM_API QString TranslateOracleExpressions(const QString& statement);
// The same for every statement an Oracle statement was adapted to.
VORNA_PLATFORM_API void TranslateOracleExpressions(AdaptedSql& adapted);

} // namespace vorna
