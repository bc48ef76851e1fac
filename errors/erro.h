#pragma once

#include <QDialog>
#include <QString>
#include <exception>

class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolButton;
class QAction;
class QKeyEvent;

namespace vorna {

// The small window that shows the user's wording of an error, and the
// application's exception handler (`Translate`). The raw text stays
// available through "Copiar informações técnicas".
class TF_Erro : public QDialog {
public:
    explicit TF_Erro(QWidget* parent = nullptr);
    ~TF_Erro() override;

    // The exception handler: the database's wording of the error in this
    // window, or, for an accounting error ("CTB_ONLINE"), the list of
    // inconsistencies instead.
    void Translate(QObject* sender, const std::exception& e);

    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* CopiarInformacoes = nullptr;
    QAction* Fechar = nullptr;
    QString sMensagemTecnica;

    // What "Copiar informações técnicas" puts on the clipboard.
    QString TechnicalText() const;

protected:
    // Enter closes the window (the shortcut of "Fechar"), whichever of its
    // parts has the focus.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ordinaryBranch(const QString& raw);
    void accountingBranch();
};

// The shared instance, from load time to LibExit.
extern TF_Erro* F_Erro;

} // namespace vorna
