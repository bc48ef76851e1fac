/*
 * Builds the text pieces the lookups put into their outer query: letter-case mappings, quoted
 * column names, and the comparison and bound value for each search operator. It also supplies the
 * marker lines that split a lookup's outer query into its parts. ApplySearch and ApplySort rewrite
 * a query's lines around the last of those markers. When a query's text holds neither marker, they
 * append the condition or the order at the end. The search value always goes through the single
 * parameter named by SearchParamName, and it is bound only after the new text is set.
 */
#include "lookup/lookup_text.h"

#include "platform/db/query.h"

namespace vorna {

// Only the code points a to z are shifted, by the distance between 'a' and 'A'. Any other
// character is copied unchanged, so "ação" becomes "AçãO".
QString UpperAZ(QString text) {
    for (QChar& c : text)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return text;
}

// The mirror of UpperAZ: only A to Z move down by the same distance.
QString LowerAZ(QString text) {
    for (QChar& c : text)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() - 'A' + 'a');
    return text;
}

// Unlike UpperAZ, this uses QString's full Unicode mapping, so accented letters change too.
// Identical falls out of the switch and returns the text as given.
QString SearchCase(const QString& text, TLetterCase letterCase) {
    switch (letterCase) {
    case TLetterCase::Upper: return text.toUpper();
    case TLetterCase::Lower: return text.toLower();
    case TLetterCase::Identical: break;
    }
    return text;
}

// Each embedded quote is doubled before the outer quotes are added, so a"b becomes "a""b".
QString QuotedName(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The list is built once on the first call and then shared. TF_PesquisaGlobal5 and the report
// lookup pass it as their operator list, so a DefaultOperator index given to them follows this
// order.
const QStringList& SearchOperators() {
    static const QStringList operators = {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
                                          QStringLiteral("Contendo"), QStringLiteral("="),
                                          QStringLiteral("<"),        QStringLiteral("<="),
                                          QStringLiteral(">"),        QStringLiteral(">="),
                                          QStringLiteral("<>")};
    return operators;
}

QString SearchParamName() { return QStringLiteral("pesquisa_valor"); }

// The LIKE operators put % on whichever side may vary. For the value "abc", Contendo gives the
// comparison "LIKE :pesquisa_valor" with the value "%abc%", Iniciado gives "abc%" and Finalizado
// gives "%abc".
TPredicado Predicado(const QString& operador, const QString& valor) {
    const QString v = valor.trimmed();
    const QString param = QLatin1Char(':') + SearchParamName();
    if (operador == QLatin1String("Contendo"))
        return {QStringLiteral("LIKE ") + param, QLatin1Char('%') + v + QLatin1Char('%')};
    if (operador == QLatin1String("Iniciado"))
        return {QStringLiteral("LIKE ") + param, v + QLatin1Char('%')};
    if (operador == QLatin1String("Finalizado"))
        return {QStringLiteral("LIKE ") + param, QLatin1Char('%') + v};
    static const QStringList operators = {QStringLiteral("="),  QStringLiteral("<"),  QStringLiteral("<="),
                                          QStringLiteral(">"),  QStringLiteral(">="), QStringLiteral("<>")};
    // Only the list's own operators become SQL text.
    const QString op = operators.contains(operador) ? operador : QStringLiteral("=");
    // For the remaining operators the value is bound as trimmed, with no % added; an operator of
    // "LIKE" passed in gives "= :pesquisa_valor".
    return {op + QLatin1Char(' ') + param, v};
}

// The marker is a block comment, so the line adds nothing to the statement wherever it sits. It is
// found by substring, not by position.
const QString& WhereMarker() {
    static const QString marker = QStringLiteral("/* Clausula WHERE */");
    return marker;
}

const QString& OrderMarker() {
    static const QString marker = QStringLiteral("/* Clausula ORDER BY */");
    return marker;
}

namespace {

// The search runs from the end, so the last line holding the marker wins, even if the caller's
// wrapped statement holds the same text earlier. It returns -1 when no line has the marker.
int lastLineWith(const QStringList& lines, const QString& marker) {
    for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i)
        if (lines.at(i).contains(marker))
            return i;
    return -1;
}

} // namespace

void ApplySearch(TQuery& query, const QString& column, TLetterCase letterCase, const QString& operador,
                 const QString& text) {
    QStringList lines = query.SQL().lines();
    int where = lastLineWith(lines, WhereMarker());
    const int order = lastLineWith(lines, OrderMarker());
    // Without a where marker, the condition goes just before the order marker, or at the very end
    // when neither marker is present.
    if (where < 0)
        where = order < 0 ? static_cast<int>(lines.size()) : order;
    // When the order marker lies before the where marker, everything from the where marker to the
    // end is dropped.
    const int end = order > where ? order : static_cast<int>(lines.size());
    lines.erase(lines.begin() + where, lines.begin() + end);

    QString expression = QuotedName(column);
    if (letterCase == TLetterCase::Upper)
        expression = QStringLiteral("Upper(") + expression + QLatin1Char(')');
    else if (letterCase == TLetterCase::Lower)
        expression = QStringLiteral("Lower(") + expression + QLatin1Char(')');
    // The search text gets the same case mapping as the column expression. With Upper, typed
    // "câmara" becomes "CÂMARA" and is compared against Upper(column).
    const TPredicado p = Predicado(operador, SearchCase(text, letterCase));
    lines.insert(where, WhereMarker());
    lines.insert(where + 1, QStringLiteral("WHERE ") + expression + QLatin1Char(' ') + p.comparison);
    // The binding must come after the new text is set, because only then does the query hold
    // :pesquisa_valor.
    query.SQL().setLines(lines);
    query.ParamByName(SearchParamName()).setAsString(p.value);
}

// The lines are cut at the last order marker, which drops the marker and everything after it. The
// marker and a fresh ORDER BY are then appended. Without a marker, the two lines are simply added
// at the end.
void ApplySort(TQuery& query, const QString& column) {
    QStringList lines = query.SQL().lines();
    const int order = lastLineWith(lines, OrderMarker());
    if (order >= 0)
        lines = lines.mid(0, order);
    lines << OrderMarker() << QStringLiteral("ORDER BY ") + QuotedName(column);
    query.SQL().setLines(lines);
}

} // namespace vorna
