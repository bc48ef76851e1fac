#pragma once

#include "platform/core/platform_export.h"

#include <QObject>
#include <QStringList>
#include <memory>

class QTranslator;

namespace vorna {

// The language switch every translatable window follows. Languages are
// numbered from 1: 1 "Portuguese", 2 "Spanish", 3 "English".
//
// Qt's own windows (print and file dialogs, standard buttons) follow it
// too: once a language has been activated (setActiveLanguage), the
// dispatcher keeps Qt's translation of that language (qtbase_pt_BR,
// qtbase_es; none for English) installed in the application, replacing the
// one it installed before, and removes it when it is destroyed. Until the
// first activation it leaves the application's translations alone, so a
// host that merely loads the library keeps its own.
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

    // The file name (without folder and extension) of Qt's translation for
    // `language`, empty for English, which Qt speaks untranslated.
    static QString QtTranslationName(int language);
    // The translation of Qt's texts installed now, empty when none is.
    QString InstalledQtTranslation() const;

signals:
    // Emitted after the active language changed (not when set to the same).
    void languageChanged(int language);

private:
    void installQtTranslation();

    QStringList names_;
    int active_ = 1;
    std::unique_ptr<QTranslator> qtTranslator_;
};

} // namespace vorna
