#pragma once

#include "platform/core/platform_export.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace vorna {

// Translations of the built-in texts of the grid and editor controls (menu
// entries, filter dialogs, the "group by" box), loaded from an INI file whose
// format is described in platform/lang/README.md. Controls ask ControlText()
// for a text by its id; while no localizer is active they keep their own.
class VORNA_PLATFORM_API TcxLocalizer : public QObject {
public:
    explicit TcxLocalizer(QObject* parent = nullptr);
    ~TcxLocalizer() override;

    // Replaces the loaded translations with the file's and selects its first
    // language; the active state is kept. Throws vorna::Exception when the
    // file cannot be read, and then nothing changes.
    void LoadFromFile(const QString& fileName);

    // The usual start-up: if `fileName` exists, load it, select the language
    // at `position` and activate. A missing file is no error: nothing changes
    // and the answer is false.
    bool ActivateFromFile(const QString& fileName, int position);

    // Display names of the loaded languages, in file order.
    QStringList Languages() const;
    int LanguageCount() const { return static_cast<int>(languages_.size()); }

    // Position of the selected language, from 0; -1 when none is loaded.
    int LanguageIndex() const { return index_; }
    // Selects by position, clamped to the loaded range.
    void setLanguageIndex(int position);

    bool Active() const;
    // An active localizer answers ControlText(); activating one deactivates
    // any other.
    void setActive(bool active);

    // The selected language's text for `id`, or `defaultText` when the
    // localizer is inactive or the language has no such id. Ids compare
    // without regard to letter case.
    QString text(const QString& id, const QString& defaultText) const;

private:
    struct Language {
        QString name;
        QHash<QString, QString> texts;  // lower-cased id -> text
    };

    QList<Language> languages_;
    int index_ = -1;
};

// The active localizer's text for `id`, else `defaultText`.
VORNA_PLATFORM_API QString ControlText(const QString& id, const QString& defaultText);

} // namespace vorna
