/*
 * Splits SQL text in one left-to-right pass. Each branch consumes the longest run of its kind, and
 * always at least one character, so the loop ends and every character lands in exactly one token.
 * Joining the token texts gives back the input, except that a Param token drops its colon.
 * IsBlankSql and SqlParamNames tokenize afresh and only filter the tokens.
 */
#include "platform/db/sql_lexer.h"

namespace vorna {

namespace {

bool isWordStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
// Words may go on with digits, '$' and '#', so "v$x" and "tmp#1" are single words.
bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') ||
           c == QLatin1Char('#');
}

} // namespace

std::vector<SqlToken> TokenizeSql(const QString& sql) {
    std::vector<SqlToken> out;
    const int n = static_cast<int>(sql.size());
    int i = 0;
    auto push = [&](SqlToken::Kind k, int from, int to) {
        out.push_back({k, sql.mid(from, to - from)});
    };
    while (i < n) {
        const QChar c = sql.at(i);
        // At the end of the text, next is the null character, which matches none of the tests
        // below.
        const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
        const int start = i;
        if (c.isSpace()) {
            while (i < n && sql.at(i).isSpace())
                ++i;
            push(SqlToken::Space, start, i);
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            // Stops before the line break, which then starts the following Space token.
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
            push(SqlToken::Comment, start, i);
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int end = static_cast<int>(sql.indexOf(QLatin1String("*/"), i + 2));
            // An unclosed block comment runs to the end of the text.
            i = end < 0 ? n : end + 2;
            push(SqlToken::Comment, start, i);
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (sql.at(i) == c) {
                    // A doubled quote stands for one quote and stays inside, so 'it''s' is a
                    // single String token; an unclosed literal runs to the end of the text.
                    if (i + 1 < n && sql.at(i + 1) == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            if (c == QLatin1Char('\''))
                push(SqlToken::String, start, i);
            else
                push(SqlToken::QuotedName, start, i);
        } else if (c == QLatin1Char(':') && (isWordChar(next))) {
            // Reached only when a word character follows the colon, so ":=" falls through to the
            // operators below.
            ++i;
            while (i < n && isWordChar(sql.at(i)))
                ++i;
            out.push_back({SqlToken::Param, sql.mid(start + 1, i - start - 1)});
        } else if (isWordStart(c)) {
            while (i < n && isWordChar(sql.at(i)))
                ++i;
            push(SqlToken::Word, start, i);
        } else if (c.isDigit() || (c == QLatin1Char('.') && next.isDigit())) {
            // Digits and points are taken together, so "1.2.3" is one Number. An exponent counts
            // only with digits after it: "2E-3" is one Number, while "1e" gives Number "1" and
            // then Word "e".
            while (i < n && (sql.at(i).isDigit() || sql.at(i) == QLatin1Char('.')))
                ++i;
            if (i < n && (sql.at(i) == QLatin1Char('e') || sql.at(i) == QLatin1Char('E'))) {
                int k = i + 1;
                if (k < n && (sql.at(k) == QLatin1Char('+') || sql.at(k) == QLatin1Char('-')))
                    ++k;
                if (k < n && sql.at(k).isDigit()) {
                    i = k;
                    while (i < n && sql.at(i).isDigit())
                        ++i;
                }
            }
            push(SqlToken::Number, start, i);
        } else {
            static const char* const twoChar[] = {"||", ":=", "<=", ">=", "<>", "!=", "=>"};
            bool two = false;
            for (const char* op : twoChar) {
                if (c == QLatin1Char(op[0]) && next == QLatin1Char(op[1])) {
                    two = true;
                    break;
                }
            }
            // Anything else, a lone ':' included, becomes a one-character Symbol.
            i += two ? 2 : 1;
            push(SqlToken::Symbol, start, i);
        }
    }
    return out;
}

bool IsBlankSql(const QString& sql) {
    for (const SqlToken& t : TokenizeSql(sql))
        if (t.kind != SqlToken::Space && t.kind != SqlToken::Comment)
            return false;
    return true;
}

QStringList SqlParamNames(const QString& sql) {
    QStringList names;
    for (const SqlToken& t : TokenizeSql(sql)) {
        if (t.kind != SqlToken::Param)
            continue;
        // The first spelling is kept, so ":Id ... :ID" yields just "Id".
        bool seen = false;
        for (const QString& n : names)
            if (n.compare(t.text, Qt::CaseInsensitive) == 0)
                seen = true;
        if (!seen)
            names.append(t.text);
    }
    return names;
}

} // namespace vorna
