#include "platform/db/drivers/sqlite/oracle_adapter.h"

#include "platform/db/database_error.h"
#include "platform/db/role_statement.h"
#include "platform/db/sql_lexer.h"

#include <vector>

namespace vorna {

namespace {

using Tokens = std::vector<SqlToken>;

bool isWord(const SqlToken& t, const char* w) {
    return t.kind == SqlToken::Word && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}

bool isSymbol(const SqlToken& t, const char* s) {
    return t.kind == SqlToken::Symbol && t.text == QLatin1String(s);
}

bool isBlank(const SqlToken& t) { return t.kind == SqlToken::Space || t.kind == SqlToken::Comment; }

// Index of the next token that is not blank, or size().
size_t nextSolid(const Tokens& t, size_t i) {
    while (i < t.size() && isBlank(t[i]))
        ++i;
    return i;
}

QString sqlQuote(const QString& s) {
    QString out = s;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString identifierText(const SqlToken& t) { return RoleNameText(t); }

// Whether two characters would run into one token of the engine if nothing
// stood between them: words and numbers with each other, quotes with words
// and quotes ('a''b' is one literal, x'41' a blob), a marker's digits with
// a number, and the operators and comment openers of two characters.
bool glues(QChar a, QChar b) {
    auto solid = [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#') ||
               c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') ||
               (c.unicode() >= 0x80 && !c.isSpace());
    };
    if (solid(a) && solid(b))
        return true;
    if ((a == QLatin1Char('.') && b.isDigit()) || (a.isDigit() && b == QLatin1Char('.')))
        return true;
    if ((a == QLatin1Char('?') || a == QLatin1Char(':') || a == QLatin1Char('@')) && solid(b))
        return true;
    static const char* const pairs[] = {"--", "/*", "*/", "||", "<=", "<>", "<<", ">=", ">>", "!=", "=="};
    for (const char* p : pairs)
        if (a == QLatin1Char(p[0]) && b == QLatin1Char(p[1]))
            return true;
    return false;
}

// The engine reads these as markers of its own ("?", "?7", "@x", "$x",
// "#x", ":€"), bound by nothing the caller named, or as quotes of names
// ([x], `x`) that would hide from the adapter what the engine reads. The
// server refuses them all.
bool isForeignSymbol(const SqlToken& t) {
    if (t.kind != SqlToken::Symbol)
        return false;
    static const char* const marks[] = {"?", "@", "$", "#", ":", "[", "]", "`"};
    for (const char* m : marks)
        if (t.text == QLatin1String(m))
            return true;
    return false;
}

class Adapter {
public:
    Adapter(const RoutineLookup& routines, const SessionTableLookup& sessionTables)
        : routines_(routines), sessionTables_(sessionTables) {}

    AdaptedSql run(const QString& sql) {
        Tokens tokens = TokenizeSql(sql);
        if (auto role = routines_(QStringLiteral("SYS.SET_ROLE")))
            roleRoutine_ = role->sqliteName;
        for (const SqlToken& t : tokens) {
            if (t.kind == SqlToken::QuotedName)
                out_.quotedNames.insert(identifierText(t));
            if (t.kind == SqlToken::Param)
                paramIndex(t.text);
        }
        const size_t first = nextSolid(tokens, 0);
        if (first < tokens.size() && (isWord(tokens[first], "BEGIN") || isWord(tokens[first], "DECLARE"))) {
            out_.procedural = true;
            block(tokens, first);
        } else if (const std::optional<RoleStatement> role = ReadRoleStatement(tokens, first)) {
            out_.procedural = true;
            setRole(tokens, *role);
        } else {
            out_.statements.append(statement(tokens, 0, tokens.size()));
        }
        return out_;
    }

private:
    int paramIndex(const QString& name) {
        for (int i = 0; i < out_.paramNames.size(); ++i)
            if (out_.paramNames[i].compare(name, Qt::CaseInsensitive) == 0)
                return i + 1;
        out_.paramNames.append(name);
        return static_cast<int>(out_.paramNames.size());
    }

    // A dotted name starting at i: Word(.Word)*; returns the index after it.
    size_t dottedName(const Tokens& t, size_t i, QString* name) const {
        *name = t[i].text;
        size_t j = i + 1;
        while (j + 1 < t.size() && isSymbol(t[j], ".") &&
               (t[j + 1].kind == SqlToken::Word || t[j + 1].kind == SqlToken::QuotedName)) {
            *name += QLatin1Char('.') + identifierText(t[j + 1]);
            j += 2;
        }
        return j;
    }

    // "SCHEMA.TABLE" at i naming a session-private table: the connection's
    // own table to write instead, and the index of the table's token.
    std::optional<std::pair<QString, size_t>> sessionTableAt(const Tokens& t, size_t i, size_t to) const {
        if (!sessionTables_)
            return std::nullopt;
        const size_t dot = nextSolid(t, i + 1);
        if (dot >= to || !isSymbol(t[dot], "."))
            return std::nullopt;
        const size_t at = nextSolid(t, dot + 1);
        if (at >= to || (t[at].kind != SqlToken::Word && t[at].kind != SqlToken::QuotedName))
            return std::nullopt;
        // Unquoted names are upper case on the server; quoted ones as written.
        auto part = [](const SqlToken& tok) {
            return tok.kind == SqlToken::Word ? tok.text.toUpper() : identifierText(tok);
        };
        if (auto table = sessionTables_(part(t[i]) + QLatin1Char('.') + part(t[at])))
            return std::make_pair(*table, at);
        return std::nullopt;
    }

    // One ORDER BY list being written: where it began, and of its current
    // term where the term's text ends in the output, whether it names its
    // null ordering and the direction it ends with.
    struct OrderBy {
        size_t depth;
        qsizetype termEnd = -1;
        bool nulls = false;
        bool descending = false;
    };

    // Words that end an ORDER BY list at its own bracket depth.
    static bool endsOrderBy(const SqlToken& tok) {
        static const char* const words[] = {"LIMIT", "OFFSET", "FETCH", "FOR",   "ROWS",
                                            "RANGE", "GROUPS", "UNION", "INTERSECT", "EXCEPT",
                                            "MINUS"};
        for (const char* w : words)
            if (isWord(tok, w))
                return true;
        return false;
    }

    // Gives the term the server's null ordering unless it names its own.
    static void finishTerm(QString& out, std::vector<OrderBy>& orders, OrderBy& o) {
        if (o.termEnd >= 0 && !o.nulls) {
            const QString clause = o.descending ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST");
            const qsizetype at = o.termEnd;
            out.insert(at, clause);
            for (OrderBy& other : orders)
                if (other.termEnd >= at && &other != &o)
                    other.termEnd += clause.size();
        }
        o.termEnd = -1;
        o.nulls = false;
        o.descending = false;
    }

    // The role routine takes a password: called from a query it would show
    // it in the column's heading and in traces. SET ROLE is its only way in.
    bool isRoleRoutine(const RoutineRef& r) const {
        return roleRoutine_ && r.sqliteName.compare(*roleRoutine_, Qt::CaseInsensitive) == 0;
    }

    static EDatabaseError roleRoutineError() {
        return EDatabaseError(QStringLiteral("ORA-00904: SYS.SET_ROLE: invalid identifier; a role is enabled with "
                                             "SET ROLE ... IDENTIFIED BY ..."));
    }

    // A name the server allows with '#' in it ("EMP#"): the engine would
    // read "#..." as a marker of its own, so the name is written quoted, in
    // upper case as the server keeps an unquoted name.
    QString wordText(const SqlToken& tok) {
        if (!tok.text.contains(QLatin1Char('#')))
            return tok.text;
        const QString name = tok.text.toUpper();
        out_.quotedNames.insert(name);
        return QLatin1Char('"') + name + QLatin1Char('"');
    }

    // What a plain statement may not hold: the engine's own markers, and
    // the role routine under the engine's name for it.
    void refuseForeignText(const Tokens& t, size_t from, size_t to) const {
        for (size_t i = from; i < to; ++i) {
            if (isForeignSymbol(t[i]))
                throw EDatabaseError(QStringLiteral("ORA-00911: invalid character '%1'").arg(t[i].text));
            if (roleRoutine_ && (t[i].kind == SqlToken::Word || t[i].kind == SqlToken::QuotedName) &&
                identifierText(t[i]).compare(*roleRoutine_, Qt::CaseInsensitive) == 0)
                throw roleRoutineError();
        }
    }

    // Where the text written for a token is not the token itself (a
    // rewrite, or nothing for a dropped TABLE( and its ")"), neighbours meet
    // that the statement kept apart; a blank keeps them apart still, so that
    // 'a'TABLE('b') stays two literals and :n)1 a marker and a number.
    static void keepApart(QString& out, qsizetype before, bool verbatim, bool& changedBefore) {
        if (out.size() == before) {
            changedBefore = true;
            return;
        }
        if ((!verbatim || changedBefore) && before > 0 && glues(out.at(before - 1), out.at(before)))
            out.insert(before, QLatin1Char(' '));
        changedBefore = !verbatim;
    }

    // Adapts the tokens [from, to) of one plain statement.
    QString statement(const Tokens& t, size_t from, size_t to) {
        refuseForeignText(t, from, to);
        QString out;
        bool changedBefore = false;
        std::vector<bool> dropClose;  // for each open bracket: drop its ")"
        std::vector<OrderBy> orders;
        bool pendingTableOpen = false;
        const SqlToken* prevSolid = nullptr;
        for (size_t i = from; i < to; ++i) {
            const SqlToken& tok = t[i];
            if (!isBlank(tok) && !orders.empty()) {
                const size_t depth = dropClose.size();
                if (isSymbol(tok, ")") || isSymbol(tok, ";")) {
                    while (!orders.empty() && orders.back().depth >= depth) {
                        finishTerm(out, orders, orders.back());
                        orders.pop_back();
                    }
                } else if (orders.back().depth == depth && isSymbol(tok, ",")) {
                    finishTerm(out, orders, orders.back());
                } else if (orders.back().depth == depth && endsOrderBy(tok)) {
                    finishTerm(out, orders, orders.back());
                    orders.pop_back();
                }
            }
            const bool afterDot = prevSolid && isSymbol(*prevSolid, ".");
            const qsizetype before = out.size();
            const size_t at = i;
            std::optional<std::pair<QString, size_t>> sessionTable;
            if (!afterDot && (tok.kind == SqlToken::Word || tok.kind == SqlToken::QuotedName))
                sessionTable = sessionTableAt(t, i, to);
            if (sessionTable) {
                out += QStringLiteral("temp.\"%1\"").arg(sessionTable->first);
                i = sessionTable->second;
            } else {
                switch (tok.kind) {
                case SqlToken::Param: {
                    const QString placeholder = QLatin1Char('?') + QString::number(paramIndex(tok.text));
                    // The server writes a number joined to a text as its own
                    // digits ("1 - ..."); the engine would write a bound float
                    // as "1.0". Only the concatenated use is converted, so the
                    // same parameter stays a number everywhere else.
                    const size_t n = nextSolid(t, i + 1);
                    const bool concatenated = (prevSolid && isSymbol(*prevSolid, "||")) ||
                                              (n < to && isSymbol(t[n], "||"));
                    out += concatenated ? QStringLiteral("vorna_text(%1)").arg(placeholder) : placeholder;
                    break;
                }
                case SqlToken::Symbol:
                    if (tok.text == QLatin1String("(")) {
                        dropClose.push_back(pendingTableOpen);
                        if (!pendingTableOpen)
                            out += tok.text;
                        pendingTableOpen = false;
                    } else if (tok.text == QLatin1String(")")) {
                        const bool drop = !dropClose.empty() && dropClose.back();
                        if (!dropClose.empty())
                            dropClose.pop_back();
                        if (!drop)
                            out += tok.text;
                    } else {
                        out += tok.text;
                    }
                    break;
                case SqlToken::Word:
                    i = word(t, i, to, afterDot, out, pendingTableOpen);
                    break;
                default:
                    out += tok.text;
                    break;
                }
            }
            keepApart(out, before, i == at && QStringView(out).mid(before) == tok.text, changedBefore);
            if (isBlank(t[i]))
                continue;
            const size_t depth = dropClose.size();
            for (OrderBy& o : orders) {
                o.termEnd = out.size();
                if (o.depth != depth) {
                    o.descending = false;  // the term goes on inside brackets
                } else if (isWord(t[i], "NULLS")) {
                    o.nulls = true;
                } else {
                    o.descending = isWord(t[i], "DESC");
                }
            }
            if (isWord(t[i], "BY") && prevSolid && isWord(*prevSolid, "ORDER"))
                orders.push_back(OrderBy{depth});
            prevSolid = &t[i];
        }
        while (!orders.empty()) {
            finishTerm(out, orders, orders.back());
            orders.pop_back();
        }
        return out.trimmed();
    }

    // One word of a plain statement at i; returns the index of the last
    // token it consumed.
    size_t word(const Tokens& t, size_t i, size_t to, bool afterDot, QString& out, bool& pendingTableOpen) {
        const SqlToken& tok = t[i];
        if (afterDot) {
            out += wordText(tok);
            return i;
        }
        QString name;
        const size_t end = dottedName(t, i, &name);
        const size_t afterName = nextSolid(t, end);
        const bool called = afterName < to && isSymbol(t[afterName], "(");
        // A one-part name is a routine only where it is called, so a
        // column named like a function stays a column.
        const bool candidate = called || name.contains(QLatin1Char('.'));
        if (auto r = candidate ? routines_(name.toUpper()) : std::nullopt) {
            if (isRoleRoutine(*r))
                throw roleRoutineError();
            out += QLatin1Char('"') + r->sqliteName + QLatin1Char('"');
            if (!called)
                out += QLatin1String("()");
            return end - 1;
        }
        const size_t n = nextSolid(t, i + 1);
        const bool nextIsDot = n < to && isSymbol(t[n], ".");
        if (isWord(tok, "TABLE") && n < to && isSymbol(t[n], "(")) {
            // TABLE(f(...)): the function itself is the table source.
            pendingTableOpen = true;
            return n - 1;
        }
        if (!nextIsDot && isWord(tok, "SYSDATE"))
            out += QLatin1String("vorna_sysdate()");
        else if (!nextIsDot && isWord(tok, "USER"))
            out += QLatin1String("vorna_user()");
        else if (isWord(tok, "MINUS"))
            out += QLatin1String("EXCEPT");
        else if (isWord(tok, "DELETE") && n < to && !isWord(t[n], "FROM"))
            out += tok.text + QLatin1String(" FROM");
        else
            out += wordText(tok);
        return i;
    }

    // BEGIN stmt; stmt; ... END;  — each statement in order.
    void block(const Tokens& t, size_t beginAt) {
        if (isWord(t[beginAt], "DECLARE"))
            throw EDatabaseError(QStringLiteral("PLS-00103: declarations are not supported in blocks"));
        size_t i = beginAt + 1;
        int depth = 0;
        size_t start = i;
        bool ended = false;
        for (; i < t.size(); ++i) {
            const SqlToken& tok = t[i];
            if (isSymbol(tok, "("))
                ++depth;
            else if (isSymbol(tok, ")"))
                --depth;
            else if (depth == 0 && isSymbol(tok, ";")) {
                blockStatement(t, start, i);
                start = i + 1;
            } else if (depth == 0 && isWord(tok, "END") && nextSolid(t, start) == i) {
                ended = true;
                break;
            }
        }
        if (!ended)
            throw EDatabaseError(QStringLiteral("PLS-00103: Encountered the end of the block without END"));
        // END [label] [;] and nothing after it.
        size_t n = nextSolid(t, i + 1);
        if (n < t.size() && t[n].kind == SqlToken::Word)
            n = nextSolid(t, n + 1);
        if (n < t.size() && isSymbol(t[n], ";"))
            n = nextSolid(t, n + 1);
        if (n < t.size())
            throw TextAfterStatementError(joined(t, n, t.size()));
    }

    static QString joined(const Tokens& t, size_t from, size_t to) {
        QString text;
        for (size_t i = from; i < to; ++i)
            text += t[i].text;
        return text;
    }

    void blockStatement(const Tokens& t, size_t from, size_t to) {
        const size_t first = nextSolid(t, from);
        if (first >= to)
            return;
        const SqlToken& head = t[first];
        if (isWord(head, "NULL") && nextSolid(t, first + 1) >= to)
            return;
        static const char* const dml[] = {"SELECT", "INSERT", "UPDATE", "DELETE", "MERGE", "WITH"};
        for (const char* w : dml) {
            if (isWord(head, w)) {
                out_.statements.append(statement(t, first, to));
                return;
            }
        }
        if (head.kind != SqlToken::Word)
            throw EDatabaseError(QStringLiteral("PLS-00103: unexpected '%1' in block").arg(head.text));
        QString name;
        const size_t end = dottedName(t, first, &name);
        auto r = routines_(name.toUpper());
        if (!r)
            throw EDatabaseError(
                QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(name.toUpper()));
        if (isRoleRoutine(*r))
            throw roleRoutineError();
        QString call = QStringLiteral("SELECT \"%1\"").arg(r->sqliteName);
        const size_t n = nextSolid(t, end);
        if (n < to && isSymbol(t[n], "("))
            call += statement(t, n, to);
        else if (n < to)
            throw EDatabaseError(QStringLiteral("PLS-00103: unexpected '%1' after %2").arg(t[n].text, name));
        else
            call += QLatin1String("()");
        out_.statements.append(call);
    }

    // SET ROLE name [IDENTIFIED BY password], as ReadRoleStatement reads it.
    // The messages never quote the statement: a mistyped IDENTIFIED would
    // put the password into them.
    void setRole(const Tokens& t, const RoleStatement& s) {
        switch (s.status) {
        case RoleStatement::Accepted:
            break;
        case RoleStatement::MissingRole:
            throw EDatabaseError(QStringLiteral("ORA-00990: missing or invalid privilege"));
        case RoleStatement::NotEnded:
            throw EDatabaseError(QStringLiteral("ORA-00933: SQL command not properly ended"));
        case RoleStatement::MissingBy:
            throw EDatabaseError(QStringLiteral("ORA-00924: missing BY keyword"));
        case RoleStatement::MissingPassword:
        case RoleStatement::InvalidPassword:
            // A password is one word or one quoted name; anything after it
            // (an unquoted password starting with a digit, say) is refused.
            throw EDatabaseError(QStringLiteral("ORA-00988: missing or invalid password(s)"));
        case RoleStatement::UnterminatedName:
            throw EDatabaseError(QStringLiteral("ORA-01740: missing double quote in identifier"));
        }
        const QString role = identifierText(t[s.role]);
        const bool hasPassword = s.password != RoleStatement::npos;
        auto r = routines_(QStringLiteral("SYS.SET_ROLE"));
        if (!r)
            throw EDatabaseError(
                QStringLiteral("ORA-01924: role '%1' not granted or does not exist").arg(role.toUpper()));
        out_.statements.append(QStringLiteral("SELECT \"%1\"(%2, %3)")
                                   .arg(r->sqliteName, sqlQuote(role.toUpper()),
                                        hasPassword ? sqlQuote(identifierText(t[s.password]))
                                                    : QStringLiteral("NULL")));
    }

    const RoutineLookup& routines_;
    const SessionTableLookup& sessionTables_;
    std::optional<QString> roleRoutine_;  // the engine's name of SYS.SET_ROLE
    AdaptedSql out_;
};

} // namespace

AdaptedSql AdaptOracleSql(const QString& sql, const RoutineLookup& routines,
                          const SessionTableLookup& sessionTables) {
    return Adapter(routines, sessionTables).run(sql);
}

EDatabaseError TextAfterStatementError(const QString& rest) {
    QString shown = MaskSecrets(rest).simplified();
    constexpr int kShown = 40;
    if (shown.size() > kShown)
        shown = shown.left(kShown) + QChar(0x2026);
    return EDatabaseError(QStringLiteral("ORA-00933: SQL command not properly ended: \"%1\" follows the "
                                         "statement; run one statement at a time")
                              .arg(shown));
}

QString SqliteRoutineName(const QString& oracleName) {
    return oracleName.toUpper().replace(QLatin1Char('.'), QLatin1String("__"));
}

} // namespace vorna
