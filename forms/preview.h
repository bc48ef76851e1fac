#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class QWidget;

namespace vorna {

class TNumEdit;
class TppReport;
class TppViewer;

// "Visualização": a report on screen, page by page, with page navigation,
// a go-to-page field, zoom choices, printing and keyboard scrolling. The
// report is generated the first time the page field takes the focus in each
// showing of the window.
class TF_Preview : public QDialog {
    Q_OBJECT
public:
    explicit TF_Preview(QWidget* parent = nullptr);
    ~TF_Preview() override;

    // Attaches `Report` to the viewer and shows the window modally; returns
    // when it closes. The caller owns the report and releases the window.
    void Execute(TppReport* Report);

    // Whether the report has been generated during the current showing.
    bool Executed = false;

    TppViewer* ppViewer1;
    QWidget* Panel1;
    QLabel* L_Status;
    QToolBar* ToolBar1;
    QToolButton* B_Sair;
    QToolButton* B_Imprime;
    QToolButton* B_Primeira;
    QToolButton* B_Anterior;
    TNumEdit* NumEdit1;
    QToolButton* B_Proxima;
    QToolButton* B_Ultima;
    QComboBox* AdrockComboBox1;
    QMenu* PopupMenu1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void NumEdit1Enter();
    void NumEdit1Exit();
    void NumEdit1KeyDown(int& Key, Qt::KeyboardModifiers Shift);
    void AdrockComboBox1Change();
    void ppViewer1PageChange();
    void ppViewer1StatusChange();
    void B_SairClick();
    void B_ImprimeClick();
    void GoToFieldPage();

    QToolButton* toolButton(const QString& name, const QString& caption, const QString& hint, int icon);
    void buildToolBar();
    void buildMenu();
};

} // namespace vorna
