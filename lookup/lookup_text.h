#pragma once

#include <QString>
#include <QStringList>

namespace vorna {

class TQuery;

// The lookups' display style: pick from the list only, or with the search
// panel.
enum class pgStyle { pgSingle, pgWordSearch };

// How the search compares letters: both sides in capitals, both in small
// letters, or as typed.
enum class TLetterCase { Upper, Lower, Identical };

// Capitals (small letters) of the letters a to z only: accented letters stay
// as they are. For matching names such as ATIVO in a statement's text.
QString UpperAZ(QString text);
QString LowerAZ(QString text);

// The search text in the letter case the search compares in: every letter
// mapped by the same Unicode rules the database's Upper and Lower apply to
// the column, so that "câmara" typed finds "CÂMARA" stored; as typed for
// TLetterCase::Identical.
QString SearchCase(const QString& text, TLetterCase letterCase);

// A result column's name as an SQL identifier: in double quotes, a double
// quote inside it doubled.
QString QuotedName(const QString& name);

// The comparison part of a search condition for an operator entry of the
// lookups' operator list ("Contendo", "Iniciado", "Finalizado", "=", "<",
// "<=", ">", ">=", "<>"): the text that follows the column expression, with
// the value as the bound parameter :pesquisa_valor, and the value to bind.
// The value is trimmed first; what the user typed never becomes SQL text.
struct TPredicado {
    QString comparison;
    QString value;
};
TPredicado Predicado(const QString& operador, const QString& valor);

// The operator list of the lookups, in its usual order: "Iniciado",
// "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>".
const QStringList& SearchOperators();

// The name of the parameter the search condition binds.
QString SearchParamName();

// The marker lines that split a lookup's outer query into the wrapped
// statement, the search condition and the order.
const QString& WhereMarker();
const QString& OrderMarker();

// Puts a search condition on `column` into the lines: from the last where
// marker up to (not including) the last order marker, whatever was there is
// replaced by the where marker and a line "WHERE <expression> <comparison>".
// Binds the value on `query` once its text is set. `column` must come from
// the query's own result columns.
void ApplySearch(TQuery& query, const QString& column, TLetterCase letterCase, const QString& operador,
                 const QString& text);

// Orders by `column`: the last order marker and everything after it give
// way to the order marker and "ORDER BY <column>".
void ApplySort(TQuery& query, const QString& column);

} // namespace vorna
