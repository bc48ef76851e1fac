#include "host/query_only.h"

#include "platform/db/sql_lexer.h"

#include <vector>

namespace vorna::host {
namespace {

bool isSymbol(const SqlToken& t, const char* text) {
    return t.kind == SqlToken::Symbol && t.text == QLatin1String(text);
}

bool isWord(const SqlToken& t) { return t.kind == SqlToken::Word; }

// The statement that a WITH clause leads to: the first of its verbs
// outside the parentheses of the named subqueries.
QString verbAfterWith(const std::vector<SqlToken>& tokens, size_t from) {
    static const QStringList verbs = {QStringLiteral("SELECT"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                                      QStringLiteral("DELETE"), QStringLiteral("MERGE")};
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
    return {};
}

} // namespace

QString WhyNotAQuery(const QString& sql) {
    std::vector<SqlToken> tokens;
    for (SqlToken& t : TokenizeSql(sql))
        if (t.kind != SqlToken::Space && t.kind != SqlToken::Comment)
            tokens.push_back(std::move(t));
    if (tokens.empty())
        return QStringLiteral("it is empty");
    for (size_t i = 0; i < tokens.size(); ++i)
        if (isSymbol(tokens[i], ";")) {
            if (i + 1 < tokens.size())
                return QStringLiteral("it holds more than one statement");
            tokens.pop_back();
            break;
        }
    size_t first = 0;
    while (first < tokens.size() && isSymbol(tokens[first], "("))
        ++first;
    if (first == tokens.size() || !isWord(tokens[first]))
        return QStringLiteral("it does not begin with SELECT");
    const QString verb = tokens[first].text.toUpper();
    if (verb == QLatin1String("SELECT"))
        return {};
    if (verb != QLatin1String("WITH"))
        return QStringLiteral("it is a %1 statement, not a query").arg(verb);
    const QString led = verbAfterWith(tokens, first + 1);
    if (led == QLatin1String("SELECT"))
        return {};
    if (led.isEmpty())
        return QStringLiteral("its WITH clause leads to no SELECT");
    return QStringLiteral("it is a %1 statement, not a query").arg(led);
}

} // namespace vorna::host
