#pragma once

#include "platform/core/platform_export.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace vorna {

// A list of text lines with the name=value helpers that parameter lists,
// statement texts and memo contents share.
class VORNA_PLATFORM_API TStrings {
public:
    TStrings() = default;
    TStrings(std::initializer_list<QString> lines) : lines_(lines) {}

    int Count() const { return static_cast<int>(lines_.size()); }
    const QString& operator[](int i) const { return lines_.at(i); }
    const QStringList& lines() const { return lines_; }

    void Add(const QString& line);
    void Clear();
    void Assign(const TStrings& other);
    void setLines(const QStringList& lines);

    // Every line ended by a carriage return and line feed.
    QString Text() const;
    // Splits at CR, LF or CR LF; a trailing line break adds no empty line.
    void setText(const QString& text);
    // The lines joined with single line feeds, no trailing break.
    QString joined() const { return lines_.join(QLatin1Char('\n')); }

    // name=value access; names compare without regard to case and the first
    // line with the name wins.
    int IndexOfName(const QString& name) const;
    QString Names(int i) const;
    QString ValueFromIndex(int i) const;
    QString Values(const QString& name) const;
    void setValue(const QString& name, const QString& value);

    // Runs after every change (a query closes itself when its text changes).
    std::function<void()> OnChange;

private:
    void changed();
    QStringList lines_;
};

} // namespace vorna
