// The builtins a statement calls on every row read and write the engine's
// own values. Each row of these tables names the fault it would catch:
// UPPER and LOWER give the full Unicode mapping the lookups search with
// (ASCII byte by byte, everything else through QString), whatever the
// stored type; NVL, ||, TRUNC and TO_CHAR give the answers their variant
// forms gave; and SYSDATE, SYSTIMESTAMP and TRUNC(SYSDATE) are one value
// for the whole of a statement's execution, as on the server, read again
// by the next one.

#include "platform/db/database.h"
#include "platform/db/drivers/sqlite/sqlite_connection.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "test_database.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>

using namespace vorna;

namespace {

// What the engine gave: its type name and its bytes ("<null>" for null).
struct Answer {
    std::string type;
    std::string bytes;
    bool operator==(const Answer&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Answer& a) { return os << a.type << " '" << a.bytes << "'"; }

std::string utf8(const QString& s) { return s.toStdString(); }

class EngineValues : public testing::Test {
protected:
    EngineValues() {
        db.setDatabaseName(QStringLiteral("Data_Base"));
        db.setHandle(session.openConnection(QStringLiteral("SQLITE"),
                                            TStrings{QStringLiteral("SERVER NAME=") + data.folder()}));
    }
    TSqliteConnection& connection() { return *dynamic_cast<TSqliteConnection*>(db.Handle()); }

    // Runs `expr` on the engine with ?1 bound by `bind`, as the adapted
    // statements call the builtins.
    template <class Bind>
    Answer eval(const char* expr, Bind bind) {
        const std::string sql = std::string("select ") + expr;
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(connection().native(), sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        bind(st);
        Answer out{"<error>", sqlite3_errmsg(connection().native())};
        if (sqlite3_step(st) == SQLITE_ROW) {
            const int type = sqlite3_column_type(st, 0);
            const auto* p = static_cast<const char*>(sqlite3_column_blob(st, 0));
            const int n = sqlite3_column_bytes(st, 0);
            out = {type == SQLITE_NULL      ? "null"
                   : type == SQLITE_TEXT    ? "text"
                   : type == SQLITE_INTEGER ? "integer"
                   : type == SQLITE_FLOAT   ? "real"
                                            : "blob",
                   type == SQLITE_NULL ? "<null>" : std::string(p ? p : "", static_cast<size_t>(n))};
        } else {
            out.bytes = sqlite3_errmsg(connection().native());
        }
        sqlite3_finalize(st);
        return out;
    }
    Answer eval(const char* expr) {
        return eval(expr, [](sqlite3_stmt*) {});
    }

    test::TestDatabase data;
    TSession session{QStringLiteral("Test")};
    TDatabase db{nullptr, &session};
};

Answer text(const std::string& s) { return {"text", s}; }

enum class Stored { Text, Blob, Integer, Real, Null };

struct CaseRow {
    const char* fault;  // what a wrong mapping would do
    Stored stored;
    std::string bytes;  // the stored value (Integer and Real: its digits)
    Answer upper;
    Answer lower;
};

} // namespace

TEST_F(EngineValues, UpperAndLowerMapEveryStoredValueAsTheLookupsDo) {
    // The Unicode rows are Qt's full mapping, the one the lookups apply to
    // the value typed into them; spelled out so a change of mapping shows.
    const CaseRow rows[] = {
        {"ASCII letters changed, the rest kept", Stored::Text, "Parafuso 3/8 x2 [a-z]@`{",
         text("PARAFUSO 3/8 X2 [A-Z]@`{"), text("parafuso 3/8 x2 [a-z]@`{")},
        {"a non-ASCII letter after the first eight bytes missed", Stored::Text, "abcdefghijação",
         text("ABCDEFGHIJAÇÃO"), text("abcdefghijação")},
        {"accented capitals left alone", Stored::Text, "Ação ÁGUA Ñandú", text("AÇÃO ÁGUA ÑANDÚ"),
         text("ação água ñandú")},
        {"sharp s kept, not SS", Stored::Text, "Straße", text("STRASSE"), text("straße")},
        {"Turkish dotted capital I lost its dot", Stored::Text, "İstanbul", text("İSTANBUL"),
         text("i\xcc\x87stanbul")},
        {"Turkish dotless i taken as ASCII", Stored::Text, "ılık", text("ILIK"), text("ılık")},
        {"Greek sigmas not mapped", Stored::Text, "ὈΔΌΣ ὁδός", text("ὈΔΌΣ ὉΔΌΣ"), text("ὀδόσ ὁδός")},
        {"bytes that are no UTF-8 passed on raw", Stored::Text, "ab\xff" "c", text("AB\xef\xbf\xbd" "C"),
         text("ab\xef\xbf\xbd" "c")},
        {"a NUL inside the text cut it short", Stored::Text, std::string("a\0b", 3), text(std::string("A\0B", 3)),
         text(std::string("a\0b", 3))},
        {"a blob of ASCII not read as text", Stored::Blob, "abc", text("ABC"), text("abc")},
        {"a blob of UTF-8 read byte by byte", Stored::Blob, "ção", text("ÇÃO"), text("ção")},
        {"an empty text made null", Stored::Text, "", text(""), text("")},
        {"an empty blob not a text", Stored::Blob, "", text(""), text("")},
        {"a whole number not written in digits", Stored::Integer, "-42", text("-42"), text("-42")},
        {"a real number not written as Qt writes it", Stored::Real, "1.5", text("1.5"), text("1.5")},
        {"a null not kept", Stored::Null, "", {"null", "<null>"}, {"null", "<null>"}},
    };
    for (const CaseRow& row : rows) {
        auto bind = [&row](sqlite3_stmt* st) {
            const auto n = static_cast<int>(row.bytes.size());
            switch (row.stored) {
            case Stored::Text: sqlite3_bind_text(st, 1, row.bytes.data(), n, SQLITE_TRANSIENT); break;
            case Stored::Blob: sqlite3_bind_blob(st, 1, row.bytes.data(), n, SQLITE_TRANSIENT); break;
            case Stored::Integer: sqlite3_bind_int64(st, 1, std::stoll(row.bytes)); break;
            case Stored::Real: sqlite3_bind_double(st, 1, std::stod(row.bytes)); break;
            case Stored::Null: sqlite3_bind_null(st, 1); break;
            }
        };
        EXPECT_EQ(eval("upper(?1)", bind), row.upper) << row.fault;
        EXPECT_EQ(eval("lower(?1)", bind), row.lower) << row.fault;
        if (row.stored == Stored::Text && row.bytes.find('\xff') == std::string::npos) {
            const QString typed = QString::fromUtf8(row.bytes.data(), static_cast<qsizetype>(row.bytes.size()));
            EXPECT_EQ(row.upper.bytes, utf8(typed.toUpper())) << row.fault << " (the lookups' mapping)";
            EXPECT_EQ(row.lower.bytes, utf8(typed.toLower())) << row.fault << " (the lookups' mapping)";
        }
    }
}

TEST_F(EngineValues, HotBuiltinsGiveTheServersAnswersInTheEnginesTypes) {
    const struct {
        const char* expr;
        Answer expected;
    } rows[] = {
        // NVL: a stored empty text is null to the server; anything else kept
        // as it is stored.
        {"nvl('', 'x')", text("x")},
        {"nvl(null, 7)", {"integer", "7"}},
        {"nvl(5, 'x')", {"integer", "5"}},
        {"nvl(2.5, 'x')", {"real", "2.5"}},
        {"nvl(x'00ff', 'x')", {"blob", std::string("\0\xff", 2)}},
        {"nvl('a', 'x')", text("a")},
        {"nvl2('', 'a', 'b')", text("b")},
        {"nvl2(0, 'a', 'b')", text("a")},
        // ||: numbers as the server writes them, nulls as nothing, an empty
        // result null.
        {"vorna_concat(1.5, ' - ', 2, null, 'Frigorífico')", text("1.5 - 2Frigorífico")},
        {"vorna_concat(0.25, '|', -3.0)", text(".25|-3")},
        {"vorna_concat(null, '')", {"null", "<null>"}},
        {"vorna_concat(x'414243')", text("ABC")},
        // A NUL inside the joined text is part of it, not its end.
        {"vorna_concat('a', x'00', 'b')", text(std::string("a\0b", 3))},
        {"vorna_concat(x'00')", text(std::string("\0", 1))},
        {"vorna_text(2.0)", text("2")},
        {"vorna_text(7)", {"integer", "7"}},
        // TRUNC: a date loses its time of day, a number its fraction.
        {"trunc('2026-12-16 18:45:07')", text("2026-12-16 00:00:00")},
        {"trunc('2026-12-16')", text("2026-12-16 00:00:00")},
        {"trunc('2026-12-16 18:45:07.250')", text("2026-12-16 00:00:00")},
        {"trunc(7)", {"integer", "7"}},
        {"trunc(-12.78)", {"integer", "-12"}},
        {"trunc(12.789, 1)", {"real", "12.7"}},
        {"trunc('2026-12-16 18:45:07', 'MM')", text("2026-12-01 00:00:00")},
        {"trunc(null)", {"null", "<null>"}},
        {"trunc('12.7')", {"integer", "12"}},
        // TO_CHAR without a model: digits, and the server's real form.
        {"to_char(-42)", text("-42")},
        {"to_char(0.5)", text(".5")},
        {"to_char(1234567890123456789)", text("1.23456789012346e+18")},
        {"to_char(null)", {"null", "<null>"}},
        {"to_char('2026-01-05 10:20:00', 'DD/MM/YYYY HH24:MI')", text("05/01/2026 10:20")},
        {"to_char(7, '09')", text(" 07")},
    };
    for (const auto& row : rows)
        EXPECT_EQ(eval(row.expr), row.expected) << row.expr;
}

// Waits until the clock reaches the next second, so the rows of one
// statement are worked out in different seconds.
TEST_F(EngineValues, TheServersClockIsOneValueForEachExecutionOfAStatement) {
    connection().addFunction(QStringLiteral("VORNA_TEST.NEXT_SECOND"), 1, [](TSqliteConnection&, const QVector<QVariant>& a) {
        const qint64 start = QDateTime::currentSecsSinceEpoch();
        while (QDateTime::currentSecsSinceEpoch() == start) {
        }
        return a[0];
    });
    TQuery q(nullptr, &session);
    q.setDatabaseName(QStringLiteral("Data_Base"));
    // The clock read in the select list, in a condition, under arithmetic
    // and in a subquery that refers to the outer row, as the price report's
    // stock column does.
    q.SQL().setText(QStringLiteral(
        "select VORNA_TEST.NEXT_SECOND(N) N, SYSDATE D, TRUNC(SYSDATE) T, SYSTIMESTAMP S, SYSDATE + 1 TOMORROW,"
        "       (select max(SYSDATE) from DUAL where N > 0) INNER_D"
        "  from VORNA_FIS.NUMEROS where N <= 3 and SYSDATE > DATE '2000-01-01' order by N"));
    QDateTime firstRun;
    for (int run = 0; run < 2; ++run) {
        q.Open();
        QString first;
        int rows = 0;
        for (; !q.Eof(); q.Next(), ++rows) {
            const QString row = QStringList{q.FieldByName(QStringLiteral("D")).AsString(),
                                            q.FieldByName(QStringLiteral("T")).AsString(),
                                            q.FieldByName(QStringLiteral("S")).AsString(),
                                            q.FieldByName(QStringLiteral("TOMORROW")).AsString(),
                                            q.FieldByName(QStringLiteral("INNER_D")).AsString()}
                                    .join(QLatin1Char('|'));
            if (first.isEmpty())
                first = row;
            EXPECT_EQ(row, first) << "row " << rows << " of run " << run;
            EXPECT_EQ(q.FieldByName(QStringLiteral("D")).AsDateTime(),
                      q.FieldByName(QStringLiteral("INNER_D")).AsDateTime());
            const QDateTime d = q.FieldByName(QStringLiteral("D")).AsDateTime();
            if (run == 0 && rows == 0)
                firstRun = d;
            if (run == 1) {
                EXPECT_LT(firstRun, d) << "the next execution reads the clock again";
            }
        }
        EXPECT_EQ(rows, 3);
        q.Close();
    }
}
