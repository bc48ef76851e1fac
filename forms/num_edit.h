#pragma once

#include <QLineEdit>
#include <functional>

namespace vorna {

// Horizontal alignment of a control's text.
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// A single-line edit for one decimal number. It filters the keys typed into
// it, keeps the decimal part within `Decimals` places, toggles the sign with
// the minus key, shows the value with thousands separators while it does not
// have the focus and as plain digits while it has, and can refuse to lose the
// focus while its value lies outside [MinValue, MaxValue].
//
// The text uses the system's separators (FormatSettings()). The events are
// called through dispatch(), so an error in one goes to the application's
// exception handler; none of them is required.
//
// OnEnter and OnExit come in pairs while the window is shown: they mark
// focus moves between the window's controls. Switching to another window
// and back, or opening a menu, fires neither, since the field is not left.
// Hiding the window ends the visit without OnExit, and the next showing
// enters afresh.
//
// A read-only field can be read, scrolled and copied; every key that would
// change it is refused with a beep. Ctrl with any letter but C, V and X is
// left to the window's shortcuts.
class TNumEdit : public QLineEdit {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;
    // Key: the Qt key code; setting it to 0 consumes the keystroke.
    using TKeyEvent = std::function<void(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)>;
    // Key: the character typed; setting it to QChar() drops it.
    using TKeyPressEvent = std::function<void(QObject* Sender, QChar& Key)>;

    explicit TNumEdit(QWidget* parent = nullptr);
    ~TNumEdit() override;

    TAlignment Alignment() const { return alignment_; }
    void setAlignment(TAlignment value);
    int Decimals() const { return decimals_; }
    void setDecimals(int value);
    bool ShowSeparator() const { return showSeparator_; }
    void setShowSeparator(bool value);
    double MinValue() const { return minValue_; }
    void setMinValue(double value) { minValue_ = value; }
    double MaxValue() const { return maxValue_; }
    void setMaxValue(double value) { maxValue_ = value; }
    // The number read from the text: its digits and first decimal separator,
    // negative when the text begins with "-"; anything else is ignored.
    double Value() const;
    void setValue(double value);
    // A three-dimensional border (true) or a flat single line (false); no
    // effect when the edit has no frame.
    bool Ctl3D() const { return ctl3D_; }
    void setCtl3D(bool value);

    // The value as it is edited: fixed notation with Decimals places, no
    // grouping, the system's decimal separator.
    QString EditText() const;
    // The value as it is shown without the focus.
    QString DisplayText() const;

    // The value's text in either form, for any number of places.
    static QString FormatValue(double value, int decimals, bool grouped);

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TNotifyEvent OnOutOfRange;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;

signals:
    // Emitted with every beep the control makes (a refused key, a value out
    // of range with no OnOutOfRange handler).
    void beeped();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Beep();
    void typeCharacter(QChar key);
    bool inRange() const;
    bool allSelected() const;
    bool fitsWidth(const QString& text) const;
    void paintDisplayForm();

    TAlignment alignment_ = TAlignment::taRightJustify;
    int decimals_ = 2;
    bool showSeparator_ = true;
    double minValue_ = 0;
    double maxValue_ = 0;
    bool ctl3D_ = true;
    bool selectOnClick_ = false;
    bool refocusing_ = false;
    // OnEnter has run and OnExit not yet: the field is its window's current
    // control, even while the window is inactive (a dialog announces its
    // first control before the window is activated). Written values are
    // selected whole then, as they are while the field has the focus.
    bool entered_ = false;
};

} // namespace vorna
