/*
 * Loads translations from an INI-style file. parseIni groups lines into sections by lower-cased
 * name. LoadFromFile then reads the [languages] section, whose keys name the section holding each
 * language's texts and whose values give display names. At most one localizer is active at a time,
 * held in a file-wide pointer that ControlText consults and that setActive and the destructor
 * update. Lookups lower-case the id to match the lower-cased keys stored at load time.
 */
#include "platform/lang/cx_localizer.h"

#include "platform/core/exception.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace vorna {

namespace {

// Points at the active localizer, or is null; it does not own the localizer.
const TcxLocalizer* activeLocalizer = nullptr;

struct Section {
    QList<std::pair<QString, QString>> entries;  // in file order, duplicates kept
};

// Drops one pair of surrounding quotes. It then turns backslash-n, backslash-t and a doubled
// backslash into a line break, a tab and one backslash. Any other backslash, and one at the very
// end, stays as written.
QString unescape(QString value)
{
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value[i + 1];
        if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (next == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        else {
            out += c;
            continue;
        }
        ++i;
    }
    return out;
}

// Sections by lower-cased name; a section named twice is one section.
QHash<QString, Section> parseIni(const QString& text)
{
    QHash<QString, Section> sections;
    Section* current = nullptr;
    // The trimmed() call below also drops the carriage return of lines ending in CRLF.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // operator[] finds or creates the section, so a repeated header keeps adding to the
            // same entries.
            current = &sections[line.mid(1, line.size() - 2).trimmed().toLower()];
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines before the first header, lines without '=' and lines with nothing before the '='
        // are skipped; a value may itself hold '='.
        if (!current || eq <= 0)
            continue;
        current->entries.append({line.left(eq).trimmed(), unescape(line.mid(eq + 1).trimmed())});
    }
    return sections;
}

} // namespace

TcxLocalizer::TcxLocalizer(QObject* parent) : QObject(parent) {}

TcxLocalizer::~TcxLocalizer()
{
    if (activeLocalizer == this)
        activeLocalizer = nullptr;
}

void TcxLocalizer::LoadFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Exception(
            QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    }
    QString text = QString::fromUtf8(file.readAll());
    // Without this step, the byte order mark would hide a leading section header.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    const QHash<QString, Section> sections = parseIni(text);
    QList<Language> languages;
    QStringList seen;
    // A language key listed twice, in any case, counts once. A key whose section is missing gives
    // a language with no texts, and an empty value uses the key as the display name.
    for (const auto& [key, name] : sections.value(QStringLiteral("languages")).entries) {
        const QString sectionName = key.toLower();
        if (seen.contains(sectionName))
            continue;
        seen.append(sectionName);
        Language language{name.isEmpty() ? key : name, {}};
        for (const auto& [id, value] : sections.value(sectionName).entries) {
            const QString lowered = id.toLower();
            // For an id given twice, the first value wins.
            if (!language.texts.contains(lowered))
                language.texts.insert(lowered, value);
        }
        languages.append(std::move(language));
    }

    // The previous translations are replaced only after the whole file has been parsed.
    languages_ = std::move(languages);
    index_ = languages_.isEmpty() ? -1 : 0;
}

bool TcxLocalizer::ActivateFromFile(const QString& fileName, int position)
{
    if (!QFileInfo(fileName).isFile())
        return false;
    LoadFromFile(fileName);
    setLanguageIndex(position);
    setActive(true);
    return true;
}

QStringList TcxLocalizer::Languages() const
{
    QStringList names;
    for (const Language& language : languages_)
        names.append(language.name);
    return names;
}

void TcxLocalizer::setLanguageIndex(int position)
{
    // With three languages, position 5 selects 2 and -1 selects 0.
    index_ = languages_.isEmpty() ? -1 : std::clamp(position, 0, int(languages_.size()) - 1);
}

bool TcxLocalizer::Active() const { return activeLocalizer == this; }

void TcxLocalizer::setActive(bool active)
{
    if (active)
        activeLocalizer = this;
    else if (activeLocalizer == this)
        activeLocalizer = nullptr;
}

QString TcxLocalizer::text(const QString& id, const QString& defaultText) const
{
    if (!Active() || index_ < 0)
        return defaultText;
    return languages_[index_].texts.value(id.toLower(), defaultText);
}

QString ControlText(const QString& id, const QString& defaultText)
{
    return activeLocalizer ? activeLocalizer->text(id, defaultText) : defaultText;
}

} // namespace vorna
