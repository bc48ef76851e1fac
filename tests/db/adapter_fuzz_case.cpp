#include "adapter_fuzz_case.h"

#include "platform/db/database_error.h"

#include <QHash>

namespace vorna::test {

std::optional<RoutineRef> DemoRoutineLookup(const QString& upperName) {
    static const QHash<QString, RoutineRef::Kind> known = {
        {QStringLiteral("VORNA.PKG_VORNA.GET_EMPRESA"), RoutineRef::Function},
        {QStringLiteral("VORNA.PKG_VORNA.SET_EMPRESA"), RoutineRef::Procedure},
        {QStringLiteral("VORNA.SET_NLS_PARAMETERS"), RoutineRef::Procedure},
        {QStringLiteral("VORNA.PERMISSAO_EMPRESA"), RoutineRef::Function},
        {QStringLiteral("VORNA.PKG_ERRO.MENSAGEM_ERRO"), RoutineRef::Function},
        {QStringLiteral("VORNA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA"), RoutineRef::Procedure},
        {QStringLiteral("VORNA_MAT.PKG_SALDO_ESTOQUE.PPL_SALDO_ESTOQUE_ATUAL"), RoutineRef::Table},
        {QStringLiteral("SYS.SET_ROLE"), RoutineRef::Procedure},
        {QStringLiteral("NVL"), RoutineRef::Function},
    };
    auto it = known.constFind(upperName);
    if (it == known.constEnd())
        return std::nullopt;
    return RoutineRef{it.value(), SqliteRoutineName(upperName)};
}

std::optional<QString> DemoSessionTables(const QString& upperQualifiedName) {
    if (upperQualifiedName == QLatin1String("VORNA.CLAUSULA_IN"))
        return QStringLiteral("vorna_clausula_in_1");
    return std::nullopt;
}

namespace {

// The engine's reading of a text: what it takes for markers and for string
// literals. It follows the engine's own tokenizer, not the adapter's, so
// that the two are judged against each other.
struct EngineView {
    QList<EngineMarker> markers;
    QStringList literals;
};

bool engineIdChar(QChar c) {
    const char16_t u = c.unicode();
    return u >= 0x80 || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
           u == '$';
}

bool asciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// Index after the quoted run opening at i (the delimiter doubled stands for
// itself); -1 when it is not closed, where the engine stops reading.
qsizetype quotedEnd(const QString& s, qsizetype i, QChar close) {
    for (qsizetype k = i + 1; k < s.size(); ++k) {
        if (s.at(k) != close)
            continue;
        if (close != QLatin1Char(']') && k + 1 < s.size() && s.at(k + 1) == close) {
            ++k;
            continue;
        }
        return k + 1;
    }
    return -1;
}

EngineView readAsEngine(const QString& s) {
    EngineView view;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s.at(i);
        const QChar next = i + 1 < n ? s.at(i + 1) : QChar();
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            while (i < n && s.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') ||
                   c == QLatin1Char('[')) {
            const qsizetype end = quotedEnd(s, i, c == QLatin1Char('[') ? QLatin1Char(']') : c);
            if (end < 0)
                break;
            if (c == QLatin1Char('\''))
                view.literals.append(s.mid(i, end - i));
            i = end;
        } else if (c == QLatin1Char('?')) {
            qsizetype k = i + 1;
            while (k < n && asciiDigit(s.at(k)))
                ++k;
            const QString digits = s.mid(i + 1, k - i - 1);
            bool ok = false;
            const long long number = digits.toLongLong(&ok);
            view.markers.append({s.mid(i, k - i), ok ? number : 0});
            i = k;
        } else if (c == QLatin1Char(':') || c == QLatin1Char('@') || c == QLatin1Char('$') ||
                   c == QLatin1Char('#')) {
            qsizetype k = i + 1;
            while (k < n && engineIdChar(s.at(k)))
                ++k;
            if (k > i + 1)
                view.markers.append({s.mid(i, k - i), 0});
            i = k;
        } else if (engineIdChar(c)) {
            // A name or a number, read whole: a '$' inside it is not a marker.
            // x'..' is a blob, whose quoted part is read as a literal next.
            while (i < n && engineIdChar(s.at(i)))
                ++i;
        } else {
            ++i;
        }
    }
    return view;
}

// The password the adapter hands the role routine: the last literal of
// SELECT "role routine"('ROLE', 'password'); empty for NULL.
QString rolePassword(const QString& call) {
    const QStringList literals = readAsEngine(call).literals;
    if (literals.size() < 2)
        return QString();
    QString p = literals.last();
    return p.mid(1, p.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
}

QString literalFault(const QString& statement, const AdaptedSql& a) {
    QStringList written;
    for (const QString& s : a.statements)
        written += readAsEngine(s).literals;
    qsizetype at = 0;
    for (const QString& literal : readAsEngine(statement).literals) {
        // The empty text is the server's null; it may be written as one.
        if (literal == QLatin1String("''"))
            continue;
        while (at < written.size() && written.at(at) != literal)
            ++at;
        if (at == written.size())
            return QStringLiteral("literal %1 is not kept in: %2").arg(literal, a.statements.join(QLatin1String(" / ")));
        ++at;
    }
    return QString();
}

QString roleFault(const QString& statement, const AdaptedSql& a) {
    const QString password = rolePassword(a.statements.last());
    // A password that occurs elsewhere in the statement (in the role's
    // name, a comment, a word of the statement) cannot be told from it.
    static const QString words = QStringLiteral("SET ROLE IDENTIFIED BY ********");
    if (password.size() < 3 || statement.count(password, Qt::CaseInsensitive) != 1 ||
        words.contains(password, Qt::CaseInsensitive))
        return QString();
    const QString shown = MaskSecrets(statement);
    if (shown.contains(password, Qt::CaseInsensitive))
        return QStringLiteral("the role password %1 shows in: %2").arg(password, shown);
    return QString();
}

} // namespace

QList<EngineMarker> EngineMarkers(const QString& sql) { return readAsEngine(sql).markers; }

QString AdapterFault(const QString& statement) {
    // Whatever the input, the masker returns.
    (void)MaskSecrets(statement);
    AdaptedSql a;
    try {
        a = AdaptOracleSql(statement, DemoRoutineLookup, DemoSessionTables);
    } catch (const EDatabaseError&) {
        return QString();
    }
    const qsizetype count = a.paramNames.size();
    for (const QString& s : a.statements)
        for (const EngineMarker& m : EngineMarkers(s))
            if (m.number < 1 || m.number > count)
                return QStringLiteral("marker %1 is not one of the %2 parameters in: %3").arg(m.text).arg(count).arg(s);
    const QString roleCall =
        QStringLiteral("SELECT \"%1\"(").arg(SqliteRoutineName(QStringLiteral("SYS.SET_ROLE")));
    if (a.procedural && a.statements.size() == 1 && a.statements.first().startsWith(roleCall))
        return roleFault(statement, a);
    return literalFault(statement, a);
}

} // namespace vorna::test
