#include "forms/num_edit.h"

#include "platform/app/dispatch.h"
#include "platform/core/format_settings.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <cmath>

namespace vorna {

namespace {

// Qt's line edit keeps this much room between its frame and its text on
// either side; the formatted display starts where the edited text does.
constexpr int kLineEditMargin = 2;

constexpr QChar kBackspace(0x08);
constexpr QChar kCtrlC(0x03);
constexpr QChar kCtrlV(0x16);
constexpr QChar kCtrlX(0x18);

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Ctrl with a letter (Shift allowed, Alt not): a control character.
bool isControlLetter(const QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers();
    return (mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && event->key() >= Qt::Key_A &&
           event->key() <= Qt::Key_Z;
}

// The character a keystroke types, as the control's key filter sees it:
// control keys as their control characters, QChar() for keys that type
// nothing (cursor movement, Delete, function keys), which the edit handles
// unfiltered.
QChar typedCharacter(const QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy))
        return kCtrlC;
    if (event->matches(QKeySequence::Paste))
        return kCtrlV;
    if (event->matches(QKeySequence::Cut))
        return kCtrlX;
    switch (event->key()) {
    case Qt::Key_Backspace: return kBackspace;
    case Qt::Key_Return:
    case Qt::Key_Enter: return QChar(0x0D);
    case Qt::Key_Escape: return QChar(0x1B);
    case Qt::Key_Delete: return {};
    default: break;
    }
    if (isControlLetter(event))
        return QChar(event->key() - Qt::Key_A + 1);
    const QString text = event->text();
    if (text.isEmpty())
        return {};
    return text.at(0);
}

} // namespace

TNumEdit::TNumEdit(QWidget* parent) : QLineEdit(parent) {
    QLineEdit::setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setText(EditText());
}

TNumEdit::~TNumEdit() = default;

QString TNumEdit::FormatValue(double value, int decimals, bool grouped) {
    const TFormatSettings& fs = FormatSettings();
    QString digits = QString::number(std::fabs(value), 'f', std::max(decimals, 0));
    QString whole = digits;
    QString fraction;
    if (const qsizetype point = digits.indexOf(QLatin1Char('.')); point >= 0) {
        whole = digits.left(point);
        fraction = digits.mid(point + 1);
    }
    if (grouped)
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, fs.ThousandSeparator);
    // A value that rounds to zero shows no sign.
    const bool negative = value < 0 && std::any_of(digits.cbegin(), digits.cend(), [](QChar c) {
                              return c >= QLatin1Char('1') && c <= QLatin1Char('9');
                          });
    QString result = negative ? QStringLiteral("-") + whole : whole;
    if (!fraction.isEmpty())
        result += fs.DecimalSeparator + fraction;
    return result;
}

QString TNumEdit::EditText() const { return FormatValue(Value(), decimals_, false); }

QString TNumEdit::DisplayText() const { return FormatValue(Value(), decimals_, showSeparator_); }

double TNumEdit::Value() const {
    const QChar decimal = FormatSettings().DecimalSeparator;
    const QString current = text();
    QString number = QStringLiteral("0");
    bool separator = false;
    for (const QChar c : current) {
        if (isDigit(c)) {
            number += c;
        } else if (c == decimal && !separator) {
            number += QLatin1Char('.');
            separator = true;
        }
    }
    double value = number.toDouble();
    if (number != QLatin1String("0") && current.startsWith(QLatin1Char('-')))
        value = -value;
    return value;
}

void TNumEdit::setValue(double value) {
    setText(FormatValue(value, decimals_, false));
    if (entered_ || hasFocus())
        selectAll();
    update();
}

void TNumEdit::setDecimals(int value) {
    const double current = Value();
    decimals_ = std::clamp(value, 0, 255);
    setText(FormatValue(current, decimals_, false));
    if (entered_ || hasFocus())
        selectAll();
    update();
}

void TNumEdit::setAlignment(TAlignment value) {
    if (value == alignment_)
        return;
    alignment_ = value;
    Qt::Alignment horizontal = Qt::AlignRight;
    if (value == TAlignment::taLeftJustify)
        horizontal = Qt::AlignLeft;
    else if (value == TAlignment::taCenter)
        horizontal = Qt::AlignHCenter;
    QLineEdit::setAlignment(horizontal | Qt::AlignVCenter);
    if (entered_ || hasFocus())
        selectAll();
    update();
}

void TNumEdit::setShowSeparator(bool value) {
    if (value == showSeparator_)
        return;
    showSeparator_ = value;
    update();
}

void TNumEdit::setCtl3D(bool value) {
    if (value == ctl3D_)
        return;
    ctl3D_ = value;
    update();
}

void TNumEdit::Beep() {
    QApplication::beep();
    emit beeped();
}

bool TNumEdit::allSelected() const { return selectedText().size() == text().size(); }

bool TNumEdit::inRange() const {
    if (minValue_ == 0 && maxValue_ == 0)
        return true;
    const double v = Value();
    return v >= minValue_ && v <= maxValue_;
}

// The field does not scroll: a character that would not fit in its width is
// refused, as in an edit without automatic scrolling.
bool TNumEdit::fitsWidth(const QString& candidate) const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &option, this)
                           .marginsRemoved(textMargins());
    const int room = area.width() - 2 * kLineEditMargin - 1;  // 1: the caret
    return fontMetrics().horizontalAdvance(candidate) <= room;
}

void TNumEdit::typeCharacter(QChar key) {
    QString candidate = text();
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    candidate.replace(start, hasSelectedText() ? selectedText().size() : 0, key);
    if (!fitsWidth(candidate)) {
        Beep();
        return;
    }
    insert(QString(key));
}

void TNumEdit::keyPressEvent(QKeyEvent* event) {
    event->accept();
    if (OnKeyDown) {
        int key = event->key();
        dispatch(this, [&] { OnKeyDown(this, key, event->modifiers()); });
        if (key == 0)
            return;
    }
    QChar key = typedCharacter(event);
    if (key.isNull()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (OnKeyPress) {
        dispatch(this, [&] { OnKeyPress(this, key); });
        if (key.isNull())
            return;
    }
    if (isReadOnly()) {
        // The number can be read and copied; whatever would change it is refused.
        if (key == kCtrlC)
            QLineEdit::keyPressEvent(event);
        else
            Beep();
        return;
    }

    // The pending character: what the keystroke will type once the rules
    // below have looked at it.
    const QChar decimal = FormatSettings().DecimalSeparator;
    if (key == QLatin1Char('.') || key == QLatin1Char(','))
        key = decimal;
    const bool control = key == kBackspace || key == kCtrlC || key == kCtrlV || key == kCtrlX;
    bool accepted = isDigit(key) || key == decimal || key == QLatin1Char('-') || control;
    if (key == decimal && decimals_ == 0)
        accepted = false;
    if (accepted && Value() < 0 && cursorPosition() == 0 && !hasSelectedText())
        accepted = key == QLatin1Char('-');
    if (!accepted) {
        Beep();
        return;
    }
    if (control) {
        QLineEdit::keyPressEvent(event);
        return;
    }

    const QString current = text();
    const int caret = cursorPosition();
    if (key == QLatin1Char('-')) {
        if (allSelected()) {
            typeCharacter(key);
            return;
        }
        // The minus toggles the sign; the caret stays in front of the same digit.
        const double value = Value();
        if (value > 0) {
            setText(QStringLiteral("-") + current);
            setCursorPosition(caret + 1);
        } else if (value < 0) {
            setText(current.mid(1));
            setCursorPosition(std::max(caret - 1, 0));
        }
        return;
    }
    if (key == decimal) {
        const qsizetype existing = current.indexOf(decimal);
        if (existing >= 0 && !allSelected()) {
            setCursorPosition(static_cast<int>(existing) + 1);
            return;
        }
        if (!allSelected() && current.size() - caret > decimals_) {
            setText(current.left(caret + decimals_));
            setCursorPosition(caret);
        }
        typeCharacter(key);
        return;
    }
    // A digit typed into a full decimal part pushes the last decimal out,
    // or is refused at the end of the text.
    const qsizetype point = current.indexOf(decimal);
    if (point >= 0 && caret > point && !hasSelectedText() && current.size() - point - 1 >= decimals_) {
        if (caret == current.size()) {
            Beep();
            return;
        }
        setText(current.left(current.size() - 1));
        setCursorPosition(caret);
    }
    typeCharacter(key);
}

bool TNumEdit::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Of the Ctrl+letter keys the field takes only copy, cut and paste;
        // undo, redo, select all and the rest stay the window's shortcuts.
        if (isControlLetter(key) && !key->matches(QKeySequence::Copy) && !key->matches(QKeySequence::Cut) &&
            !key->matches(QKeySequence::Paste)) {
            event->ignore();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void TNumEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (refocusing_)
        return;
    // Back with its window, or from a menu: the field was never left, so it
    // is not entered again.
    const Qt::FocusReason reason = event->reason();
    if (entered_ && (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason))
        return;
    entered_ = true;
    setText(EditText());
    selectAll();
    selectOnClick_ = event->reason() == Qt::MouseFocusReason;
    if (OnEnter)
        dispatch(this, [this] { OnEnter(this); });
}

void TNumEdit::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    // The click that brought the focus selects everything, not a caret spot.
    if (selectOnClick_) {
        selectOnClick_ = false;
        selectAll();
    }
}

void TNumEdit::focusOutEvent(QFocusEvent* event) {
    selectOnClick_ = false;
    const Qt::FocusReason reason = event->reason();
    // Switching to another window or opening a menu does not leave the field.
    const bool leaving = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
    if (leaving && isVisible() && !inRange()) {
        QLineEdit::focusOutEvent(event);
        if (OnOutOfRange)
            dispatch(this, [this] { OnOutOfRange(this); });
        else
            Beep();
        refocusing_ = true;
        setFocus(Qt::OtherFocusReason);
        refocusing_ = false;
        selectAll();
        return;
    }
    QLineEdit::focusOutEvent(event);
    update();
    if (!leaving)
        return;
    entered_ = false;
    if (OnExit)
        dispatch(this, [this] { OnExit(this); });
}

void TNumEdit::hideEvent(QHideEvent* event) {
    QLineEdit::hideEvent(event);
    // A window going away ends the visit without an exit (no check can keep
    // the focus in a window that closes); the next showing enters afresh.
    entered_ = false;
}

void TNumEdit::paintEvent(QPaintEvent* event) {
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    paintDisplayForm();
}

void TNumEdit::paintDisplayForm() {
    QPainter painter(this);
    QRect area = rect();
    int inset = 0;
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    if (hasFrame()) {
        if (ctl3D_) {
            QStyleOptionFrame option;
            initStyleOption(&option);
            style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
            const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
            area.adjust(frame, frame, -frame, -frame);
            inset = 1;
        } else {
            painter.setPen(palette().color(group, QPalette::Shadow));
            painter.drawRect(area.adjusted(0, 0, -1, -1));
            area.adjust(1, 1, -1, -1);
            inset = 2;
        }
    }
    painter.fillRect(area, palette().color(group, QPalette::Base));

    const QString shown = DisplayText();
    const QFontMetrics metrics(font());
    const int width = metrics.horizontalAdvance(shown);
    const int leftMargin = textMargins().left() + kLineEditMargin + inset;
    int x = area.left() + leftMargin;
    if (alignment_ == TAlignment::taRightJustify)
        x = area.right() + 1 - width - leftMargin - 1;
    else if (alignment_ == TAlignment::taCenter)
        x = area.left() + (area.width() - width) / 2;
    // Below the top inset the line is centred in what is left, where the
    // edit itself puts its text, so the number does not jump on focus.
    const int top = area.top() + inset;
    const int y = top + std::max(0, (area.bottom() + 1 - top - metrics.height()) / 2);

    painter.setClipRect(area);
    painter.setFont(font());
    painter.setPen(palette().color(group, QPalette::Text));
    painter.drawText(QPoint(x, y + metrics.ascent()), shown);
}

} // namespace vorna
