/*
 * Tells a single query apart from anything else by reading the platform lexer's tokens with spaces
 * and comments dropped. The first statement's leading verb is checked, and a WITH clause is
 * followed to the verb it leads to. The result is empty for one SELECT, or else a sentence for the
 * user. WithoutClosingSemicolon walks the same tokens and tracks character offsets so that it can
 * cut out a final semicolon.
 */
#include "host/query_only.h"

#include "platform/db/sql_lexer.h"

#include <vector>

namespace vorna::host {
namespace {

// The text must match exactly, with no case folding, which is all that the one-character symbols
// here need.
bool isSymbol(const SqlToken& t, const char* text) {
    return t.kind == SqlToken::Symbol && t.text == QLatin1String(text);
}

bool isWord(const SqlToken& t) { return t.kind == SqlToken::Word; }

// The statement that a WITH clause leads to: the first of its verbs
// outside the parentheses of the named subqueries.
QString verbAfterWith(const std::vector<SqlToken>& tokens, size_t from) {
    // Only these verbs end the search; other words at depth zero, such as a subquery's name or AS,
    // are passed over.
    static const QStringList verbs = {QStringLiteral("SELECT"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                                      QStringLiteral("DELETE"), QStringLiteral("MERGE")};
    // In "WITH a AS (SELECT 1) DELETE FROM t", the inner SELECT lies at depth 1 and is skipped, so
    // DELETE is found at depth 0.
    int depth = 0;
    for (size_t i = from; i < tokens.size(); ++i) {
        const SqlToken& t = tokens[i];
        if (isSymbol(t, "("))
            ++depth;
        else if (isSymbol(t, ")"))
            --depth;
        else if (depth == 0 && isWord(t) && verbs.contains(t.text.toUpper()))
            return t.text.toUpper();
    }
    // Empty when no verb stands at depth zero; the caller turns that into "leads to no SELECT".
    return {};
}

// "a DELETE statement", "an UPDATE statement".
QString statementOf(const QString& verb) {
    // The first letter alone decides: UPDATE gives "an UPDATE statement" and MERGE gives "a MERGE
    // statement".
    const bool vowel = QStringLiteral("AEIOU").contains(verb.left(1));
    return (vowel ? QStringLiteral("an %1 statement") : QStringLiteral("a %1 statement")).arg(verb);
}

} // namespace

QString WhyNotAQuery(const QString& sql) {
    std::vector<SqlToken> tokens;
    for (SqlToken& t : TokenizeSql(sql))
        if (t.kind != SqlToken::Space && t.kind != SqlToken::Comment)
            tokens.push_back(std::move(t));
    // Reached when the text is blank or holds only comments.
    if (tokens.empty())
        return QStringLiteral("it is empty");
    // The first statement ends at the first semicolon; only the end may follow it.
    size_t end = 0;
    while (end < tokens.size() && !isSymbol(tokens[end], ";"))
        ++end;
    // In "SELECT 1;" end is 2 of 3 tokens, so nothing follows. In "SELECT 1;;" end is 2 of 4, so
    // more is true.
    const bool more = end + 1 < tokens.size();
    // Drops the semicolon and everything after it, so the checks below see only the first
    // statement.
    tokens.resize(end);
    size_t first = 0;
    while (first < tokens.size() && isSymbol(tokens[first], "("))
        ++first;
    // A text of ";" alone ends up here: after the resize no token is left.
    if (first == tokens.size() || !isWord(tokens[first]))
        return QStringLiteral("it does not begin with SELECT");
    const QString verb = tokens[first].text.toUpper();
    if (verb != QLatin1String("SELECT") && verb != QLatin1String("WITH"))
        return QStringLiteral("it is %1, not a query").arg(statementOf(verb));
    if (verb == QLatin1String("WITH")) {
        const QString led = verbAfterWith(tokens, first + 1);
        if (led.isEmpty())
            return QStringLiteral("its WITH clause leads to no SELECT");
        if (led != QLatin1String("SELECT"))
            return QStringLiteral("it is %1, not a query").arg(statementOf(led));
    }
    // This check comes after the verb checks, so "DELETE …; SELECT 1" is reported as a DELETE
    // statement.
    if (more)
        return QStringLiteral("it holds more than one statement");
    return {};
}

QString WithoutClosingSemicolon(const QString& sql) {
    qsizetype at = 0;
    qsizetype closing = -1;
    // The offsets hold only if the tokens together spell out the whole text, apart from a
    // parameter's colon.
    for (const SqlToken& t : TokenizeSql(sql)) {
        if (isSymbol(t, ";"))
            closing = at;
        else if (t.kind != SqlToken::Space && t.kind != SqlToken::Comment)
            closing = -1;
        // A parameter's token leaves out its colon.
        at += t.text.size() + (t.kind == SqlToken::Param ? 1 : 0);
    }
    // When something other than space or a comment follows the last semicolon, or there is none,
    // the text comes back unchanged.
    if (closing < 0)
        return sql;
    // Only the one character goes, so "SELECT 1; -- x" becomes "SELECT 1 -- x".
    return sql.left(closing) + sql.mid(closing + 1);
}

} // namespace vorna::host
