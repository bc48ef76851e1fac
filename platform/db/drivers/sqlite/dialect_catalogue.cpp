/*
 * Converts the catalogue to and from its tab-separated text and hands out lookups over its two
 * hashes. format writes one line per routine (kind letter, upper-case name, engine name) and per
 * session table ("S"), sorted. parse reads such lines back with names upper-cased, so
 * parse(format()) gives back the same entries.
 */
#include "platform/db/drivers/sqlite/dialect_catalogue.h"

#include <QStringList>
#include <algorithm>

namespace vorna {

namespace {

// The switch names every kind; the return after it turns Function, and any value outside the enum,
// into 'F'.
QChar kindLetter(RoutineRef::Kind kind) {
    switch (kind) {
    case RoutineRef::Procedure: return QLatin1Char('P');
    case RoutineRef::Table: return QLatin1Char('T');
    case RoutineRef::Function: break;
    }
    return QLatin1Char('F');
}

} // namespace

QString TDialectCatalogue::format() const {
    QStringList lines;
    lines.reserve(routines.size() + sessionTables.size());
    for (auto it = routines.constBegin(); it != routines.constEnd(); ++it)
        lines << QString(kindLetter(it.value().kind)) + QLatin1Char('\t') + it.key().toUpper() +
                     QLatin1Char('\t') + it.value().sqliteName;
    for (auto it = sessionTables.constBegin(); it != sessionTables.constEnd(); ++it)
        lines << QStringLiteral("S\t") + it.key().toUpper() + QLatin1Char('\t') + it.value();
    // A stable order makes the text comparable between calls.
    std::sort(lines.begin(), lines.end());
    return lines.join(QLatin1Char('\n'));
}

TDialectCatalogue TDialectCatalogue::parse(const QString& text) {
    TDialectCatalogue out;
    for (const QString& raw : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // A trailing carriage return is dropped so text with CRLF line ends reads like LF text.
        const QString line = raw.endsWith(QLatin1Char('\r')) ? raw.chopped(1) : raw;
        const QStringList f = line.split(QLatin1Char('\t'));
        // A line must have exactly three fields, a one-letter kind and a non-blank name and
        // target. For example "F\tpkg.f\tPKG__F" gives routines["PKG.F"] = {Function, "PKG__F"},
        // and a later line with the same name replaces it.
        if (f.size() != 3 || f[0].size() != 1 || f[1].trimmed().isEmpty() || f[2].trimmed().isEmpty())
            continue;
        const QString name = f[1].trimmed().toUpper();
        const QString target = f[2].trimmed();
        switch (f[0].at(0).unicode()) {
        case 'F': out.routines.insert(name, RoutineRef{RoutineRef::Function, target}); break;
        case 'P': out.routines.insert(name, RoutineRef{RoutineRef::Procedure, target}); break;
        case 'T': out.routines.insert(name, RoutineRef{RoutineRef::Table, target}); break;
        case 'S': out.sessionTables.insert(name, target); break;
        default: break;
        }
    }
    return out;
}

QList<std::optional<QByteArray>> TDialectCatalogue::parseDeclaredTypes(const QByteArray& text) {
    QList<std::optional<QByteArray>> out;
    // Empty text yields no columns; splitting it would give one empty field, read as a computed
    // column.
    if (text.isEmpty())
        return out;
    for (const QByteArray& field : text.split('\t')) {
        // For example "=NUMBER\t-" gives {"NUMBER", nullopt}.
        if (field.startsWith('='))
            out << field.mid(1);
        else
            out << std::nullopt;
    }
    return out;
}

RoutineLookup TDialectCatalogue::routineLookup() const {
    // The lambda captures this, so the catalogue must outlive it. The key is upper-cased again so
    // a mixed-case name still matches.
    return [this](const QString& upperName) -> std::optional<RoutineRef> {
        auto it = routines.constFind(upperName.toUpper());
        if (it == routines.constEnd())
            return std::nullopt;
        return it.value();
    };
}

SessionTableLookup TDialectCatalogue::sessionTableLookup() const {
    return [this](const QString& upperQualifiedName) -> std::optional<QString> {
        auto it = sessionTables.constFind(upperQualifiedName.toUpper());
        if (it == sessionTables.constEnd())
            return std::nullopt;
        return it.value();
    };
}

} // namespace vorna
