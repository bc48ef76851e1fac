#include "platform/lang/si_lang_dispatcher.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace vorna {

TsiLangDispatcher::TsiLangDispatcher(QObject* parent)
    : QObject(parent),
      names_{QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")}
{
}

TsiLangDispatcher::~TsiLangDispatcher()
{
    if (qtTranslator_ && QCoreApplication::instance())
        QCoreApplication::removeTranslator(qtTranslator_.get());
}

void TsiLangDispatcher::setActiveLanguage(int language)
{
    if (language < 1 || language > NumOfLanguages())
        language = 1;
    const bool changed = language != active_;
    active_ = language;
    // Also when the language stays: the first activation is what brings
    // Qt's texts in line, and an application created since is caught up.
    installQtTranslation();
    if (changed)
        emit languageChanged(active_);
}

QString TsiLangDispatcher::QtTranslationName(int language)
{
    switch (language) {
    case 1: return QStringLiteral("qtbase_pt_BR");
    case 2: return QStringLiteral("qtbase_es");
    default: return {};
    }
}

QString TsiLangDispatcher::InstalledQtTranslation() const
{
    return qtTranslator_ ? qtTranslator_->objectName() : QString();
}

void TsiLangDispatcher::installQtTranslation()
{
    if (!QCoreApplication::instance())
        return;
    const QString wanted = QtTranslationName(active_);
    if (wanted == InstalledQtTranslation())
        return;
    if (qtTranslator_) {
        QCoreApplication::removeTranslator(qtTranslator_.get());
        qtTranslator_.reset();
    }
    if (wanted.isEmpty())
        return;
    auto translator = std::make_unique<QTranslator>();
    // A machine without Qt's translations shows Qt's texts in English, as
    // before; nothing else depends on them.
    if (!translator->load(wanted, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    translator->setObjectName(wanted);
    QCoreApplication::installTranslator(translator.get());
    qtTranslator_ = std::move(translator);
}

} // namespace vorna
