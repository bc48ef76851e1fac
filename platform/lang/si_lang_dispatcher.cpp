#include "platform/lang/si_lang_dispatcher.h"

namespace vorna {

TsiLangDispatcher::TsiLangDispatcher(QObject* parent)
    : QObject(parent),
      names_{QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")}
{
}

TsiLangDispatcher::~TsiLangDispatcher() = default;

void TsiLangDispatcher::setActiveLanguage(int language)
{
    if (language < 1 || language > NumOfLanguages())
        language = 1;
    if (language == active_)
        return;
    active_ = language;
    emit languageChanged(active_);
}

} // namespace vorna
