/*
 * Tests TranslateOracleExpressions, which rewrites the expressions in an Oracle statement into
 * SQLite text. The first test pins the exact output: statements the engine already answers like
 * the server pass through unchanged, and the operators it would answer differently become vorna_*
 * helper calls or adjusted literals. The second test checks that constructs it cannot translate
 * throw EDatabaseError whose message contains a given fragment. It also checks that nesting 100000
 * levels deep throws instead of being followed.
 */
#include "platform/db/database_error.h"
#include "platform/db/drivers/sqlite/oracle_expressions.h"

#include <gtest/gtest.h>

using namespace vorna;

namespace {

// In the first test out is the full expected text; in the second it is a fragment the error
// message must contain. why is printed on failure.
struct TranslateCase {
    const char* in;
    const char* out;
    const char* why;
};

} // namespace

// What the engine is given: statements whose values need no conversion go
// through as written, so a scan costs what it cost; only operators whose
// answer differs from the server's become calls.
TEST(OracleExpressions, RewritesOnlyWhatTheEngineWouldAnswerDifferently) {
    // The worked rewrites are as follows. preco / 100 becomes preco / 100.0 so that SQLite does
    // not truncate an integer quotient. '' becomes NULL because the server treats an empty text as
    // null. A lower date bound is wrapped as (d) >= vorna_date_lo(...). A window expression is
    // passed whole as the first argument of vorna_plus.
    const TranslateCase cases[] = {
        {"select SEQUENCIAL, DESCRICAO, PRECO, ALTERADO from vorna_ven.item",
         "select SEQUENCIAL, DESCRICAO, PRECO, ALTERADO from vorna_ven.item", "a plain scan is untouched"},
        {"select a from t where b = ?1 and c like 'x%' order by 1 NULLS LAST",
         "select a from t where b = ?1 and c like 'x%' order by 1 NULLS LAST", "conditions without dates"},
        {"select 1 + 2 * 3 from dual", "select 1 + 2 * 3 from dual", "arithmetic of numbers stays the engine's"},
        {"select preco * quantidade from t", "select preco * quantidade from t", "products are numbers"},
        {"select preco / 100 from t", "select preco / 100.0 from t", "a whole divisor becomes exact"},
        {"select preco / quantidade from t", "select vorna_div(preco, quantidade) from t",
         "an unknown divisor is checked for zero"},
        {"select 'a' || 'b' from dual", "select 'a' || 'b' from dual", "literal texts join as they are"},
        {"select a || ' - ' || b from t", "select vorna_concat(a, ' - ', b) from t", "a null joins as empty"},
        {"select x from t where y = ''", "select x from t where y = NULL", "'' is null"},
        {"update t set d = to_date(?1, 'dd/mm/yyyy') where n = 1",
         "update t set d = to_date(?1, 'dd/mm/yyyy') where n = 1", "an assignment is no comparison"},
        {"select d + 1 from t", "select vorna_plus(d, 1) from t", "a column's type is decided by its value"},
        {"select n from t where d >= to_date(?1, 'dd/mm/yyyy')",
         "select n from t where (d) >= vorna_date_lo(to_date(?1, 'dd/mm/yyyy'))", "a date bound from below"},
        {"select count(*) over () - 2 from t", "select count(*) over () - 2 from t", "a count is a number"},
        {"select max(d) over (partition by n) + 1 from t", "select vorna_plus(max(d) over (partition by n), 1) from t",
         "a window belongs to its call"},
        {"select date '2025-06-07' from dual", "select '2025-06-07 00:00:00' from dual",
         "a DATE literal in the engine's form"},
        {"select extract(year from d) from t", "select vorna_extract('YEAR', d) from t", "EXTRACT"},
    };
    // The whole output string is compared, so an added blank or bracket fails the case.
    for (const TranslateCase& c : cases)
        EXPECT_EQ(TranslateOracleExpressions(QString::fromUtf8(c.in)).toStdString(), std::string(c.out)) << c.why;
}

TEST(OracleExpressions, RefusesWhatItCannotTranslateNamingIt) {
    const TranslateCase cases[] = {
        {"select sysdate + interval '1' day from dual", "INTERVAL", "interval literals"},
        {"select a.x from a, b where a.id = b.id(+)", "(+)", "the old outer join"},
        {"select date '2025-01-01' + date '2025-01-02' from dual", "date + date", "a sum of dates"},
        {"select date '2025-01-01' * 2 from dual", "ORA-00932", "a product of a date"},
        {"select 3 - date '2025-01-01' from dual", "ORA-00932", "a date subtracted from a number"},
        {"select date '2025-13-01' from dual", "ORA-01861", "an impossible DATE literal"},
        {"select extract(hour from date '2025-01-01') from dual", "ORA-30076", "DATE has no hour to the server"},
    };
    // Nesting deep enough to exhaust the stack is refused, not followed.
    const QString deep = QStringLiteral("select ") + QString(100000, QLatin1Char('(')) + QStringLiteral("1") +
                         QString(100000, QLatin1Char(')')) + QStringLiteral(" from dual");
    // 100000 opening brackets around one literal; the translator must refuse this depth rather
    // than recurse into it.
    EXPECT_THROW(TranslateOracleExpressions(deep), EDatabaseError);
    // The same limit holds for 100000 unary minuses, which nest without any bracket.
    EXPECT_THROW(TranslateOracleExpressions(QStringLiteral("select ") + QStringLiteral("- ").repeated(100000) +
                                            QStringLiteral("1 from dual")),
                 EDatabaseError);
    // Each case must throw; the message need only contain the fragment, such as the operator it
    // names or the ORA code.
    for (const TranslateCase& c : cases) {
        try {
            TranslateOracleExpressions(QString::fromUtf8(c.in));
            ADD_FAILURE() << c.why << ": not refused";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.out))) << c.why << ": " << e.message().toStdString();
        }
    }
}
