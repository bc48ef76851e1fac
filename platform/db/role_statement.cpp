#include "platform/db/role_statement.h"

#include "platform/db/database_error.h"

namespace vorna {

namespace {

using Tokens = std::vector<SqlToken>;

constexpr auto kHidden = "********";
// Quotes inside quotes inside quotes: deeper than this a text that speaks of
// roles or passwords is hidden whole instead of read again.
constexpr int kDeepestQuote = 3;

bool isWord(const SqlToken& t, const char* w) {
    return t.kind == SqlToken::Word && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}

bool isBlank(const SqlToken& t) { return t.kind == SqlToken::Space || t.kind == SqlToken::Comment; }

std::size_t nextSolid(const Tokens& t, std::size_t i) {
    while (i < t.size() && isBlank(t[i]))
        ++i;
    return i;
}

// Whether a quoted token ('...' or "...") has its closing quote: the
// tokenizer runs an unclosed one to the end of the text.
bool isClosed(const SqlToken& t) {
    const QChar quote = t.text.front();
    if (t.text.size() < 2 || t.text.back() != quote)
        return false;
    const QString inner = t.text.mid(1, t.text.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner.at(i) != quote)
            continue;
        if (i + 1 >= inner.size() || inner.at(i + 1) != quote)
            return false;
        ++i;
    }
    return true;
}

bool isName(const SqlToken& t) {
    return t.kind == SqlToken::Word || (t.kind == SqlToken::QuotedName && isClosed(t));
}

// Nothing but an optional ';' and blanks from k on.
bool endsAt(const Tokens& t, std::size_t k) {
    if (k < t.size() && t[k].kind == SqlToken::Symbol && t[k].text == QLatin1String(";"))
        k = nextSolid(t, k + 1);
    return k >= t.size();
}

// IDENTIFIED BY password, IDENTIFIED at `identified`: the password's token
// when it is one name that ends the statement, else the reason it is not.
RoleStatement::Status readPassword(const Tokens& t, std::size_t identified, std::size_t* password) {
    std::size_t n = nextSolid(t, identified + 1);
    if (n >= t.size() || !isWord(t[n], "BY"))
        return RoleStatement::MissingBy;
    n = nextSolid(t, n + 1);
    if (endsAt(t, n))
        return RoleStatement::MissingPassword;
    if (t[n].kind == SqlToken::QuotedName && !isClosed(t[n]))
        return RoleStatement::UnterminatedName;
    if (!isName(t[n]) || !endsAt(t, nextSolid(t, n + 1)))
        return RoleStatement::InvalidPassword;
    *password = n;
    return RoleStatement::Accepted;
}

} // namespace

std::optional<RoleStatement> ReadRoleStatement(const Tokens& t, std::size_t i) {
    if (i >= t.size() || !isWord(t[i], "SET"))
        return std::nullopt;
    std::size_t n = nextSolid(t, i + 1);
    if (n >= t.size() || !isWord(t[n], "ROLE"))
        return std::nullopt;
    RoleStatement s;
    s.set = i;
    n = nextSolid(t, n + 1);
    if (n < t.size() && t[n].kind == SqlToken::QuotedName && !isClosed(t[n])) {
        s.status = RoleStatement::UnterminatedName;
        return s;
    }
    if (n >= t.size() || !isName(t[n])) {
        s.status = RoleStatement::MissingRole;
        return s;
    }
    s.role = n;
    n = nextSolid(t, n + 1);
    if (endsAt(t, n)) {
        s.end = s.role + 1;
        return s;
    }
    if (!isWord(t[n], "IDENTIFIED")) {
        s.status = RoleStatement::NotEnded;
        return s;
    }
    s.identified = n;
    std::size_t password = RoleStatement::npos;
    s.status = readPassword(t, n, &password);
    if (s.status == RoleStatement::Accepted) {
        s.password = password;
        s.end = password + 1;
    }
    return s;
}

QString RoleNameText(const SqlToken& token) {
    if (token.kind != SqlToken::QuotedName)
        return token.text;
    return token.text.mid(1, token.text.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
}

bool NamesSecret(const QString& name) {
    static const char* const words[] = {"password", "senha", "pwd"};
    for (const char* w : words)
        if (name.contains(QLatin1String(w), Qt::CaseInsensitive))
            return true;
    return false;
}

namespace {

QString maskText(const QString& text, int depth);

bool speaksOfSecrets(const QString& text) {
    return text.contains(QLatin1String("ROLE"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("IDENTIFIED"), Qt::CaseInsensitive);
}

// A literal, quoted name or comment: a message may quote a statement in
// one, and a statement may carry one in another, so its inside is read too.
QString maskInside(const SqlToken& t, int depth) {
    if (!speaksOfSecrets(t.text))
        return t.text;
    qsizetype open = 1;
    qsizetype close = 0;
    if (t.kind == SqlToken::Comment) {
        open = 2;
        close = t.text.startsWith(QLatin1String("/*")) && t.text.size() >= 4 && t.text.endsWith(QLatin1String("*/"))
                    ? 2
                    : 0;
    } else if (isClosed(t)) {
        close = 1;
    }
    const QString inner = t.text.mid(open, t.text.size() - open - close);
    const QString shown = depth < kDeepestQuote ? maskText(inner, depth + 1) : QString::fromLatin1(kHidden);
    return t.text.left(open) + shown + t.text.right(close);
}

// "IDENTIFIED BY ********" in the statement's own spelling of the words;
// a missing BY stays missing.
QString maskedPassword(const Tokens& t, std::size_t identified) {
    QString out = t[identified].text;
    const std::size_t by = nextSolid(t, identified + 1);
    if (by < t.size() && isWord(t[by], "BY"))
        out += QLatin1Char(' ') + t[by].text;
    return out + QLatin1Char(' ') + QLatin1String(kHidden);
}

// The role change at s, as shown: its words as written, its role when that
// is a name, and its password never. Comments between the words are left
// out, since they are where the statement is not read.
QString maskedRole(const Tokens& t, const RoleStatement& s) {
    QString out = t[s.set].text + QLatin1Char(' ') + t[nextSolid(t, s.set + 1)].text;
    if (s.role != RoleStatement::npos)
        out += QLatin1Char(' ') + t[s.role].text;
    if (s.identified != RoleStatement::npos)
        out += QLatin1Char(' ') + maskedPassword(t, s.identified);
    else if (s.status != RoleStatement::Accepted)
        out += QLatin1Char(' ') + QLatin1String(kHidden);
    return out;
}

// A call of the role routine, SYS.SET_ROLE(...) or the engine's
// SYS__SET_ROLE(...), with the word at `i`: the index of its "(", or
// nothing. The adapter refuses the call, but the text of it may still reach
// a trace before that.
std::optional<std::size_t> roleRoutineCall(const Tokens& t, std::size_t i) {
    bool named = isWord(t[i], "SYS__SET_ROLE");
    if (!named && isWord(t[i], "SET_ROLE") && i >= 2) {
        std::size_t k = i;
        auto previousSolid = [&t](std::size_t& at) {
            while (at > 0) {
                --at;
                if (!isBlank(t[at]))
                    return true;
            }
            return false;
        };
        named = previousSolid(k) && t[k].kind == SqlToken::Symbol && t[k].text == QLatin1String(".") &&
                previousSolid(k) && isWord(t[k], "SYS");
    }
    const std::size_t open = nextSolid(t, i + 1);
    if (!named || open >= t.size() || t[open].kind != SqlToken::Symbol || t[open].text != QLatin1String("("))
        return std::nullopt;
    return open;
}

// Index after the ")" that closes the "(" at `open`, or the end.
std::size_t afterClose(const Tokens& t, std::size_t open) {
    int depth = 0;
    for (std::size_t k = open; k < t.size(); ++k) {
        if (t[k].kind != SqlToken::Symbol)
            continue;
        if (t[k].text == QLatin1String("("))
            ++depth;
        else if (t[k].text == QLatin1String(")") && --depth == 0)
            return k + 1;
    }
    return t.size();
}

QString maskText(const QString& text, int depth) {
    if (!speaksOfSecrets(text))
        return text;
    const Tokens t = TokenizeSql(text);
    QString out;
    std::size_t i = 0;
    while (i < t.size()) {
        if (const std::optional<RoleStatement> s = ReadRoleStatement(t, i)) {
            const std::size_t afterRole = nextSolid(t, nextSolid(t, i + 1) + 1);
            // "SET ROLE" and nothing more has nothing to hide; "SET ROLE =" is
            // an assignment to a column named ROLE. An IDENTIFIED BY after
            // either is still found below.
            const bool noRole = s->status == RoleStatement::MissingRole &&
                                (afterRole >= t.size() || t[afterRole].kind == SqlToken::Symbol);
            if (!noRole) {
                out += maskedRole(t, *s);
                // What the adapter would not run is hidden to the end: where
                // a mistyped password stops cannot be told.
                if (s->status != RoleStatement::Accepted)
                    return out;
                i = s->end;
                continue;
            }
        }
        if (isWord(t[i], "IDENTIFIED")) {
            std::size_t password = RoleStatement::npos;
            const RoleStatement::Status status = readPassword(t, i, &password);
            if (status != RoleStatement::MissingBy) {
                out += maskedPassword(t, i);
                if (status != RoleStatement::Accepted)
                    return out;
                i = password + 1;
                continue;
            }
        }
        if (const std::optional<std::size_t> open = roleRoutineCall(t, i)) {
            out += t[i].text + QStringLiteral("(") + QLatin1String(kHidden) + QStringLiteral(")");
            i = afterClose(t, *open);
            continue;
        }
        const SqlToken& tok = t[i];
        const bool quoted = tok.kind == SqlToken::String || tok.kind == SqlToken::QuotedName ||
                            tok.kind == SqlToken::Comment;
        if (quoted)
            out += maskInside(tok, depth);
        else if (tok.kind == SqlToken::Param)
            out += QLatin1Char(':') + tok.text;  // the token holds the name only
        else
            out += tok.text;
        ++i;
    }
    return out;
}

} // namespace

QString MaskSecrets(const QString& statement) { return maskText(statement, 0); }

} // namespace vorna
