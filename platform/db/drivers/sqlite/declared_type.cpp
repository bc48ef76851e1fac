#include "platform/db/drivers/sqlite/declared_type.h"

#include "platform/db/sql_lexer.h"

#include <QByteArray>
#include <sqlite3.h>

namespace vorna {

namespace {

// "NUMERIC(10,2)": a scale after the comma other than 0.
bool hasScale(const QByteArray& decl) {
    const int comma = decl.indexOf(',');
    if (comma < 0)
        return false;
    const QByteArray scale = decl.mid(comma + 1, decl.indexOf(')', comma) - comma - 1).trimmed();
    bool ok = false;
    return scale.toInt(&ok) > 0 && ok;
}

} // namespace

TFieldType FieldTypeFromDeclared(const char* decl) {
    const QByteArray d = QByteArray(decl).toUpper();
    if (d.contains("BLOB") || d.contains("RAW"))
        return TFieldType::ftBlob;
    if (d.contains("CLOB") || d.contains("LONG") || d.contains("MEMO"))
        return TFieldType::ftMemo;
    if (d.contains("SMALLINT"))
        return TFieldType::ftSmallint;
    if (d.contains("INT"))
        return TFieldType::ftInteger;
    if (d.contains("DATETIME") || d.contains("TIMESTAMP"))
        return TFieldType::ftDateTime;
    if (d.contains("DATE"))
        return TFieldType::ftDate;
    if (d.startsWith("TIME"))
        return TFieldType::ftTime;
    // NUMERIC(p,s) and DECIMAL(p,s) with a scale are fixed-point; the
    // server's plain NUMBER stays a float, as the host's data layer reads it.
    if ((d.startsWith("NUMERIC") || d.startsWith("DECIMAL")) && hasScale(d))
        return TFieldType::ftBCD;
    if (d.contains("NUM") || d.contains("DEC") || d.contains("FLOAT") || d.contains("REAL") ||
        d.contains("DOUB"))
        return TFieldType::ftFloat;
    return TFieldType::ftString;
}

bool LooksLikeIsoDate(const unsigned char* s, int n) {
    auto digit = [&](int i) { return s[i] >= '0' && s[i] <= '9'; };
    if (n != 10 && n != 19)
        return false;
    if (!(digit(0) && digit(1) && digit(2) && digit(3) && s[4] == '-' && digit(5) && digit(6) &&
          s[7] == '-' && digit(8) && digit(9)))
        return false;
    return n == 10 || ((s[10] == ' ' || s[10] == 'T') && digit(11) && digit(12) && s[13] == ':' &&
                       digit(14) && digit(15) && s[16] == ':' && digit(17) && digit(18));
}

TFieldType FieldTypeFromFirstText(const unsigned char* s, int n) {
    return n == 19 && LooksLikeIsoDate(s, n) ? TFieldType::ftDateTime : TFieldType::ftString;
}

} // namespace vorna

namespace vorna {

namespace {

using Tokens = std::vector<SqlToken>;

bool significant(const SqlToken& t) { return t.kind != SqlToken::Space && t.kind != SqlToken::Comment; }
bool isWord(const SqlToken& t, const char* word) {
    return t.kind == SqlToken::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}
bool isSymbol(const SqlToken& t, const char* symbol) {
    return t.kind == SqlToken::Symbol && t.text == QLatin1String(symbol);
}
bool isWordIn(const SqlToken& t, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (isWord(t, w))
            return true;
    return false;
}

// The first significant token at or after i, or e.
size_t nextSignificant(const Tokens& t, size_t i, size_t e) {
    while (i < e && !significant(t[i]))
        ++i;
    return i;
}

// The last significant token before e, or e when there is none from b on.
size_t lastSignificant(const Tokens& t, size_t b, size_t e) {
    for (size_t i = e; i > b; --i)
        if (significant(t[i - 1]))
            return i - 1;
    return e;
}

// The parenthesis that closes the one at `open`, or e.
size_t closing(const Tokens& t, size_t open, size_t e) {
    int depth = 0;
    for (size_t i = open; i < e; ++i) {
        if (isSymbol(t[i], "("))
            ++depth;
        else if (isSymbol(t[i], ")") && --depth == 0)
            return i;
    }
    return e;
}

struct Range {
    size_t b;
    size_t e;
};

// [b, e) split at the commas outside parentheses.
std::vector<Range> splitAtCommas(const Tokens& t, size_t b, size_t e) {
    std::vector<Range> out;
    int depth = 0;
    size_t from = b;
    for (size_t i = b; i < e; ++i) {
        if (isSymbol(t[i], "("))
            ++depth;
        else if (isSymbol(t[i], ")"))
            --depth;
        else if (depth == 0 && isSymbol(t[i], ",")) {
            out.push_back({from, i});
            from = i + 1;
        }
    }
    out.push_back({from, e});
    return out;
}

// What an expression gives: surely a number, the type of one of its
// operands (a range of the tokens), or nothing known.
struct Typed {
    enum Kind { Unknown, Number, Operand } kind = Unknown;
    Range operand{0, 0};
};

// A token that ends an operand, so a + or - after it adds or subtracts.
bool endsOperand(const SqlToken& t) {
    return t.kind == SqlToken::Word || t.kind == SqlToken::QuotedName || t.kind == SqlToken::Number ||
           t.kind == SqlToken::String || t.kind == SqlToken::Param || isSymbol(t, ")");
}

Typed classify(const Tokens& t, size_t b, size_t e);

// A call `name(args)`, or an analytic one `name(args) OVER (...)`.
Typed classifyCall(const Tokens& t, size_t b, size_t last) {
    const size_t open = nextSignificant(t, b + 1, last + 1);
    if (open > last || !isSymbol(t[open], "("))
        return {};
    const size_t close = closing(t, open, last + 1);
    if (close > last)
        return {};
    if (close != last) {
        const size_t over = nextSignificant(t, close + 1, last + 1);
        if (over > last || !isWord(t[over], "OVER"))
            return {};
        const size_t window = nextSignificant(t, over + 1, last + 1);
        if (window > last || !isSymbol(t[window], "(") || closing(t, window, last + 1) != last)
            return {};
    }
    const std::vector<Range> args = splitAtCommas(t, open + 1, close);
    // The functions the connection registers itself come quoted ("TRUNC").
    SqlToken name = t[b];
    if (name.kind == SqlToken::QuotedName) {
        name.kind = SqlToken::Word;
        name.text = name.text.mid(1, name.text.size() - 2);
    }
    if (isWordIn(name, {"COUNT", "SUM", "AVG", "ABS", "MOD", "TO_NUMBER", "SIGN", "CEIL", "FLOOR",
                        "POWER", "SQRT", "EXP", "LN", "LENGTH", "INSTR", "ROW_NUMBER", "RANK", "DENSE_RANK",
                        "STDDEV", "VARIANCE", "MONTHS_BETWEEN", "VORNA_DIV", "VORNA_DATE_DIFF", "VORNA_EXTRACT"}))
        return {Typed::Number, {}};
    // A sum the engine decides by its values at run time (a date or a
    // number): a number when both its terms are.
    if (isWordIn(name, {"VORNA_PLUS", "VORNA_MINUS"}) && args.size() == 2) {
        const bool numbers = classify(t, args[0].b, args[0].e).kind == Typed::Number &&
                             classify(t, args[1].b, args[1].e).kind == Typed::Number;
        return numbers ? Typed{Typed::Number, {}} : Typed{};
    }
    // The type of the first argument: TRUNC and ROUND of a date are dates,
    // NVL of a text a text whatever takes the place of a null.
    const bool firstArgument = (isWordIn(name, {"MIN", "MAX"}) && args.size() == 1) ||
                               (isWordIn(name, {"TRUNC", "ROUND"}) && args.size() <= 2) ||
                               (isWord(name, "NVL") && args.size() == 2);
    if (!firstArgument)
        return {};
    const Typed first = classify(t, args[0].b, args[0].e);
    if (first.kind != Typed::Unknown)
        return first;
    return {Typed::Operand, args[0]};
}

Typed classify(const Tokens& t, size_t b, size_t e) {
    b = nextSignificant(t, b, e);
    const size_t last = lastSignificant(t, b, e);
    if (b >= e || last == e)
        return {};
    if (b == last)
        return t[b].kind == SqlToken::Number ? Typed{Typed::Number, {}} : Typed{};
    // (expression), but not a subquery.
    if (isSymbol(t[b], "(") && closing(t, b, e) == last) {
        const size_t inner = nextSignificant(t, b + 1, last);
        if (inner < last && isWord(t[inner], "SELECT"))
            return {};
        return classify(t, b + 1, last);
    }
    // The operators outside parentheses: any other word or operator there
    // (CASE, ||, comparisons...) leaves the type unknown.
    std::vector<size_t> additive;
    bool multiplicative = false;
    int depth = 0;
    const SqlToken* previous = nullptr;
    for (size_t i = b; i <= last; ++i) {
        const SqlToken& tok = t[i];
        if (!significant(tok))
            continue;
        if (isSymbol(tok, "("))
            ++depth;
        else if (isSymbol(tok, ")"))
            --depth;
        else if (depth == 0 && tok.kind == SqlToken::Symbol) {
            const bool binary = previous && endsOperand(*previous);
            if ((isSymbol(tok, "+") || isSymbol(tok, "-")) && binary)
                additive.push_back(i);
            else if ((isSymbol(tok, "*") || isSymbol(tok, "/")) && binary)
                multiplicative = true;
            else if (!(isSymbol(tok, "-") && !binary) && !isSymbol(tok, "."))
                return {};
        }
        previous = &tok;
    }
    if (!additive.empty()) {
        // A date plus a number is a date: a sum is a number when all its
        // terms are.
        size_t from = b;
        additive.push_back(last + 1);
        for (size_t op : additive) {
            if (classify(t, from, op).kind != Typed::Number)
                return {};
            from = op + 1;
        }
        return {Typed::Number, {}};
    }
    // Only numbers multiply and divide.
    if (multiplicative)
        return {Typed::Number, {}};
    if (isSymbol(t[b], "-")) {
        const Typed negated = classify(t, b + 1, last + 1);
        return negated.kind == Typed::Number ? negated : Typed{};
    }
    if (t[b].kind == SqlToken::Word || t[b].kind == SqlToken::QuotedName)
        return classifyCall(t, b, last);
    return {};
}

QString text(const Tokens& t, size_t b, size_t e);

// The engine's own words that end a select list.
bool endsSelectList(const SqlToken& t) {
    return isWordIn(t, {"FROM", "UNION", "INTERSECT", "EXCEPT", "ORDER", "GROUP", "WHERE", "HAVING", "LIMIT",
                        "INTO", "WINDOW"}) ||
           isSymbol(t, ";");
}

struct Probe {
    const Tokens& t;
    bool changed = false;

    QString marker() const {
        return QStringLiteral("(SELECT N FROM temp.%1)").arg(QLatin1String(kNumberTypeTable));
    }

    // One select-list item: its expression, then its alias if it has one.
    QString item(size_t b, size_t e) {
        const size_t last = lastSignificant(t, b, e);
        if (last == e)
            return text(t, b, e);
        size_t exprEnd = e;
        if ((t[last].kind == SqlToken::Word || t[last].kind == SqlToken::QuotedName) &&
            !isWordIn(t[last], {"END", "NULL"})) {
            const size_t before = lastSignificant(t, b, last);
            if (before != last && (isWord(t[before], "AS") || (endsOperand(t[before]) && !isWord(t[before], "DISTINCT"))))
                exprEnd = isWord(t[before], "AS") ? before : last;
        }
        const Typed typed = classify(t, b, exprEnd);
        if (typed.kind == Typed::Number) {
            changed = true;
            return QLatin1Char(' ') + marker() + QLatin1Char(' ') + text(t, exprEnd, e);
        }
        if (typed.kind == Typed::Operand) {
            changed = true;
            return QStringLiteral(" (") + rewrite(typed.operand.b, typed.operand.e) + QStringLiteral(") ") +
                   text(t, exprEnd, e);
        }
        return rewrite(b, e);
    }

    QString rewrite(size_t b, size_t e) {
        QString out;
        size_t i = b;
        while (i < e) {
            if (!isWord(t[i], "SELECT")) {
                out += t[i++].text;
                continue;
            }
            out += t[i++].text;
            // Hints, DISTINCT and ALL come before the list.
            while (i < e && (!significant(t[i]) || isWordIn(t[i], {"DISTINCT", "ALL", "UNIQUE"})))
                out += t[i++].text;
            size_t end = i;
            int depth = 0;
            for (; end < e; ++end) {
                if (isSymbol(t[end], "("))
                    ++depth;
                else if (isSymbol(t[end], ")") && depth-- == 0)
                    break;
                else if (depth == 0 && endsSelectList(t[end]))
                    break;
            }
            const std::vector<Range> items = splitAtCommas(t, i, end);
            for (size_t n = 0; n < items.size(); ++n) {
                if (n > 0)
                    out += QLatin1Char(',');
                out += item(items[n].b, items[n].e);
            }
            i = end;
        }
        return out;
    }
};

QString text(const Tokens& t, size_t b, size_t e) {
    QString out;
    for (size_t i = b; i < e; ++i)
        out += t[i].text;
    return out;
}

} // namespace

QString NumericTypingProbe(const QString& statement) {
    const Tokens tokens = TokenizeSql(statement);
    Probe probe{tokens};
    const QString out = probe.rewrite(0, tokens.size());
    return probe.changed ? out : QString();
}

std::vector<bool> NumericComputedColumns(sqlite3* db, sqlite3_stmt* statement) {
    const int n = sqlite3_column_count(statement);
    std::vector<bool> out(static_cast<size_t>(n), false);
    bool computed = false;
    for (int i = 0; i < n && !computed; ++i)
        computed = sqlite3_column_decltype(statement, i) == nullptr;
    if (!computed)
        return out;
    const QByteArray probe = NumericTypingProbe(QString::fromUtf8(sqlite3_sql(statement))).toUtf8();
    if (probe.isEmpty())
        return out;
    sqlite3_stmt* typed = nullptr;
    if (sqlite3_prepare_v2(db, probe.constData(), static_cast<int>(probe.size()), &typed, nullptr) == SQLITE_OK &&
        typed && sqlite3_column_count(typed) == n) {
        for (int i = 0; i < n; ++i) {
            const char* decl = sqlite3_column_decltype(typed, i);
            out[static_cast<size_t>(i)] = sqlite3_column_decltype(statement, i) == nullptr && decl &&
                                          IsNumericType(FieldTypeFromDeclared(decl));
        }
    }
    sqlite3_finalize(typed);
    return out;
}

} // namespace vorna

