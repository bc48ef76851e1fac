/*
 * Keeps, for each control and property, a list of texts per language, numbered from 1, and writes
 * the selected language's texts into the control. set() stores or replaces an entry and applies it
 * at once with the current language, and setActiveLanguage reapplies all entries. A dispatcher,
 * once set, drives that call through its languageChanged signal. apply() writes captions into the
 * first writable of text, title or windowTitle, hints into toolTip, and item lists into combo
 * boxes or list widgets. A language without texts falls back to the first language.
 */
#include "platform/lang/si_lang.h"

#include "platform/lang/si_lang_dispatcher.h"

#include <QComboBox>
#include <QListWidget>
#include <QMetaProperty>
#include <algorithm>

namespace vorna {

namespace {

// Writes the first of `names` that the object has as a writable property.
void writeFirst(QObject* target, std::initializer_list<const char*> names, const QString& value)
{
    // When no named property exists, or none is writable, nothing is written.
    const QMetaObject* meta = target->metaObject();
    for (const char* name : names) {
        const int index = meta->indexOfProperty(name);
        if (index >= 0 && meta->property(index).isWritable()) {
            target->setProperty(name, value);
            return;
        }
    }
}

// Rewords the entries of a combo box or list; the chosen entry stays chosen
// (or the last one, when the new list is shorter).
template <class W, class SetText, class Select>
void reword(W* w, int current, const QStringList& items, SetText setText, Select select)
{
    // With the same count, entries are renamed in place and the selection is untouched. Otherwise
    // the list is rebuilt: with entry 4 chosen and 3 new items, entry 2 is chosen, and -1 stays
    // -1.
    if (w->count() == items.size()) {
        for (int i = 0; i < items.size(); ++i)
            setText(i, items[i]);
        return;
    }
    w->clear();
    w->addItems(items);
    select(std::min(current, int(items.size()) - 1));
}

void writeItems(QObject* target, const QStringList& items)
{
    if (auto* combo = qobject_cast<QComboBox*>(target)) {
        reword(
            combo, combo->currentIndex(), items,
            [combo](int i, const QString& t) { combo->setItemText(i, t); },
            [combo](int i) { combo->setCurrentIndex(i); });
    } else if (auto* list = qobject_cast<QListWidget*>(target)) {
        reword(
            list, list->currentRow(), items,
            [list](int i, const QString& t) { list->item(i)->setText(t); },
            [list](int i) { list->setCurrentRow(i); });
    }
}

QList<QStringList> oneLineEach(const QStringList& perLanguage)
{
    QList<QStringList> texts;
    for (const QString& text : perLanguage)
        texts.append(text.isNull() ? QStringList() : QStringList{text});
    return texts;
}

} // namespace

TsiLang::TsiLang(QObject* owner) : QObject(owner) {}

TsiLang::~TsiLang() = default;

void TsiLang::setDispatcher(TsiLangDispatcher* dispatcher)
{
    // The old link is dropped first, so only one dispatcher drives this object; a null dispatcher
    // leaves the current language as it is.
    disconnect(link_);
    dispatcher_ = dispatcher;
    if (!dispatcher)
        return;
    link_ = connect(dispatcher, &TsiLangDispatcher::languageChanged, this,
                    &TsiLang::setActiveLanguage);
    setActiveLanguage(dispatcher->ActiveLanguage());
}

void TsiLang::setActiveLanguage(int language)
{
    active_ = language;
    for (const Entry& entry : entries_)
        apply(entry, language);
}

void TsiLang::setCaptions(QObject* target, const QStringList& perLanguage)
{
    set(target, Property::Caption, oneLineEach(perLanguage));
}

void TsiLang::setHints(QObject* target, const QStringList& perLanguage)
{
    set(target, Property::Hint, oneLineEach(perLanguage));
}

void TsiLang::setItems(QObject* target, const QList<QStringList>& perLanguage)
{
    set(target, Property::Items, perLanguage);
}

void TsiLang::set(QObject* target, Property property, QList<QStringList> texts)
{
    if (!target)
        return;
    // Controls freed meanwhile leave entries that nothing can apply to.
    std::erase_if(entries_, [](const Entry& e) { return e.target.isNull(); });
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.target == target && e.property == property;
    });
    // Each control and property has one entry, and setting it again replaces its texts.
    if (it == entries_.end())
        it = entries_.insert(entries_.end(), Entry{target, property, {}});
    it->texts = std::move(texts);
    apply(*it, active_);
}

const TsiLang::Entry* TsiLang::find(QObject* target, Property property) const
{
    for (const Entry& e : entries_) {
        if (e.target == target && e.property == property)
            return &e;
    }
    return nullptr;
}

const QStringList& TsiLang::pick(const Entry& entry, int language)
{
    static const QStringList none;
    // Language 2 reads texts[1]. A number out of range, or a language with an empty list, falls
    // back to the first language's list.
    if (language >= 1 && language <= entry.texts.size() && !entry.texts[language - 1].isEmpty())
        return entry.texts[language - 1];
    return entry.texts.isEmpty() ? none : entry.texts.constFirst();
}

QString TsiLang::text(QObject* target, Property property, int language) const
{
    const Entry* entry = find(target, property);
    if (!entry)
        return QString();
    const QStringList& texts = pick(*entry, language);
    return texts.isEmpty() ? QString() : texts.constFirst();
}

QStringList TsiLang::items(QObject* target, int language) const
{
    const Entry* entry = find(target, Property::Items);
    return entry ? pick(*entry, language) : QStringList();
}

void TsiLang::apply(const Entry& entry, int language)
{
    QObject* target = entry.target;
    // With no target or no texts, nothing is written and the control keeps its own text.
    if (!target || entry.texts.isEmpty())
        return;
    const QStringList& texts = pick(entry, language);
    switch (entry.property) {
    case Property::Caption:
        writeFirst(target, {"text", "title", "windowTitle"}, texts.value(0));
        break;
    case Property::Hint:
        writeFirst(target, {"toolTip"}, texts.value(0));
        break;
    case Property::Items:
        writeItems(target, texts);
        break;
    }
}

} // namespace vorna
