/*
 * Rewrites one statement's expressions so the embedded engine answers as the server would. The
 * statement is tokenized, and a Translator walks the tokens with a single cursor `i_`, copying
 * blanks, keywords and punctuation through unchanged. Operands are parsed by recursive descent
 * (sequence, comparison, sum, term, factor, primary, named), and each step returns an Expr holding
 * the rewritten text and the result type known before the statement runs. Those types choose the
 * rewrites: date arithmetic and date comparisons become vorna_* calls, quotients are kept from
 * integer division, and || becomes vorna_concat. Cases that cannot be matched throw
 * EDatabaseError, a shared depth counter bounds the recursion, and each step restores `i_` when
 * what follows does not complete its construct.
 */
#include "platform/db/drivers/sqlite/oracle_expressions.h"

#include "platform/db/database_error.h"
#include "platform/db/sql_lexer.h"
#include "platform/db/value_convert.h"

#include <QDateTime>
#include <optional>
#include <vector>

namespace vorna {

namespace {

using Tokens = std::vector<SqlToken>;

// What an expression is known to give before the statement runs.
enum class Ty { Unknown, Null, Number, Text, Date, Timestamp };

// Timestamps count as dates wherever date rules apply, so comparisons and arithmetic treat both
// alike except where Ty::Timestamp is tested on its own.
bool isDate(Ty t) { return t == Ty::Date || t == Ty::Timestamp; }

// A default Expr (Unknown, no literal flags, empty `joined`) stands for any result whose type
// cannot be told from the text, such as a column or a parameter.
struct Expr {
    QString text;
    Ty type = Ty::Unknown;
    // Set for a bare number token and kept through signs and a single-item bracket, so term() can
    // recognise a literal divisor.
    bool numberLiteral = false;
    bool textLiteral = false;       // a text literal, or texts of them joined
    // Keeping the flat operand list lets a chain collapse into one call: 'x' || d || n, with d a
    // date, gives vorna_concat('x', to_char(d), n) rather than nested calls.
    QStringList joined;             // the operands when `text` joins them
};

// Case-insensitive, so select, Select and SELECT all match "SELECT".
bool isWord(const SqlToken& t, const char* w) {
    return t.kind == SqlToken::Word && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}

// Exact match on the whole token, so an operator such as "<=" is found only if the lexer gives it
// as one token.
bool isSymbol(const SqlToken& t, const char* s) { return t.kind == SqlToken::Symbol && t.text == QLatin1String(s); }

// Comments count as blanks, so they are copied into the output and skipped when looking ahead for
// an operand or an operator.
bool isBlank(const SqlToken& t) { return t.kind == SqlToken::Space || t.kind == SqlToken::Comment; }

// Words of the statement's structure, never the name of a value.
bool isKeyword(const SqlToken& t) {
    // A word on this list never starts an operand, except CASE, which startsOperand lets through.
    // Every other Word token is read as a name.
    static const char* const words[] = {
        "SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "AS", "ON", "JOIN", "LEFT", "RIGHT", "INNER", "OUTER",
        "FULL", "CROSS", "NATURAL", "GROUP", "ORDER", "BY", "HAVING", "UNION", "ALL", "DISTINCT", "UNIQUE",
        "EXCEPT", "INTERSECT", "MINUS", "IS", "IN", "LIKE", "ESCAPE", "BETWEEN", "EXISTS", "INSERT", "INTO",
        "VALUES", "UPDATE", "SET", "DELETE", "WHEN", "THEN", "ELSE", "END", "ASC", "DESC", "NULLS", "FIRST",
        "LAST", "LIMIT", "OFFSET", "WITH", "USING", "COLLATE", "GLOB", "REGEXP", "MATCH", "FOR", "OVER",
        "PARTITION", "ROWS", "RANGE", "PRECEDING", "FOLLOWING", "UNBOUNDED", "FETCH", "ONLY", "DEFAULT",
        "CREATE", "TABLE", "INDEX", "VIEW", "DROP", "ALTER", "PRIMARY", "KEY", "REFERENCES", "CHECK",
        "CONSTRAINT", "FOREIGN", "RETURNING", "CONFLICT", "DO", "NOTHING", "ANY", "SOME", "PRIOR", "CONNECT",
        "START", "WINDOW", "RECURSIVE", "MERGE", "MATCHED", "CASE"};
    if (t.kind != SqlToken::Word)
        return false;
    for (const char* w : words)
        if (isWord(t, w))
            return true;
    return false;
}

// Marked noreturn, so callers can use it inside an expression branch without a return after it.
// Each refusal message gets the same suffix.
[[noreturn]] void refuse(const QString& what) {
    throw EDatabaseError(what + QStringLiteral(" (the embedded engine cannot answer it as the server does)"));
}

// Drops the first and last character, so callType sees a quoted function name without its quotes.
// Quotes inside the name are left as they are.
QString unquoted(const SqlToken& t) {
    if (t.kind == SqlToken::QuotedName)
        return t.text.mid(1, t.text.size() - 2);
    return t.text;
}

// For example, call("vorna_div", {"x", "2"}) gives "vorna_div(x, 2)".
QString call(const char* fn, std::initializer_list<QString> args) {
    QStringList list(args);
    return QLatin1String(fn) + QLatin1Char('(') + list.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Doubles each single quote before wrapping: it's becomes 'it''s'.
QString sqlQuote(const QString& s) {
    QString out = s;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

// The type a function gives, by its name and its arguments' types.
Ty callType(const QString& name, const std::vector<Expr>& args) {
    static const char* const dates[] = {"TO_DATE", "ADD_MONTHS", "LAST_DAY", "NEXT_DAY", "VORNA_SYSDATE",
                                        "VORNA_DATE_ADD"};
    static const char* const timestamps[] = {"VORNA_SYSTIMESTAMP", "TO_TIMESTAMP"};
    static const char* const numbers[] = {
        "TO_NUMBER", "LENGTH", "INSTR", "MOD", "ABS", "SIGN", "CEIL", "FLOOR", "POWER", "MONTHS_BETWEEN",
        "COUNT", "SUM", "AVG", "VORNA_EXTRACT", "VORNA_DIV", "VORNA_DATE_DIFF", "SQRT", "EXP", "LN"};
    static const char* const texts[] = {"TO_CHAR", "SUBSTR", "UPPER", "LOWER", "LPAD", "RPAD", "REPLACE",
                                        "TRANSLATE", "TRIM", "LTRIM", "RTRIM", "REGEXP_SUBSTR",
                                        "REGEXP_REPLACE", "VORNA_TEXT", "VORNA_CONCAT", "VORNA_USER",
                                        "INITCAP", "CHR"};
    auto in = [&name](const auto& list) {
        for (const char* w : list)
            if (name == QLatin1String(w))
                return true;
        return false;
    };
    if (in(dates))
        return Ty::Date;
    if (in(timestamps))
        return Ty::Timestamp;
    if (in(numbers))
        return Ty::Number;
    if (in(texts))
        return Ty::Text;
    // ROUND(x, 'MM') with x of unknown type is a Date because of its text format argument, while
    // ROUND(x, 2) stays Unknown.
    if (name == QLatin1String("TRUNC") || name == QLatin1String("ROUND")) {
        if (args.empty())
            return Ty::Unknown;
        if (isDate(args[0].type))
            return Ty::Date;
        if (args[0].type == Ty::Number)
            return Ty::Number;
        // A format model is given to dates only.
        if (args.size() == 2 && args[1].type == Ty::Text)
            return Ty::Date;
        return Ty::Unknown;
    }
    // Any date argument makes the result a Date. NVL(1, 2) is a Number; NVL(col, 0) takes col's
    // Unknown; NVL('a', col) is Text.
    if (name == QLatin1String("NVL") || name == QLatin1String("COALESCE") || name == QLatin1String("GREATEST") ||
        name == QLatin1String("LEAST") || name == QLatin1String("NULLIF") || name == QLatin1String("MIN") ||
        name == QLatin1String("MAX")) {
        bool allNumbers = !args.empty();
        for (const Expr& a : args) {
            if (isDate(a.type))
                return Ty::Date;
            allNumbers = allNumbers && a.type == Ty::Number;
        }
        if (allNumbers)
            return Ty::Number;
        // A NULL first argument gives Unknown rather than Null, because the later arguments decide
        // the value.
        return args.empty() ? Ty::Unknown : args[0].type == Ty::Null ? Ty::Unknown : args[0].type;
    }
    // The first result argument decides: DECODE(x, 1, 'a', 'b') is Text.
    if (name == QLatin1String("DECODE") && args.size() >= 3)
        return args[2].type == Ty::Null ? Ty::Unknown : args[2].type;
    return Ty::Unknown;
}

// Holds a reference to the tokens, which must outlive it. The cursor is never reset, so a second
// run() starts at the end and returns empty text.
class Translator {
public:
    explicit Translator(const Tokens& t) : t_(t) {}

    // With no stop token the top level reads to the end, so a stray ")" or END there is copied as
    // ordinary text.
    QString run() { return sequence(Stop::None).text; }

private:
    // The stop token ends a sequence but is left unconsumed, for the bracket or CASE that opened
    // it to take.
    enum class Stop { None, Paren, End };

    // One list of items separated by commas, and what each item is when
    // it is a single expression.
    struct Seq {
        QString text;
        std::vector<Expr> items;
    };

    bool solidAt(size_t k) const { return k < t_.size() && !isBlank(t_[k]); }

    // Returns t_.size() when only blanks remain, so each caller checks the bound before reading
    // the token.
    size_t nextSolid(size_t k) const {
        while (k < t_.size() && isBlank(t_[k]))
            ++k;
        return k;
    }

    // Blanks from the current token on, consumed.
    QString blanks() {
        QString out;
        while (i_ < t_.size() && isBlank(t_[i_]))
            out += t_[i_++].text;
        return out;
    }

    // Looks ahead without moving `i_`. For "- - 3" both signs are skipped and the Number is found.
    // A Param, "?" or "(" also starts an operand.
    bool startsOperand(size_t k) const {
        // Signs in front of an operand, however many.
        while (k < t_.size() && (isSymbol(t_[k], "-") || isSymbol(t_[k], "+")))
            k = nextSolid(k + 1);
        if (k >= t_.size())
            return false;
        const SqlToken& tok = t_[k];
        switch (tok.kind) {
        case SqlToken::Number:
        case SqlToken::String:
        case SqlToken::QuotedName:
        case SqlToken::Param: return true;
        // CASE is a keyword but opens an expression, which named() parses up to its END.
        case SqlToken::Word: return !isKeyword(tok) || isWord(tok, "CASE");
        case SqlToken::Symbol:
            return isSymbol(tok, "(") || isSymbol(tok, "?");
        default: return false;
        }
    }

    // Each bracket and each sign is a level of recursion here: a statement
    // nested deeper than any written by hand is refused before the stack
    // runs out.
    struct Nesting {
        static constexpr int kMax = 256;
        explicit Nesting(int& depth) : depth_(depth) {
            if (depth_ >= kMax)
                throw EDatabaseError(
                    QStringLiteral("expression nested too deeply (more than %1 levels)").arg(kMax));
            ++depth_;
        }
        ~Nesting() { --depth_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
        int& depth_;
    };

    // Blanks and tokens that do not start an operand are copied, while each operand start goes to
    // comparison() and its rewritten text is appended. Without `assigning`, "SET d = DATE '...'"
    // with d untyped would become "(d) IN (vorna_date_lo(...), vorna_date_hi(...))". With it, the
    // assignment is copied and only the literal is rewritten. WHERE, FROM and RETURNING end the
    // SET list.
    Seq sequence(Stop stop) {
        const Nesting nesting(depth_);
        Seq s;
        int exprs = 0;
        bool other = false;
        Expr last;
        bool assigning = false;  // in an UPDATE's SET list, = assigns
        auto closeItem = [&] {
            // Two expressions in one item, as in "a b", or an expression beside a keyword, leave
            // the item untyped.
            s.items.push_back(exprs == 1 && !other ? last : Expr{});
            exprs = 0;
            other = false;
        };
        while (i_ < t_.size()) {
            const SqlToken& tok = t_[i_];
            if (isBlank(tok)) {
                s.text += tok.text;
                ++i_;
                continue;
            }
            // The stop tests come before the comma and operand tests, so the closing token is
            // never copied or parsed here.
            if (stop == Stop::Paren && isSymbol(tok, ")"))
                break;
            if (stop == Stop::End && isWord(tok, "END"))
                break;
            if (isSymbol(tok, ",")) {
                closeItem();
                s.text += tok.text;
                ++i_;
                continue;
            }
            if (startsOperand(i_)) {
                last = comparison(assigning);
                s.text += last.text;
                ++exprs;
                continue;
            }
            if (isWord(tok, "SET"))
                assigning = true;
            else if (isWord(tok, "WHERE") || isWord(tok, "FROM") || isWord(tok, "RETURNING"))
                assigning = false;
            s.text += tok.text;
            other = true;
            ++i_;
        }
        // The last item is closed even when empty, so "f()" gets one untyped item.
        closeItem();
        return s;
    }

    static bool isComparison(const SqlToken& tok) {
        static const char* const ops[] = {"=", "<>", "!=", "<", ">", "<=", ">="};
        for (const char* op : ops)
            if (isSymbol(tok, op))
                return true;
        return false;
    }

    // Parses one sum, then at most one comparison operator or [NOT] BETWEEN. If the operator has
    // no operand after it, as in "x = ANY (...)" (ANY is a keyword), `i_` goes back before the
    // gap. Only the left side is returned, and sequence() copies the operator.
    Expr comparison(bool assigning) {
        Expr left = sum();
        const size_t save = i_;
        const QString gap = blanks();
        if (i_ < t_.size() && isComparison(t_[i_])) {
            QString op = t_[i_].text;
            ++i_;
            // "^=" comes as two symbols.
            const QString gap2 = blanks();
            if (startsOperand(i_)) {
                Expr right = sum();
                if (assigning && op == QLatin1String("="))
                    return raw(left.text + gap + op + gap2 + right.text);
                // `written` keeps the original spacing and is used as is whenever no rewrite is
                // needed.
                return compare(left, op, right, left.text + gap + op + gap2 + right.text);
            }
        } else if (i_ < t_.size() && (isWord(t_[i_], "BETWEEN") || isWord(t_[i_], "NOT"))) {
            if (auto between = betweenAfter(left, gap))
                return *between;
        }
        i_ = save;
        return left;
    }

    // left [NOT] BETWEEN a AND b, with i_ on NOT or BETWEEN.
    std::optional<Expr> betweenAfter(const Expr& left, const QString& gap) {
        const size_t start = i_;
        QString text = gap;
        bool negated = false;
        if (isWord(t_[i_], "NOT")) {
            text += t_[i_++].text;
            text += blanks();
            if (i_ >= t_.size() || !isWord(t_[i_], "BETWEEN")) {
                i_ = start;
                return std::nullopt;
            }
            negated = true;
        }
        text += t_[i_++].text;
        text += blanks();
        if (!startsOperand(i_)) {
            i_ = start;
            return std::nullopt;
        }
        Expr low = sum();
        const QString gapAnd = blanks();
        if (i_ >= t_.size() || !isWord(t_[i_], "AND")) {
            i_ = start;
            return std::nullopt;
        }
        const QString andText = t_[i_++].text;
        const QString gapHigh = blanks();
        if (!startsOperand(i_)) {
            i_ = start;
            return std::nullopt;
        }
        Expr high = sum();
        const bool boundIsDate = isDate(low.type) || isDate(high.type);
        // A rewrite is needed only when a bound is a date and the left side is not. A NULL left
        // side is kept as written.
        if (!boundIsDate || isDate(left.type) || left.type == Ty::Null)
            return raw(left.text + text + low.text + gapAnd + andText + gapHigh + high.text);
        if (left.type == Ty::Number)
            refuse(QStringLiteral("ORA-00932: inconsistent datatypes: a number compared with a date"));
        // For "col BETWEEN DATE '...' AND '...'", the rewrite gives "(col) BETWEEN
        // vorna_date_lo(<low>) AND vorna_date_hi(to_date(<high>))". The original spacing is
        // dropped.
        return raw(QStringLiteral("(%1) %2BETWEEN %3 AND %4")
                       .arg(left.text, negated ? QStringLiteral("NOT ") : QString(),
                            call("vorna_date_lo", {asDate(low).text}), call("vorna_date_hi", {asDate(high).text})));
    }

    // A text compared with a date is read with the session's date format,
    // as the server converts it.
    static Expr asDate(const Expr& e) {
        if (e.type == Ty::Text)
            return raw(call("to_date", {e.text}), Ty::Date);
        return e;
    }

    // Builds a fresh Expr, so the literal flags and `joined` are cleared whenever a result is
    // wrapped.
    static Expr raw(const QString& text, Ty type = Ty::Unknown) {
        Expr e;
        e.text = text;
        e.type = type;
        return e;
    }

    // No rewrite happens when both sides or neither side is a date, or when either side is the
    // NULL literal; then `written` keeps its spacing. A text side is converted with to_date, a
    // number is refused, and an untyped side is compared against both stored forms below.
    Expr compare(const Expr& l, const QString& op, const Expr& r, const QString& written) {
        const bool ld = isDate(l.type);
        const bool rd = isDate(r.type);
        if (ld == rd || l.type == Ty::Null || r.type == Ty::Null)
            return raw(written);
        const Expr& date = ld ? l : r;
        const Expr& other = ld ? r : l;
        if (other.type == Ty::Number)
            refuse(QStringLiteral("ORA-00932: inconsistent datatypes: a number compared with a date"));
        if (other.type == Ty::Text) {
            const Expr converted = asDate(other);
            return raw(ld ? l.text + QLatin1Char(' ') + op + QLatin1Char(' ') + converted.text
                          : converted.text + QLatin1Char(' ') + op + QLatin1Char(' ') + r.text);
        }
        // The value compared with the date is on the left from here on.
        QString o = op;
        // Mirroring the operator keeps the meaning: "d < x" becomes "x > d". Equality operators
        // need no change.
        if (ld) {
            if (op == QLatin1String("<"))
                o = QStringLiteral(">");
            else if (op == QLatin1String(">"))
                o = QStringLiteral("<");
            else if (op == QLatin1String("<="))
                o = QStringLiteral(">=");
            else if (op == QLatin1String(">="))
                o = QStringLiteral("<=");
        }
        // A stored date is "yyyy-MM-dd" or "yyyy-MM-dd hh:mm:ss": compared as
        // texts, a midnight matches both forms when the bound is the short
        // one from below and the long one from above.
        const QString lo = call("vorna_date_lo", {date.text});
        const QString hi = call("vorna_date_hi", {date.text});
        const QString value = QLatin1Char('(') + other.text + QLatin1Char(')');
        // "col >= D" becomes "(col) >= vorna_date_lo(D)", and "col <= D" becomes "(col) <=
        // vorna_date_hi(D)". By the note above, both a short and a long midnight text of that day
        // then pass.
        if (o == QLatin1String(">=") || o == QLatin1String("<"))
            return raw(value + QLatin1Char(' ') + o + QLatin1Char(' ') + lo);
        if (o == QLatin1String(">") || o == QLatin1String("<="))
            return raw(value + QLatin1Char(' ') + o + QLatin1Char(' ') + hi);
        const bool equal = o == QLatin1String("=");
        // "=" gives "(col) IN (lo, hi)". Both "<>" and "!=" reach here and give NOT IN.
        return raw(QStringLiteral("%1 %2IN (%3, %4)").arg(value, equal ? QString() : QStringLiteral("NOT "), lo, hi));
    }

    // + - || (one level, left to right, as the server binds them)
    Expr sum() {
        Expr acc = term();
        for (;;) {
            const size_t save = i_;
            const QString gap = blanks();
            if (i_ < t_.size() && (isSymbol(t_[i_], "+") || isSymbol(t_[i_], "-") || isSymbol(t_[i_], "||"))) {
                const QString op = t_[i_].text;
                ++i_;
                const QString gap2 = blanks();
                if (startsOperand(i_)) {
                    const Expr r = term();
                    acc = op == QLatin1String("||") ? join(acc, r, acc.text + gap + op + gap2 + r.text)
                                                    : add(acc, op, r, acc.text + gap + op + gap2 + r.text);
                    continue;
                }
            }
            i_ = save;
            return acc;
        }
    }

    // A product stays as written and is typed Number. A nonzero literal divisor is kept inline: "x
    // / 2" becomes "x / 2.0", "x / -2" becomes "x / -2.0", and "x / 2.5" stays unchanged. A
    // bracketed literal such as "(4)" does not parse as a number here, so it goes to vorna_div
    // along with zero and untyped divisors.
    Expr term() {
        Expr acc = factor();
        for (;;) {
            const size_t save = i_;
            const QString gap = blanks();
            if (i_ < t_.size() && (isSymbol(t_[i_], "*") || isSymbol(t_[i_], "/"))) {
                const QString op = t_[i_].text;
                ++i_;
                const QString gap2 = blanks();
                if (startsOperand(i_)) {
                    const Expr r = factor();
                    if (isDate(acc.type) || isDate(r.type))
                        refuse(QStringLiteral("ORA-00932: inconsistent datatypes: a date in a %1")
                                   .arg(op == QLatin1String("*") ? QStringLiteral("product")
                                                                 : QStringLiteral("quotient")));
                    if (op == QLatin1String("*")) {
                        acc = raw(acc.text + gap + op + gap2 + r.text, Ty::Number);
                    } else if (r.numberLiteral && r.text.toDouble() != 0.0) {
                        // A divisor written as a number: the quotient is exact
                        // when the divisor is not an integer to the engine.
                        const bool whole = !r.text.contains(QLatin1Char('.')) && !r.text.contains(QLatin1Char('e')) &&
                                           !r.text.contains(QLatin1Char('E'));
                        acc = raw(acc.text + gap + op + gap2 + r.text + (whole ? QStringLiteral(".0") : QString()),
                                  Ty::Number);
                    } else {
                        acc = raw(call("vorna_div", {acc.text, r.text}), Ty::Number);
                    }
                    continue;
                }
            }
            i_ = save;
            return acc;
        }
    }

    // Each sign takes a nesting level. The operand's type and number-literal flag are kept, but a
    // signed text is no longer a text literal.
    Expr factor() {
        const Nesting nesting(depth_);
        const SqlToken& tok = t_[i_];
        if (isSymbol(tok, "-") || isSymbol(tok, "+")) {
            ++i_;
            const QString gap = blanks();
            const Expr operand = factor();
            if (isDate(operand.type))
                refuse(QStringLiteral("ORA-00932: inconsistent datatypes: a signed date"));
            Expr e = raw(tok.text + gap + operand.text, operand.type == Ty::Null ? Ty::Null : operand.type);
            e.numberLiteral = operand.numberLiteral;
            return e;
        }
        return primary();
    }

    // Cases, in order: d - 1 with d a date gives vorna_date_add(d, -(1)), a Date. d - col with col
    // untyped gives vorna_minus(d, col), left untyped because col may be a date and the result a
    // day count. 1 + d gives vorna_date_add(d, 1). col - d gives vorna_minus(col, d), a Number. 5
    // - d is refused. Two numbers are kept as written.
    Expr add(const Expr& l, const QString& op, const Expr& r, const QString& written) {
        const bool minus = op == QLatin1String("-");
        if (l.type == Ty::Null || r.type == Ty::Null)
            return raw(written, Ty::Null);
        if (l.type == Ty::Number && r.type == Ty::Number)
            return raw(written, Ty::Number);
        if (isDate(l.type) && isDate(r.type)) {
            if (!minus)
                refuse(QStringLiteral("ORA-00975: date + date not allowed"));
            if (l.type == Ty::Timestamp || r.type == Ty::Timestamp)
                refuse(QStringLiteral("a difference of timestamps (an INTERVAL) is not supported"));
            return raw(call("vorna_date_diff", {l.text, r.text}), Ty::Number);
        }
        if (isDate(l.type)) {
            if (minus && r.type == Ty::Unknown)
                return raw(call("vorna_minus", {l.text, r.text}));
            return raw(call("vorna_date_add", {l.text, minus ? QStringLiteral("-(%1)").arg(r.text) : r.text}),
                       Ty::Date);
        }
        if (isDate(r.type)) {
            if (minus && l.type != Ty::Unknown)
                refuse(QStringLiteral("ORA-00932: inconsistent datatypes: a date subtracted from a number"));
            if (minus)
                return raw(call("vorna_minus", {l.text, r.text}), Ty::Number);
            return raw(call("vorna_date_add", {r.text, l.text}), Ty::Date);
        }
        // Numbers and texts in any mix give a Number call. Any untyped operand leaves the call
        // untyped.
        const bool numbers = (l.type == Ty::Number || l.type == Ty::Text) && (r.type == Ty::Number || r.type == Ty::Text);
        return raw(call(minus ? "vorna_minus" : "vorna_plus", {l.text, r.text}), numbers ? Ty::Number : Ty::Unknown);
    }

    // Two text literals stay as written and remain a literal. "'a' || 'b' || col" therefore
    // becomes vorna_concat('a' || 'b', col). Because '' was turned into NULL, which is not a text
    // literal, it always goes into the call.
    Expr join(const Expr& l, const Expr& r, const QString& written) {
        if (l.textLiteral && r.textLiteral) {
            Expr e = raw(written, Ty::Text);
            e.textLiteral = true;
            return e;
        }
        auto operands = [](const Expr& e) {
            if (!e.joined.isEmpty())
                return e.joined;
            // A date joins a text in the session's date format.
            return QStringList{isDate(e.type) ? call("to_char", {e.text}) : e.text};
        };
        Expr e;
        e.joined = operands(l) + operands(r);
        e.text = QStringLiteral("vorna_concat(%1)").arg(e.joined.join(QStringLiteral(", ")));
        e.type = Ty::Text;
        return e;
    }

    // Each branch consumes exactly the tokens it uses. A token no branch handles is consumed alone
    // and copied untyped.
    Expr primary() {
        const SqlToken& tok = t_[i_];
        switch (tok.kind) {
        case SqlToken::Number: {
            ++i_;
            Expr e = raw(tok.text, Ty::Number);
            e.numberLiteral = true;
            return e;
        }
        case SqlToken::String: {
            ++i_;
            // The server knows no empty text: '' is null.
            if (tok.text == QLatin1String("''"))
                return raw(QStringLiteral("NULL"), Ty::Null);
            Expr e = raw(tok.text, Ty::Text);
            e.textLiteral = true;
            return e;
        }
        // The token's text is written after a colon.
        case SqlToken::Param: ++i_; return raw(QLatin1Char(':') + tok.text);
        case SqlToken::Symbol:
            if (isSymbol(tok, "?")) {
                ++i_;
                QString text = tok.text;
                // Only a number token directly after "?" joins it, so "?1" is one placeholder,
                // while in "? 1" the number is left for the caller.
                if (i_ < t_.size() && t_[i_].kind == SqlToken::Number)
                    text += t_[i_++].text;
                return raw(text);
            }
            if (isSymbol(tok, "(")) {
                ++i_;
                const Seq inner = sequence(Stop::Paren);
                if (i_ < t_.size())
                    ++i_;  // ")"
                Expr e = raw(QLatin1Char('(') + inner.text + QLatin1Char(')'));
                // A single item passes its type through the bracket, so "(DATE '...')" still
                // compares as a date. "(1, 2)" stays untyped.
                if (inner.items.size() == 1) {
                    e.type = inner.items[0].type;
                    e.numberLiteral = inner.items[0].numberLiteral;
                }
                return e;
            }
            break;
        case SqlToken::Word:
        case SqlToken::QuotedName: return named();
        default: break;
        }
        ++i_;
        return raw(tok.text);
    }

    // The special words are tried first. Anything else is read as a possibly dotted name, which
    // becomes a call if "(" follows. `n` is the next solid token after this one.
    Expr named() {
        const SqlToken& tok = t_[i_];
        const size_t n = nextSolid(i_ + 1);
        if (tok.kind == SqlToken::Word) {
            if (isWord(tok, "NULL")) {
                ++i_;
                return raw(tok.text, Ty::Null);
            }
            if (isWord(tok, "INTERVAL"))
                refuse(QStringLiteral("INTERVAL values are not supported"));
            // WHEN, THEN and ELSE are keywords and are copied, while the operands between them are
            // parsed and rewritten. The CASE result itself is untyped.
            if (isWord(tok, "CASE")) {
                ++i_;
                const Seq inner = sequence(Stop::End);
                QString text = tok.text + inner.text;
                if (i_ < t_.size())
                    text += t_[i_++].text;  // END
                return raw(text);
            }
            // These are literals only when a string follows. Otherwise DATE or TIMESTAMP falls
            // through and is read as a name.
            if ((isWord(tok, "DATE") || isWord(tok, "TIMESTAMP")) && n < t_.size() &&
                t_[n].kind == SqlToken::String) {
                i_ = n + 1;
                return literal(isWord(tok, "DATE"), t_[n].text);
            }
            if (isWord(tok, "CURRENT_DATE")) {
                ++i_;
                return raw(QStringLiteral("vorna_sysdate()"), Ty::Date);
            }
            if (isWord(tok, "SYSTIMESTAMP") || isWord(tok, "CURRENT_TIMESTAMP") || isWord(tok, "LOCALTIMESTAMP")) {
                ++i_;
                return raw(QStringLiteral("vorna_systimestamp()"), Ty::Timestamp);
            }
            // Without a following "(", EXTRACT is read as an ordinary name.
            if (isWord(tok, "EXTRACT") && n < t_.size() && isSymbol(t_[n], "("))
                return extract(n);
        }
        // A name, dotted, and maybe called.
        QString text = tok.text;
        QString last = unquoted(tok);
        ++i_;
        for (;;) {
            const size_t dot = nextSolid(i_);
            if (dot + 1 < t_.size() && isSymbol(t_[dot], ".") &&
                (t_[dot + 1].kind == SqlToken::Word || t_[dot + 1].kind == SqlToken::QuotedName)) {
                for (size_t k = i_; k <= dot + 1; ++k)
                    text += t_[k].text;
                last = unquoted(t_[dot + 1]);
                i_ = dot + 2;
                continue;
            }
            break;
        }
        const size_t open = nextSolid(i_);
        if (open >= t_.size() || !isSymbol(t_[open], "("))
            return raw(text);
        for (size_t k = i_; k <= open; ++k)
            text += t_[k].text;
        i_ = open + 1;
        const Seq args = sequence(Stop::Paren);
        // "a.id(+)" reaches here with the bare "+" as its argument text, because a sign followed
        // by ")" does not start an operand.
        if (args.text.trimmed() == QLatin1String("+"))
            refuse(QStringLiteral("the (+) outer join is not supported; write it as a LEFT JOIN"));
        text += args.text;
        if (i_ < t_.size())
            text += t_[i_++].text;  // ")"
        // The window clause is appended before the type is decided, so the type still depends only
        // on the name and the argument items.
        text += windowAfterCall();
        return raw(text, callType(last.toUpper(), args.items));
    }

    // OVER (...), WITHIN GROUP (...), KEEP (...) after an aggregate belong to
    // its call.
    QString windowAfterCall() {
        QString text;
        for (;;) {
            const size_t save = i_;
            QString part = blanks();
            size_t k = i_;
            if (k < t_.size() && isWord(t_[k], "WITHIN")) {
                part += t_[k].text;
                ++i_;
                part += blanks();
                if (i_ >= t_.size() || !isWord(t_[i_], "GROUP")) {
                    i_ = save;
                    return text;
                }
                k = i_;
            } else if (k >= t_.size() || !(isWord(t_[k], "OVER") || isWord(t_[k], "KEEP"))) {
                i_ = save;
                return text;
            }
            part += t_[k].text;
            i_ = k + 1;
            part += blanks();
            if (i_ < t_.size() && isSymbol(t_[i_], "(")) {
                ++i_;
                const Seq inner = sequence(Stop::Paren);
                part += QLatin1Char('(') + inner.text;
                if (i_ < t_.size())
                    part += t_[i_++].text;
            } else if (i_ < t_.size() && t_[i_].kind == SqlToken::Word) {
                part += t_[i_++].text;  // OVER window_name
            }
            text += part;
        }
    }

    // DATE 'yyyy-mm-dd' and TIMESTAMP 'yyyy-mm-dd hh24:mi:ss[.ff]' as the
    // engine keeps date-times.
    Expr literal(bool date, const QString& quoted) {
        const QString s = quoted.mid(1, quoted.size() - 2).trimmed();
        QDate d;
        QTime t(0, 0);
        bool ok = false;
        if (date) {
            d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
            ok = d.isValid() && s.size() == 10;
        } else {
            ok = IsoToDateAndTime(s, d, t);
        }
        if (!ok)
            throw EDatabaseError(QStringLiteral("ORA-01861: literal does not match format string: %1 %2")
                                     .arg(date ? QStringLiteral("DATE") : QStringLiteral("TIMESTAMP"), quoted));
        // Without a time zone: DATE '2018-11-04' is that midnight even where
        // the local clocks skipped it.
        QString text = DateTimeToIso(QDateTime(d, t, Qt::UTC));
        if (t.msec() != 0)
            text += QStringLiteral(".%1").arg(t.msec(), 3, 10, QLatin1Char('0'));
        return raw(sqlQuote(text), date ? Ty::Date : Ty::Timestamp);
    }

    // EXTRACT(field FROM value), with i_ on EXTRACT and `open` its bracket.
    Expr extract(size_t open) {
        const size_t fieldAt = nextSolid(open + 1);
        const size_t fromAt = nextSolid(fieldAt + 1);
        if (fromAt >= t_.size() || t_[fieldAt].kind != SqlToken::Word || !isWord(t_[fromAt], "FROM"))
            throw EDatabaseError(QStringLiteral("ORA-00907: missing right parenthesis in EXTRACT"));
        const QString field = t_[fieldAt].text.toUpper();
        static const char* const fields[] = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"};
        bool known = false;
        for (const char* f : fields)
            known = known || field == QLatin1String(f);
        if (!known)
            refuse(QStringLiteral("EXTRACT(%1 FROM ...) is not supported").arg(field));
        i_ = fromAt + 1;
        const Seq source = sequence(Stop::Paren);
        if (i_ < t_.size())
            ++i_;
        const Ty type = source.items.size() == 1 ? source.items[0].type : Ty::Unknown;
        // A DATE has no time fields to the server; a timestamp does.
        const bool timeField = field == QLatin1String("HOUR") || field == QLatin1String("MINUTE") ||
                               field == QLatin1String("SECOND");
        // An untyped source such as a plain column also fails here for HOUR, MINUTE and SECOND,
        // since only a source known to be a timestamp passes.
        if (timeField && type != Ty::Timestamp)
            throw EDatabaseError(
                QStringLiteral("ORA-30076: invalid extract field for extract source: %1 of a DATE").arg(field));
        return raw(call("vorna_extract", {sqlQuote(field), source.text.trimmed()}), Ty::Number);
    }

    // A reference, so a Translator must not outlive the token vector it was given.
    const Tokens& t_;
    // The one cursor shared by every parse method. A method that gives up returns it to where it
    // started.
    size_t i_ = 0;
    // The number of levels currently in use, counted by Nesting.
    int depth_ = 0;
};

} // namespace

// The tokens are local and the Translator is a temporary, so the reference it holds stays valid
// while run() works.
QString TranslateOracleExpressions(const QString& statement) {
    const Tokens tokens = TokenizeSql(statement);
    return Translator(tokens).run();
}

// Statements are rewritten in place, so an exception from one leaves the earlier statements
// already rewritten.
void TranslateOracleExpressions(AdaptedSql& adapted) {
    for (QString& statement : adapted.statements)
        statement = TranslateOracleExpressions(statement);
}

} // namespace vorna
