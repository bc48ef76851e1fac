#pragma once

#include "forms/global_form5.h"

class QAction;
class QMenu;
class QToolButton;

namespace vorna {

// The base of the library's ordinary windows: the exit button B_Sair, the
// Escape key (the window's menu item Sair1, which clicks B_Sair, so whatever
// a derived window hooked to that button runs too), and Enter moving to the
// next field as Tab does (see ApplyEnterRule for its two exceptions).
//
// The window sees every character key before its controls (FormKeyPress).
// Derived windows that override a handler call the base one first; their
// constructors are their creation step, run after the base's (which lets
// the application handle its pending messages first).
class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget* parent = nullptr);
    ~TF_Single_Form5() override;

    QToolButton* B_Sair;
    QMenu* PopupMenu3;
    QAction* Sair1;

    virtual void B_SairClick(QObject* Sender);
    virtual void Sair1Click(QObject* Sender);
    virtual void FormShow(QObject* Sender);
    // Any character key typed in the window, before the control with the
    // focus sees it; setting Key to QChar() keeps it from the control.
    virtual void FormKeyPress(QObject* Sender, QChar& Key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

} // namespace vorna
