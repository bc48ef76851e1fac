// A query opened again and again on results of other sizes and shapes: the
// row memory kept from one result is reused by the next, and nothing of the
// earlier rows shows through in the later ones.

#include "platform/db/database.h"
#include "platform/db/database_error.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "test_database.h"

#include <gtest/gtest.h>

using namespace vorna;

namespace {

struct Shape {
    const char* what;
    QString sql;
    int rows;
    // The expected value of column `col` on the 1-based row `n`.
    std::function<QVariant(int n, int col)> value;
    int columns;
};

QString longText(int n) { return QStringLiteral("%1-").arg(n).repeated(40); }

std::vector<Shape> shapes() {
    return {
        {"many rows of two columns", QStringLiteral("select n, 'linha ' || n texto from vorna_fis.numeros where n <= 600 order by n"),
         600, [](int n, int c) { return c == 0 ? QVariant(qlonglong(n)) : QVariant(QStringLiteral("linha %1").arg(n)); }, 2},
        {"fewer rows, one column", QStringLiteral("select n from vorna_fis.numeros where n <= 3 order by n"), 3,
         [](int n, int) { return QVariant(qlonglong(n)); }, 1},
        {"more rows, wider texts and nulls",
         QStringLiteral("select n, replace(hex(zeroblob(40)), '00', n || '-') longo, null nada, n / 4.0 quarto "
                        "from vorna_fis.numeros order by n desc"),
         1000, [](int n, int c) {
             const int v = 1001 - n;
             switch (c) {
             case 0: return QVariant(qlonglong(v));
             case 1: return QVariant(longText(v));
             case 2: return QVariant();
             default: return QVariant(v / 4.0);
             }
         }, 4},
        {"no rows", QStringLiteral("select n, 'x' from vorna_fis.numeros where n < 0"), 0,
         [](int, int) { return QVariant(); }, 2},
        // Larger than any block kept from the results before it: the row
        // memory grows many times over while the rows come in.
        {"a large result after small ones",
         QStringLiteral("select a.n, 'linha ' || a.n || '/' || b.n texto from vorna_fis.numeros a, vorna_fis.numeros b "
                        "where b.n <= 40 order by a.n, b.n"),
         40000, [](int n, int c) {
             const int a = (n - 1) / 40 + 1;
             return c == 0 ? QVariant(qlonglong(a)) : QVariant(QStringLiteral("linha %1/%2").arg(a).arg((n - 1) % 40 + 1));
         }, 2},
        {"short texts after long ones", QStringLiteral("select substr('abcdef', 1, 1 + mod(n, 6)) curto from vorna_fis.numeros where n <= 20 order by n"),
         20, [](int n, int) { return QVariant(QStringLiteral("abcdef").left(1 + n % 6)); }, 1},
    };
}

class RowBufferReuse : public testing::TestWithParam<bool> {
protected:
    RowBufferReuse() {
        db.setDatabaseName(QStringLiteral("Data_Base"));
        db.setHandle(session.openConnection(QStringLiteral("SQLITE"),
                                            TStrings{QStringLiteral("SERVER NAME=") + data.folder()}));
    }

    test::TestDatabase data;
    TSession session{QStringLiteral("Test")};
    TDatabase db{nullptr, &session};
};

QVariant stored(TQuery& q, int col) {
    const QVariant v = q.Fields(col).Value();
    if (v.isNull())
        return QVariant();
    switch (q.Fields(col).DataType()) {
    case TFieldType::ftString:
    case TFieldType::ftMemo: return q.Fields(col).AsString();
    case TFieldType::ftInteger:
    case TFieldType::ftSmallint: return qlonglong(q.Fields(col).AsInteger());
    default: return q.Fields(col).AsFloat();
    }
}

} // namespace

TEST_P(RowBufferReuse, EveryReopenReadsOnlyItsOwnRows) {
    TQuery q(nullptr, &session);
    q.setDatabaseName(QStringLiteral("Data_Base"));
    q.setUniDirectional(GetParam());
    // Every shape after every other, twice round.
    const std::vector<Shape> all = shapes();
    for (int round = 0; round < 2; ++round) {
        for (const Shape& s : all) {
            SCOPED_TRACE(s.what);
            q.SQL().setText(s.sql);
            q.Open();
            ASSERT_EQ(q.FieldCount(), s.columns);
            int n = 0;
            for (; !q.Eof(); q.Next()) {
                ++n;
                for (int c = 0; c < s.columns; ++c) {
                    const QVariant want = s.value(n, c);
                    const QVariant got = stored(q, c);
                    if (want.typeId() == QMetaType::Double)
                        ASSERT_DOUBLE_EQ(got.toDouble(), want.toDouble()) << "row " << n << " column " << c;
                    else
                        ASSERT_EQ(got, want) << "row " << n << " column " << c << ": " << got.toString().toStdString();
                }
            }
            EXPECT_EQ(n, s.rows);
            if (!GetParam()) {
                // Rows read long before, while the rows' memory grew since,
                // read back whole.
                for (const int at : {1, 2, s.rows / 3, s.rows / 2 + 1, s.rows}) {
                    if (at < 1)
                        continue;
                    q.setRecNo(at);
                    for (int c = 0; c < s.columns; ++c) {
                        const QVariant want = s.value(at, c);
                        if (want.typeId() == QMetaType::Double)
                            ASSERT_DOUBLE_EQ(stored(q, c).toDouble(), want.toDouble()) << "row " << at;
                        else
                            ASSERT_EQ(stored(q, c), want) << "row " << at << " column " << c;
                    }
                }
            }
            q.Close();
        }
    }
}

TEST_P(RowBufferReuse, QueriesOpenAtOnceKeepTheirOwnRows) {
    // The memory one query gives back goes to the next one opened; two open
    // at once must never share it.
    const std::vector<Shape> all = shapes();
    const Shape& wide = all[2];
    const Shape& narrow = all[0];
    TQuery a(nullptr, &session), b(nullptr, &session);
    for (TQuery* q : {&a, &b}) {
        q->setDatabaseName(QStringLiteral("Data_Base"));
        q->setUniDirectional(GetParam());
    }
    a.SQL().setText(wide.sql);
    b.SQL().setText(narrow.sql);
    a.Open();
    a.Close();  // its memory is free for b
    a.Open();
    b.Open();
    for (int n = 1; n <= narrow.rows; ++n, a.Next(), b.Next()) {
        ASSERT_FALSE(a.Eof());
        ASSERT_FALSE(b.Eof());
        ASSERT_EQ(stored(a, 1), wide.value(n, 1)) << n;
        ASSERT_EQ(stored(b, 1), narrow.value(n, 1)) << n;
    }
    if (!GetParam()) {
        // Rows read earlier are still intact in a query that keeps them.
        a.setRecNo(1);
        b.setRecNo(1);
        EXPECT_EQ(stored(a, 1), wide.value(1, 1));
        EXPECT_EQ(stored(b, 1), narrow.value(1, 1));
    }
}

INSTANTIATE_TEST_SUITE_P(KeptOrForwardOnly, RowBufferReuse, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "ForwardOnly" : "KeepsRows"; });

TEST(RowBufferWidth, ACursorRefusesABufferOfAnotherWidth) {
    // A row goes into its buffer whole: one of another width would take
    // the row's values in the wrong places (or past its end).
    test::TestDatabase data;
    TSession session{QStringLiteral("Test")};
    TDbHandle h = session.openConnection(QStringLiteral("SQLITE"), TStrings{QStringLiteral("SERVER NAME=") + data.folder()});
    for (const int width : {1, 3}) {
        auto cursor = h->execute(QStringLiteral("select n, n * 2 from vorna_fis.numeros order by n"), {});
        ASSERT_EQ(cursor->columnCount(), 2);
        TRowBuffer rows(width);
        EXPECT_THROW(cursor->fetch(rows), EDatabaseError) << width;
        EXPECT_EQ(rows.rows(), 0) << width;
        TRowBuffer right(2);
        ASSERT_TRUE(cursor->fetch(right));
        EXPECT_EQ(right.integer(0, 0), 1);
        EXPECT_EQ(right.integer(0, 1), 2);
    }
}
