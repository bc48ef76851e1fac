/*
 * A modal window that shows a finished job one page at a time as an image at the chosen zoom. It
 * offers page navigation, a zoom list, the job's warnings and a print button. Every change of page
 * or zoom goes through render, which refreshes the page label, the navigation buttons and the
 * picture. print runs the action given at construction and reports in the status line what
 * happened to the jobs it sent.
 */
#include "platform/textprint/text_preview_dialog.h"

#include "platform/app/print_queues.h"
#include "platform/core/exception.h"
#include "platform/textprint/text_page_painter.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace vorna {

namespace {

// Zoom percentages offered in the combo box, in ascending order; zoomIn and zoomOut step through
// them by index.
constexpr int zoomSteps[] = {50, 75, 100, 125, 150, 200, 300};
// Pixels per inch of the page at 100% zoom, before the screen's device pixel ratio is applied.
constexpr double screenDpi = 96.0;

QToolButton* navButton(QWidget* parent, const char* name, const QString& text, const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setToolTip(tip);
    return button;
}

} // namespace

TTextPreviewDialog::TTextPreviewDialog(const TTextDocument& doc, std::function<void()> print,
                                       QWidget* parent)
    : QDialog(parent), doc_(doc), print_(std::move(print))
{
    setObjectName(QStringLiteral("TextPreview"));
    setWindowTitle(QStringLiteral("Visualização da impressão"));

    first_ = navButton(this, "btnPrimeira", QStringLiteral("|<"), QStringLiteral("Primeira página"));
    previous_ = navButton(this, "btnAnterior", QStringLiteral("<"), QStringLiteral("Página anterior"));
    next_ = navButton(this, "btnProxima", QStringLiteral(">"), QStringLiteral("Próxima página"));
    last_ = navButton(this, "btnUltima", QStringLiteral(">|"), QStringLiteral("Última página"));
    pageLabel_ = new QLabel(this);
    pageLabel_->setObjectName(QStringLiteral("lblPagina"));

    zoom_ = new QComboBox(this);
    zoom_->setObjectName(QStringLiteral("cmbZoom"));
    for (int percent : zoomSteps)
        zoom_->addItem(QStringLiteral("%1%").arg(percent), percent);
    // Set before the currentIndexChanged connection below, so starting at 100% does not trigger a
    // render of its own.
    zoom_->setCurrentIndex(zoom_->findData(100));

    printButton_ = new QPushButton(QStringLiteral("Imprimir"), this);
    printButton_->setObjectName(QStringLiteral("btnImprimir"));
    // Without a print action the button stays disabled, and print returns at once.
    printButton_->setEnabled(static_cast<bool>(print_));
    auto* closeButton = new QPushButton(QStringLiteral("Fechar"), this);
    closeButton->setObjectName(QStringLiteral("btnFechar"));

    auto* bar = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(first_), static_cast<QWidget*>(previous_),
                       static_cast<QWidget*>(pageLabel_), static_cast<QWidget*>(next_),
                       static_cast<QWidget*>(last_), static_cast<QWidget*>(zoom_)})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(printButton_);
    bar->addWidget(closeButton);

    warnings_ = new QLabel(this);
    warnings_->setObjectName(QStringLiteral("lblAvisos"));
    warnings_->setWordWrap(true);
    // Plain text, so a warning message is never read as markup.
    warnings_->setTextFormat(Qt::PlainText);
    warnings_->setFrameShape(QFrame::StyledPanel);
    warnings_->setMargin(6);
    warnings_->setStyleSheet(QStringLiteral("background-color: #fff3cd; color: #664d03;"));
    QStringList warnings;
    for (const TTextJobWarning& w : doc_.warnings)
        warnings << QStringLiteral("Atenção (página %1): %2").arg(w.page).arg(w.message);
    warnings_->setText(warnings.join(QLatin1Char('\n')));
    // Hidden when the job has no warnings; warningText then returns an empty string.
    warnings_->setVisible(!warnings.isEmpty());

    // The label has no parent here because setWidget below makes the scroll area take it.
    paper_ = new QLabel;
    paper_->setObjectName(QStringLiteral("paper"));
    scroll_ = new QScrollArea(this);
    scroll_->setWidget(paper_);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("lblStatus"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(warnings_);
    layout->addWidget(scroll_, 1);
    layout->addWidget(status_);

    connect(first_, &QToolButton::clicked, this, &TTextPreviewDialog::firstPage);
    connect(previous_, &QToolButton::clicked, this, &TTextPreviewDialog::previousPage);
    connect(next_, &QToolButton::clicked, this, &TTextPreviewDialog::nextPage);
    connect(last_, &QToolButton::clicked, this, &TTextPreviewDialog::lastPage);
    // Any zoom change, from the list, the keys or setZoomPercent, repaints the current page.
    connect(zoom_, &QComboBox::currentIndexChanged, this, [this] { render(); });
    connect(printButton_, &QPushButton::clicked, this, &TTextPreviewDialog::print);
    // Closing accepts the dialog, which ends the exec loop that TQtPreviewPresenter::present waits
    // in.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);

    resize(960, 720);
    // Renders before the dialog is shown, so the label and buttons are set even for a job with no
    // pages.
    render();
}

TTextPreviewDialog::~TTextPreviewDialog() = default;

int TTextPreviewDialog::zoomPercent() const
{
    return zoom_->currentData().toInt();
}

QString TTextPreviewDialog::pageText() const
{
    return pageLabel_->text();
}

QString TTextPreviewDialog::statusText() const
{
    return status_->text();
}

QString TTextPreviewDialog::warningText() const
{
    // Text is returned only while the panel is shown, which is when the job has warnings.
    return warnings_->isHidden() ? QString() : warnings_->text();
}

void TTextPreviewDialog::showPage(int index)
{
    // Clamps into the job's pages, using 0 when there are none, and skips the render when the page
    // does not change. For example, index 7 on a 3-page job shows index 2.
    const int clamped = std::clamp(index, 0, std::max(0, pageCount() - 1));
    if (clamped == page_)
        return;
    page_ = clamped;
    render();
}

void TTextPreviewDialog::setZoomPercent(int percent)
{
    // The nearest offered step, so the combo box always shows the zoom in use.
    int best = 0;
    // Only a strictly smaller distance replaces best, so a tie keeps the lower step. 87 is 12 from
    // 75 and 13 from 100, so it becomes 75; 175 is 25 from both 150 and 200, so it becomes 150.
    for (int i = 0; i < zoom_->count(); ++i) {
        if (std::abs(zoom_->itemData(i).toInt() - percent)
            < std::abs(zoom_->itemData(best).toInt() - percent))
            best = i;
    }
    zoom_->setCurrentIndex(best);
}

void TTextPreviewDialog::zoomIn()
{
    // At the top step the index stays the same, and the combo box emits no change, so nothing is
    // re-rendered.
    zoom_->setCurrentIndex(std::min(zoom_->currentIndex() + 1, zoom_->count() - 1));
}

void TTextPreviewDialog::zoomOut()
{
    zoom_->setCurrentIndex(std::max(zoom_->currentIndex() - 1, 0));
}

void TTextPreviewDialog::print()
{
    if (!print_)
        return;
    try {
        // Created before print_ runs and read after it; the loop below reports and watches the
        // jobs it lists.
        PrintJobRecorder sent;
        print_();
        QStringList jobs;
        QString held;
        for (const PrintJob& job : sent.jobs()) {
            jobs << job.name();
            // One look, no waiting: a queue that holds what it takes says so
            // at once, and the user must not take the job for printed.
            PrintJobOutcome outcome;
            try {
                outcome = WatchPrintJob(job, 0);
            } catch (const Exception&) {
                // The job was taken; a spooler that no longer answers is no
                // reason to call the print failed.
            }
            // Only the first held job is reported, with the reason the queue gave.
            if (held.isEmpty() && outcome.state == PrintJobOutcome::State::Held)
                held = QStringLiteral("Trabalho %1 retido na fila, não impresso: %2").arg(job.name(), outcome.reason);
        }
        // The job's number is how the user finds it in the print queue.
        if (!held.isEmpty())
            status_->setText(held);
        else if (jobs.isEmpty())
            status_->setText(QStringLiteral("Páginas enviadas para a impressão."));
        else
            status_->setText(QStringLiteral("Trabalho %1 enviado para a impressão.").arg(jobs.join(QStringLiteral(", "))));
    } catch (const EAbort&) {
        // Cancelling the print dialog is reported as a cancel, not as a failure.
        status_->setText(QStringLiteral("Impressão cancelada."));
    } catch (const Exception& e) {
        // Every failure ends up in the status line and the dialog stays open, so the user can try
        // again.
        status_->setText(QStringLiteral("Falha ao imprimir: %1").arg(e.message()));
    } catch (const std::exception& e) {
        status_->setText(QStringLiteral("Falha ao imprimir: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

void TTextPreviewDialog::keyPressEvent(QKeyEvent* event)
{
    // Page keys work without modifiers, while zoom and print need Ctrl. Other keys, Escape among
    // them, go on to QDialog.
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_PageDown: nextPage(); return;
    case Qt::Key_PageUp: previousPage(); return;
    case Qt::Key_Home: firstPage(); return;
    case Qt::Key_End: lastPage(); return;
    case Qt::Key_Plus: if (ctrl) { zoomIn(); return; } break;
    case Qt::Key_Minus: if (ctrl) { zoomOut(); return; } break;
    case Qt::Key_P: if (ctrl) { print(); return; } break;
    default: break;
    }
    QDialog::keyPressEvent(event);
}

void TTextPreviewDialog::render()
{
    const int count = pageCount();
    // With no pages the label reads "Página 0 de 0", and all four buttons are disabled, since
    // page_ < -1 fails.
    pageLabel_->setText(QStringLiteral("Página %1 de %2").arg(count ? page_ + 1 : 0).arg(count));
    first_->setEnabled(page_ > 0);
    previous_->setEnabled(page_ > 0);
    next_->setEnabled(page_ < count - 1);
    last_->setEnabled(page_ < count - 1);
    if (count == 0) {
        paper_->clear();
        return;
    }
    // The image is rendered in the screen's physical pixels and marked with that ratio. At 100%
    // and ratio 2 it is drawn at 192 dpi but shown at 96-dpi size, sharp on high-density screens.
    const double ratio = devicePixelRatioF();
    QImage image = TTextPagePainter(doc_).renderPage(page_, screenDpi * zoomPercent() / 100.0 * ratio);
    image.setDevicePixelRatio(ratio);
    paper_->setPixmap(QPixmap::fromImage(image));
    // Resizing the label to its pixmap lets the scroll area scroll it, as the area is not set to
    // resize its widget.
    paper_->resize(paper_->sizeHint());
}

} // namespace vorna
