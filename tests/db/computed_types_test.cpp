// The type of a column computed by an expression: a number where the
// expression surely gives one, else the type of its first value that is not
// null (read a bounded number of rows ahead); a column null all along is a
// text.

#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "test_database.h"
#include "test_drivers.h"

#include <gtest/gtest.h>

using namespace vorna;

namespace {

class ComputedTypes : public testing::TestWithParam<test::Driver> {
protected:
    ComputedTypes() {
        db.setDatabaseName(QStringLiteral("Data_Base"));
        db.setHandle(test::openTestDatabase(session, data, GetParam()));
    }

    std::unique_ptr<TQuery> open(const QString& sql, bool uniDirectional = false) {
        auto q = std::make_unique<TQuery>(nullptr, &session);
        q->setDatabaseName(QStringLiteral("Data_Base"));
        q->setUniDirectional(uniDirectional);
        q->SQL().Add(sql);
        q->Open();
        return q;
    }

    test::TestDatabase data;
    TSession session{QStringLiteral("Test")};
    TDatabase db{nullptr, &session};
};
INSTANTIATE_DRIVERS(ComputedTypes);

const char* typeName(TFieldType t) {
    switch (t) {
    case TFieldType::ftFloat: return "float";
    case TFieldType::ftString: return "string";
    case TFieldType::ftDateTime: return "datetime";
    case TFieldType::ftDate: return "date";
    case TFieldType::ftInteger: return "integer";
    case TFieldType::ftBCD: return "bcd";
    default: return "other";
    }
}

} // namespace

// VORNA.TIPOS: row 1 has values, row 2 nulls in every column but ID.
TEST_P(ComputedTypes, ByTheExpressionThenByTheFirstValueThatIsNotNull) {
    const struct {
        const char* sql;
        TFieldType type;     // of the column N
        const char* values;  // N of each row, as text
    } cases[] = {
        // Numbers by the expression, also on a row whose value is null.
        {"select max(t.valor) over () n from vorna.tipos t where t.id = 2", TFieldType::ftFloat, ""},
        {"select x.* from (select t.nome, max(t.valor) over () n from vorna.tipos t where t.id = 2) x",
         TFieldType::ftFloat, ""},
        {"select sum(valor) n from vorna.tipos where id = 2", TFieldType::ftFloat, ""},
        {"select nvl(max(valor), 0) n from vorna.tipos where id = 2", TFieldType::ftFloat, "0"},
        {"select nvl(max(valor) over (), 0) + 1 n from vorna.tipos where id = 2", TFieldType::ftFloat, "1"},
        {"select round(valor, 2) n from vorna.tipos where id = 2", TFieldType::ftFloat, ""},
        {"select trunc(valor) n from vorna.tipos where id = 2", TFieldType::ftFloat, ""},
        {"select to_number(nome) n from vorna.tipos where id = 2", TFieldType::ftFloat, ""},
        {"select abs(valor) as n from vorna.tipos where id = 2", TFieldType::ftFloat, ""},
        {"select valor * 2 n from vorna.tipos where id = 2", TFieldType::ftFloat, ""},
        {"select (valor - 1) / 2 n from vorna.tipos where id = 2", TFieldType::ftFloat, ""},
        {"select -(1 + 2) n from vorna.tipos where id = 2", TFieldType::ftFloat, "-3"},
        {"select (select max(valor) from vorna.tipos where id = 2) n from dual", TFieldType::ftFloat, ""},
        {"select n from (select count(*) over () - 2 n from vorna.tipos where id = 2)", TFieldType::ftFloat, "-1"},
        // Not surely numbers: a date plus a number is a date, TRUNC and MIN
        // of a date or a text are one; null all along stays a text.
        {"select dia + 1 n from vorna.tipos where id = 2", TFieldType::ftString, ""},
        {"select trunc(dia) n from vorna.tipos where id = 2", TFieldType::ftString, ""},
        {"select min(nome) n from vorna.tipos where id = 2", TFieldType::ftString, ""},
        {"select nvl(nome, 'x') n from vorna.tipos where id = 2", TFieldType::ftString, "x"},
        // NVL is of its first argument's type: a text here, and the value
        // tells.
        {"select nvl(nome, 0) n from vorna.tipos where id = 1", TFieldType::ftString, "Picanha"},
        {"select valor || '' n from vorna.tipos where id = 2", TFieldType::ftString, ""},
        {"select null n from dual", TFieldType::ftString, ""},
        // The first value that is not null, rows past the first.
        {"select case when id = 1 then null else 5 end n from vorna.tipos order by id", TFieldType::ftFloat, "|5"},
        {"select case when id = 2 then 'a' end n from vorna.tipos order by id", TFieldType::ftString, "|a"},
        {"select case when id = 2 then '2026-03-01 14:30:00' end n from vorna.tipos order by id",
         TFieldType::ftDateTime, "|01/03/2026 14:30:00"},
        {"select case when id = 2 then 'x' else null end n, id from vorna.tipos order by id", TFieldType::ftString,
         "|x"},
        // Typed columns keep their declared type.
        {"select fixo n from vorna.tipos order by id", TFieldType::ftBCD, "1234,56|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        for (const bool uni : {false, true}) {
            SCOPED_TRACE(uni ? "unidirectional" : "bidirectional");
            const auto q = open(QString::fromUtf8(c.sql), uni);
            const TField& n = q->FieldByName(QStringLiteral("N"));
            EXPECT_STREQ(typeName(n.DataType()), typeName(c.type));
            QStringList values;
            for (; !q->Eof(); q->Next())
                values << q->FieldByName(QStringLiteral("N")).AsString();
            EXPECT_EQ(values.join(u'|').toStdString(), c.values);
        }
    }
}

// The rows read ahead to type a column come out first, in order, and the
// look-ahead stops: a column null over all of it stays a text, and every row
// is still read.
TEST_P(ComputedTypes, LooksAheadOnlyAFewRowsAndLosesNone) {
    const struct {
        int nullsFirst;
        TFieldType type;
    } cases[] = {{1, TFieldType::ftFloat}, {10, TFieldType::ftFloat}, {500, TFieldType::ftString}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nullsFirst);
        for (const bool uni : {false, true}) {
            SCOPED_TRACE(uni ? "unidirectional" : "bidirectional");
            const auto q = open(QStringLiteral("select n k, case when n > %1 then n end v from vorna_fis.numeros "
                                               "order by n")
                                    .arg(c.nullsFirst),
                                uni);
            EXPECT_STREQ(typeName(q->FieldByName(QStringLiteral("V")).DataType()), typeName(c.type));
            int rows = 0;
            int wrong = 0;
            for (; !q->Eof(); q->Next()) {
                ++rows;
                const int k = static_cast<int>(q->FieldByName(QStringLiteral("K")).AsInteger());
                const QString v = q->FieldByName(QStringLiteral("V")).AsString();
                if (k != rows || v != (k > c.nullsFirst ? QString::number(k) : QString()))
                    ++wrong;
            }
            EXPECT_EQ(rows, 1000);
            EXPECT_EQ(wrong, 0);
        }
    }
}
