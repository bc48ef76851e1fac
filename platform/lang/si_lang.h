#pragma once

#include "platform/core/platform_export.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <vector>

namespace vorna {

class TsiLangDispatcher;

// The text table of one window: for each translatable property of the
// window and its controls, the text in every language. Owned by the window;
// linked to a dispatcher, it applies the dispatcher's language at once and
// again whenever it changes.
//
// Texts are given per language in dispatcher order (index 0 is language 1).
// A language with no text of its own (beyond the end of the list, a null
// QString, or an empty item list) shows language 1's; an empty but not null
// text is a text.
class VORNA_PLATFORM_API TsiLang : public QObject {
    Q_OBJECT
public:
    enum class Property {
        Caption,  // a window's title; a label's or button's text; a group box's or menu's title
        Hint,     // the tooltip
        Items,    // the entries of a combo box or list widget
    };

    explicit TsiLang(QObject* owner);
    ~TsiLang() override;

    TsiLangDispatcher* Dispatcher() const { return dispatcher_; }
    void setDispatcher(TsiLangDispatcher* dispatcher);

    // The language applied last (1 until a dispatcher or a caller sets one).
    int ActiveLanguage() const { return active_; }
    // Applies `language` to every registered control.
    void setActiveLanguage(int language);

    // Register (or replace) the texts of one property of `target`; they are
    // applied in the active language right away.
    void setCaptions(QObject* target, const QStringList& perLanguage);
    void setHints(QObject* target, const QStringList& perLanguage);
    void setItems(QObject* target, const QList<QStringList>& perLanguage);

    // The text registered for `language` (after the fallback to language 1);
    // empty when nothing is registered.
    QString text(QObject* target, Property property, int language) const;
    QStringList items(QObject* target, int language) const;

private:
    struct Entry {
        QPointer<QObject> target;
        Property property;
        QList<QStringList> texts;  // one list per language; one line for captions and hints
    };

    void set(QObject* target, Property property, QList<QStringList> texts);
    const Entry* find(QObject* target, Property property) const;
    static const QStringList& pick(const Entry& entry, int language);
    static void apply(const Entry& entry, int language);

    QPointer<TsiLangDispatcher> dispatcher_;
    QMetaObject::Connection link_;
    int active_ = 1;
    std::vector<Entry> entries_;
};

} // namespace vorna
