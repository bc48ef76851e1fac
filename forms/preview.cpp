/*
 * Shows a report in a viewer under a toolbar (close, print, first, previous, next and last page
 * buttons, a page-number field and a zoom list), with a status line below it and a context menu
 * whose entries also act as window-wide shortcuts. Execute attaches the report, sizes the window,
 * runs it modally and detaches the report. Each showing made by the program resets Executed,
 * selects the first zoom entry and focuses the page field, whose first entry in that showing
 * generates the report. The page field drives the viewer: Enter or leaving the field jumps to the
 * typed page, the viewer's page changes are written back into the field, and navigation keys typed
 * in the field scroll the viewer instead of editing the text.
 */
#include "forms/preview.h"

#include "forms/num_edit.h"
#include "forms/tool_bar_strip.h"
#include "platform/app/dispatch.h"
#include "platform/report/report.h"
#include "platform/report/report_viewer.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QShowEvent>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace vorna {

namespace {

// The list's entries and the comparisons in AdrockComboBox1Change share these constants, so
// renaming one keeps both in step; any other entry is read as a percentage.
const QString kPageWidth = QStringLiteral("Largura da Página");
const QString kWholePage = QStringLiteral("Página Inteira");
const QString kNormalSize = QStringLiteral("Tamanho Normal");

// Every toolbar button is this tall; a button with a caption is at least kCaptionedButtonWidth
// wide.
constexpr int kButtonHeight = 50;
constexpr int kCaptionedButtonWidth = 56;
// Room on either side of a caption, so that neighbouring captions stay apart.
constexpr int kCaptionMargin = 4;
// Page Up and Page Down scroll this many of the scroll bar's increments.
constexpr int kPageSteps = 10;

// Puts the controls in one row inside a flat titled box; the Maximum horizontal policy keeps the
// box from growing past its preferred width on the toolbar.
QWidget* group(const QString& title, const QList<QWidget*>& controls)
{
    auto* box = new QGroupBox(title);
    box->setFlat(true);
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(2);
    for (QWidget* w : controls)
        row->addWidget(w);
    return box;
}

} // namespace

// buildToolBar must run before setTabOrder and the handlers below, since it creates NumEdit1 and
// AdrockComboBox1; the viewer gets stretch 1, so it takes all the height the toolbar and status
// panel leave.
TF_Preview::TF_Preview(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_Preview"));
    setWindowTitle(QStringLiteral("Visualização"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    ppViewer1 = new TppViewer(this);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    // The viewer never takes the focus, so the keys stay in the page field, whose OnKeyDown
    // scrolls the viewer.
    ppViewer1->setFocusPolicy(Qt::NoFocus);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    L_Status = new QLabel(QStringLiteral("..."), Panel1);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    QFont bold = L_Status->font();
    bold.setBold(true);
    L_Status->setFont(bold);
    auto* statusRow = new QHBoxLayout(Panel1);
    statusRow->setContentsMargins(6, 2, 6, 2);
    statusRow->addWidget(L_Status);

    buildToolBar();
    buildMenu();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(ppViewer1, 1);
    layout->addWidget(Panel1);

    // The page field is where the window starts and where the keyboard
    // drives the viewer.
    setTabOrder(NumEdit1, AdrockComboBox1);
    connectHandler(ppViewer1, &TppViewer::pageChanged, this, &TF_Preview::ppViewer1PageChange);
    connectHandler(ppViewer1, &TppViewer::statusChanged, this, &TF_Preview::ppViewer1StatusChange);
    connectHandler(AdrockComboBox1, &QComboBox::currentIndexChanged, this,
                   &TF_Preview::AdrockComboBox1Change);
    // The edit's events are std::function members, not signals, so they are bound by assignment.
    NumEdit1->OnEnter = [this](QObject*) { NumEdit1Enter(); };
    NumEdit1->OnExit = [this](QObject*) { NumEdit1Exit(); };
    NumEdit1->OnKeyDown = [this](QObject*, int& key, Qt::KeyboardModifiers shift) {
        NumEdit1KeyDown(key, shift);
    };
}

TF_Preview::~TF_Preview() = default;

// icon is a QStyle::StandardPixmap passed as an int. An empty caption gives an icon-only button at
// least 32 wide; otherwise the width is fixed at max(56, caption width + 8), e.g. a caption 60
// pixels wide gives 68, and one 40 wide gives 56.
QToolButton* TF_Preview::toolButton(const QString& name, const QString& caption, const QString& hint,
                                    int icon)
{
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(hint);
    button->setIcon(style()->standardIcon(static_cast<QStyle::StandardPixmap>(icon)));
    button->setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setFixedHeight(kButtonHeight);
    // A button that took the focus would make the page field fire OnExit, which jumps to the typed
    // page before the button's own move runs.
    button->setFocusPolicy(Qt::NoFocus);
    if (caption.isEmpty()) {
        button->setMinimumWidth(32);
    } else {
        // Wide enough for the whole caption under the picture.
        const int captionWidth = button->fontMetrics().size(Qt::TextShowMnemonic, caption).width();
        button->setFixedWidth(std::max(kCaptionedButtonWidth, captionWidth + 2 * kCaptionMargin));
        DrawGlyphAboveCaption(button);
    }
    return button;
}

void TF_Preview::buildToolBar()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);

    B_Sair = toolButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                        QStyle::SP_DialogCloseButton);
    B_Imprime = toolButton(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                           QStringLiteral("Imprimir o relatório"), QStyle::SP_FileIcon);
    B_Primeira = toolButton(QStringLiteral("B_Primeira"), QString(), QStringLiteral("Primeira página"),
                            QStyle::SP_MediaSkipBackward);
    B_Anterior = toolButton(QStringLiteral("B_Anterior"), QString(), QStringLiteral("Página anterior"),
                            QStyle::SP_MediaSeekBackward);
    B_Proxima = toolButton(QStringLiteral("B_Proxima"), QString(), QStringLiteral("Próxima página"),
                           QStyle::SP_MediaSeekForward);
    B_Ultima = toolButton(QStringLiteral("B_Ultima"), QString(), QStringLiteral("Última página"),
                          QStyle::SP_MediaSkipForward);

    // No decimals, so the field holds whole page numbers; it starts at page 1.
    NumEdit1 = new TNumEdit;
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setAlignment(TAlignment::taCenter);
    NumEdit1->setDecimals(0);
    NumEdit1->setShowSeparator(true);
    QFont bold = NumEdit1->font();
    bold.setBold(true);
    NumEdit1->setFont(bold);
    NumEdit1->setValue(1);
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    NumEdit1->setFixedWidth(64);

    // FormShow selects index 0, page width, so that entry must stay first.
    AdrockComboBox1 = new QComboBox;
    AdrockComboBox1->setObjectName(QStringLiteral("AdrockComboBox1"));
    AdrockComboBox1->setToolTip(QStringLiteral("Zoom"));
    AdrockComboBox1->addItems({kPageWidth, kWholePage, kNormalSize, QStringLiteral("10%"), QStringLiteral("25%"),
                               QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                               QStringLiteral("150%")});

    ToolBar1->addWidget(B_Sair);
    ToolBar1->addWidget(B_Imprime);
    ToolBar1->addSeparator();
    ToolBar1->addWidget(group(QStringLiteral("Paginação"), {B_Primeira, B_Anterior, NumEdit1, B_Proxima, B_Ultima}));
    ToolBar1->addWidget(group(QStringLiteral("Zoom"), {AdrockComboBox1}));

    connectHandler(B_Sair, &QToolButton::clicked, this, &TF_Preview::B_SairClick);
    connectHandler(B_Imprime, &QToolButton::clicked, this, &TF_Preview::B_ImprimeClick);
    connectHandler(B_Primeira, &QToolButton::clicked, this, [this] { ppViewer1->FirstPage(); });
    connectHandler(B_Anterior, &QToolButton::clicked, this, [this] { ppViewer1->PriorPage(); });
    connectHandler(B_Proxima, &QToolButton::clicked, this, [this] { ppViewer1->NextPage(); });
    connectHandler(B_Ultima, &QToolButton::clicked, this, [this] { ppViewer1->LastPage(); });
}

// Each entry is put in the popup and also added to the dialog with a window-wide context, so its
// shortcut works while the menu is closed; Escape closes through the same handler as the Sair
// button.
void TF_Preview::buildMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto entry = [this](const QString& text, const QKeySequence& shortcut, auto handler) {
        QAction* action = PopupMenu1->addAction(text);
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);  // the shortcut works wherever the focus is in the window
        connectHandler(action, &QAction::triggered, this, handler);
        return action;
    };
    entry(QStringLiteral("Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P), [this] { B_ImprimeClick(); });
    PopupMenu1->addSeparator();
    entry(QStringLiteral("Ir para página ..."), QKeySequence(Qt::CTRL | Qt::Key_G),
          [this] { NumEdit1->setFocus(Qt::ShortcutFocusReason); });
    entry(QStringLiteral("Zoom"), QKeySequence(Qt::CTRL | Qt::Key_Z),
          [this] { AdrockComboBox1->setFocus(Qt::ShortcutFocusReason); });
    PopupMenu1->addSeparator();
    entry(QStringLiteral("Sair"), QKeySequence(Qt::Key_Escape), [this] { B_SairClick(); });

    // A right click on the dialog reports a position in dialog coordinates, which is mapped to the
    // screen for the popup.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connectHandler(this, &QWidget::customContextMenuRequested, this,
                   [this](const QPoint& pos) { PopupMenu1->popup(mapToGlobal(pos)); });
}

// The size set before maximizing is what the window returns to when it is restored: three quarters
// of the screen's available area, centred, e.g. 1440 by 780 for a 1920 by 1040 area. Once exec
// returns, the report is detached, so the viewer keeps no pointer to the caller's report.
void TF_Preview::Execute(TppReport* Report)
{
    ppViewer1->setReport(Report);
    // Centred when restored, maximized at first.
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        resize(area.width() * 3 / 4, area.height() * 3 / 4);
        move(area.center() - rect().center());
    }
    setWindowState(windowState() | Qt::WindowMaximized);
    exec();
    ppViewer1->setReport(nullptr);
}

// Spontaneous shows, such as the window system restoring the window, are skipped, so FormShow runs
// only when the program shows the window; it runs through dispatch, so its errors go to the
// application's handler.
void TF_Preview::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        dispatch(this, [this] { FormShow(); });
}

// The signal blocker stops AdrockComboBox1Change from setting the zoom and moving the focus. The
// focus call fires the field's OnEnter, which generates the report now that Executed is false
// again.
void TF_Preview::FormShow()
{
    Executed = false;
    {
        // The viewer already starts at page width: only the list follows.
        const QSignalBlocker quiet(AdrockComboBox1);
        AdrockComboBox1->setCurrentIndex(0);
    }
    NumEdit1->setFocus(Qt::ActiveWindowFocusReason);
}

// Later entries in the same showing, back from the zoom list or through the Ctrl+G shortcut, find
// Executed set and generate nothing.
void TF_Preview::NumEdit1Enter()
{
    if (Executed)
        return;
    Executed = true;
    ppViewer1->GenerateReport();
}

// The field's value is truncated to an int page number. For example, on page 5 of a 5-page report,
// typing 9 leaves the viewer on page 5 with no page change, and the field is set back to 5. With
// no pages, the field keeps what was typed.
void TF_Preview::GoToFieldPage()
{
    ppViewer1->GotoPage(static_cast<int>(NumEdit1->Value()));
    // A page the report does not have leaves the viewer on its nearest page,
    // often the one it already shows, so no page change reports it: the
    // field is put right here.
    if (ppViewer1->PageCount() > 0 && NumEdit1->Value() != ppViewer1->AbsolutePageNo())
        NumEdit1->setValue(ppViewer1->AbsolutePageNo());
}

void TF_Preview::NumEdit1Exit()
{
    GoToFieldPage();
}

// Each key handled here sets Key to 0, so the field does not also act on it (Home would otherwise
// move the caret); any other key returns first and stays the field's. Masking to Shift, Ctrl and
// Alt keeps a keypad modifier from spoiling ctrlOnly, e.g. for Ctrl+End typed on the keypad.
void TF_Preview::NumEdit1KeyDown(int& Key, Qt::KeyboardModifiers Shift)
{
    QScrollBar* vertical = ppViewer1->ScrollBox()->verticalScrollBar();
    QScrollBar* horizontal = ppViewer1->ScrollBox()->horizontalScrollBar();
    // The scroll box's position at the bottom: its range less its client height.
    const auto bottom = [vertical] { return vertical->maximum(); };
    const Qt::KeyboardModifiers mods = Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool ctrlOnly = mods == Qt::ControlModifier;

    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        GoToFieldPage();
        break;
    // Above the top, the page scrolls up ten single steps (the scroll bar clamps at its minimum);
    // at the top, the previous page is shown from its bottom, so reading carries on upward.
    case Qt::Key_PageUp:
        if (vertical->value() > vertical->minimum()) {
            vertical->setValue(vertical->value() - kPageSteps * vertical->singleStep());
        } else {
            ppViewer1->PriorPage();
            vertical->setValue(bottom());
        }
        break;
    // The mirror of Page Up: at the bottom, the next page is shown from its top.
    case Qt::Key_PageDown:
        if (vertical->value() < bottom()) {
            vertical->setValue(vertical->value() + kPageSteps * vertical->singleStep());
        } else {
            ppViewer1->NextPage();
            vertical->setValue(vertical->minimum());
        }
        break;
    // Ctrl alone with End or Home changes the page; End or Home without Ctrl, or with Ctrl plus
    // another modifier, only scrolls within the current page.
    case Qt::Key_End:
        if (ctrlOnly)
            ppViewer1->LastPage();
        else
            vertical->setValue(bottom());
        break;
    case Qt::Key_Home:
        if (ctrlOnly)
            ppViewer1->FirstPage();
        else
            vertical->setValue(vertical->minimum());
        break;
    // The arrows move one single step; the scroll bars clamp at their ends.
    case Qt::Key_Left:
        horizontal->setValue(horizontal->value() - horizontal->singleStep());
        break;
    case Qt::Key_Right:
        horizontal->setValue(horizontal->value() + horizontal->singleStep());
        break;
    case Qt::Key_Up:
        vertical->setValue(vertical->value() - vertical->singleStep());
        break;
    case Qt::Key_Down:
        vertical->setValue(vertical->value() + vertical->singleStep());
        break;
    default:
        return;  // other keys are the field's
    }
    Key = 0;
}

// The named entries map to viewer settings, Tamanho Normal meaning 100%; any other entry loses its
// "%" and is parsed, e.g. "150%" gives 150, and text that does not parse changes nothing. The
// focus then returns to the page field, so the keys drive the viewer again.
void TF_Preview::AdrockComboBox1Change()
{
    const QString entry = AdrockComboBox1->currentText();
    if (entry == kPageWidth) {
        ppViewer1->setZoomSetting(TppZoomSetting::zsPageWidth);
    } else if (entry == kWholePage) {
        ppViewer1->setZoomSetting(TppZoomSetting::zsWholePage);
    } else if (entry == kNormalSize) {
        ppViewer1->setZoomPercentage(100);
    } else {
        QString number = entry;
        number.remove(QLatin1Char('%'));
        bool ok = false;
        const int percent = number.toInt(&ok);
        if (ok)
            ppViewer1->setZoomPercentage(percent);
    }
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

// Every page change the viewer reports is written into the field, whatever moved the page.
void TF_Preview::ppViewer1PageChange()
{
    NumEdit1->setValue(ppViewer1->AbsolutePageNo());
}

// The viewer's status text goes to the bold label in the bottom panel.
void TF_Preview::ppViewer1StatusChange()
{
    L_Status->setText(ppViewer1->Status());
}

void TF_Preview::B_SairClick()
{
    close();
}

// Printing goes through the viewer, which holds the attached report.
void TF_Preview::B_ImprimeClick()
{
    ppViewer1->Print();
}

} // namespace vorna
