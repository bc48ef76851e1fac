/*
 * Implements the line list. Each mutator ends in changed(), which runs OnChange when one is set;
 * Clear on an already empty list skips it, and Assign and setText both go through setLines. Every
 * name=value helper splits a line at its first '=', so a line without one has an empty name and an
 * empty value.
 */
#include "platform/core/tstrings.h"

namespace vorna {

void TStrings::Add(const QString& line) {
    lines_.append(line);
    changed();
}

void TStrings::Clear() {
    if (lines_.isEmpty())
        return;
    lines_.clear();
    changed();
}

void TStrings::Assign(const TStrings& other) { setLines(other.lines_); }

void TStrings::setLines(const QStringList& lines) {
    lines_ = lines;
    changed();
}

QString TStrings::Text() const {
    QString out;
    for (const QString& l : lines_) {
        out += l;
        out += QLatin1String("\r\n");
    }
    return out;
}

// Each CR, LF or CR LF pair ends a line: the text a, CR LF, b, LF, LF, c gives the lines a, b, an
// empty one and c. Only a non-empty remainder after the last break becomes a line.
void TStrings::setText(const QString& text) {
    QStringList lines;
    QString current;
    const int n = static_cast<int>(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(current);
            current.clear();
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        lines.append(current);
    setLines(lines);
}

int TStrings::IndexOfName(const QString& name) const {
    for (int i = 0; i < lines_.size(); ++i)
        if (Names(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TStrings::Names(int i) const {
    const QString& l = lines_.at(i);
    const int eq = static_cast<int>(l.indexOf(QLatin1Char('=')));
    return eq < 0 ? QString() : l.left(eq);
}

QString TStrings::ValueFromIndex(int i) const {
    const QString& l = lines_.at(i);
    const int eq = static_cast<int>(l.indexOf(QLatin1Char('=')));
    return eq < 0 ? QString() : l.mid(eq + 1);
}

QString TStrings::Values(const QString& name) const {
    const int i = IndexOfName(name);
    return i < 0 ? QString() : ValueFromIndex(i);
}

// The whole line is rewritten with the name as passed, so over User=x, setValue("USER", "y")
// leaves USER=y in the same place; an unknown name is appended at the end.
void TStrings::setValue(const QString& name, const QString& value) {
    const int i = IndexOfName(name);
    if (i < 0)
        lines_.append(name + QLatin1Char('=') + value);
    else
        lines_[i] = name + QLatin1Char('=') + value;
    changed();
}

void TStrings::changed() {
    if (OnChange)
        OnChange();
}

} // namespace vorna
