#pragma once

#include "platform/core/platform_export.h"

#include <QObject>
#include <QStringList>

namespace vorna {

// The language switch every translatable window follows. Languages are
// numbered from 1: 1 "Portuguese", 2 "Spanish", 3 "English".
class VORNA_PLATFORM_API TsiLangDispatcher : public QObject {
    Q_OBJECT
public:
    explicit TsiLangDispatcher(QObject* parent = nullptr);
    ~TsiLangDispatcher() override;

    const QStringList& LangNames() const { return names_; }
    int NumOfLanguages() const { return static_cast<int>(names_.size()); }

    int ActiveLanguage() const { return active_; }
    // A number outside 1..NumOfLanguages selects language 1, the language
    // the windows are designed in, so a window never loses its texts.
    void setActiveLanguage(int language);

signals:
    // Emitted after the active language changed (not when set to the same).
    void languageChanged(int language);

private:
    QStringList names_;
    int active_ = 1;
};

} // namespace vorna
