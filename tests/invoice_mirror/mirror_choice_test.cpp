// The host's choice of invoices: the keys replace the previous choice in one
// block the database runs as a unit, so a choice is stored whole or not at
// all.

#include "tests/invoice_mirror/mirror_fixture.h"

#include "platform/db/database_error.h"

#include <cmath>
#include <limits>

namespace vorna::test {

namespace {

class MirrorChoice : public MirrorTest {
protected:
    // The keys of company 1's outgoing invoices in ascending order, read as doubles because the
    // form's choose takes doubles.
    QList<double> companyKeys() {
        TQuery q;
        q.setDatabaseName(QStringLiteral("Data_Base"));
        q.SQL().Add(QStringLiteral("SELECT SEQUENCIAL_NOTA_SAIDA FROM VORNA_VEN.NOTA_SAIDA WHERE CODIGO_EMPRESA = 1"
                                   " ORDER BY SEQUENCIAL_NOTA_SAIDA"));
        q.Open();
        QList<double> keys;
        for (; !q.Eof(); q.Next())
            keys << q.Fields(0).AsFloat();
        return keys;
    }
    // The stored choice under CHAVE = 1 sorted by NUMERO, so choosing keys[3], keys[1] reads back
    // as keys[1], keys[3].
    QList<double> chosen() {
        TQuery q;
        q.setDatabaseName(QStringLiteral("Data_Base"));
        q.SQL().Add(QStringLiteral("SELECT NUMERO FROM VORNA.CLAUSULA_IN WHERE CHAVE = 1 ORDER BY NUMERO"));
        q.Open();
        QList<double> keys;
        for (; !q.Eof(); q.Next())
            keys << q.Fields(0).AsFloat();
        return keys;
    }
};

} // namespace

TEST_F(MirrorChoice, TheKeysReplaceThePreviousChoiceWholeOrNotAtAll) {
    const QList<double> keys = companyKeys();
    // The steps use indices 0 to 3, so at least four invoices are needed.
    ASSERT_GE(keys.size(), 4);
    const double unstorable = std::numeric_limits<double>::quiet_NaN();  // binds null; NUMERO is NOT NULL
    const struct {
        const char* what;
        QList<double> choice;
        bool fails;
        QList<double> after;
    } steps[] = {
        {"a first choice", {keys[0], keys[1], keys[2]}, false, {keys[0], keys[1], keys[2]}},
        {"a new choice replaces it", {keys[3], keys[1]}, false, {keys[1], keys[3]}},
        {"a key that cannot be stored after good ones keeps the previous choice", {keys[0], keys[2], unstorable, keys[3]},
         true, {keys[1], keys[3]}},
        {"a failing first key as well", {unstorable}, true, {keys[1], keys[3]}},
        {"an empty choice clears it", {}, false, {}},
    };
    // The steps share one database and run in order: both failing steps expect the choice left by
    // the second step.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        // A new recorder for each step, so its events cover only this step's choose.
        TraceRecorder trace;
        if (s.fails)
            EXPECT_THROW(hostForm->choose(s.choice), EDatabaseError);
        else
            hostForm->choose(s.choice);
        // One statement carries the whole change: the removal and every key.
        std::vector<TTraceEvent> touching;
        for (const TTraceEvent& e : trace.events)
            if (e.sql.contains(QStringLiteral("CLAUSULA_IN")))
                touching.push_back(e);
        // Exactly one statement touches CLAUSULA_IN even when the choice fails or is empty; an
        // empty choice sends a block with only the removal.
        ASSERT_EQ(touching.size(), 1u) << trace.statements().join(QStringLiteral("\n---\n")).toStdString();
        const TTraceEvent& block = touching.front();
        EXPECT_TRUE(block.sql.trimmed().startsWith(QStringLiteral("BEGIN"))) << block.sql.toStdString();
        EXPECT_TRUE(block.sql.contains(QStringLiteral("DELETE FROM VORNA.CLAUSULA_IN WHERE CHAVE = 1")));
        EXPECT_EQ(block.sql.count(QStringLiteral("INSERT INTO VORNA.CLAUSULA_IN")), s.choice.size());
        // One bound parameter per key, in the order of the choice, so params[i] belongs to
        // choice[i].
        ASSERT_EQ(block.params.size(), s.choice.size());
        for (int i = 0; i < s.choice.size(); ++i) {
            const double bound = block.params[i].value.toDouble();
            // NaN never equals itself, so the unstorable key is checked with isnan instead of
            // EXPECT_EQ.
            if (std::isnan(s.choice[i]))
                EXPECT_TRUE(std::isnan(bound)) << i;
            else
                EXPECT_EQ(bound, s.choice[i]) << i;
        }
        // After a failing step the rows are still those of the previous choice: none of the good
        // keys before the bad one were kept.
        EXPECT_EQ(chosen(), s.after);
    }
}

} // namespace vorna::test
