/*
 * Stands in for the user of the lookup dialog when unattended: a 50 ms timer polls the active
 * modal window. A window other than the dialog is pictured if no picture was taken yet, its error
 * text kept, and closed. The dialog itself gets, in order, the search, then the picture once
 * settled, then the choice or a rejection. The constructor wraps the application's error handler
 * to record failures, the destructor restores it, and an event filter notes when the dialog was
 * shown.
 */
#include "host/lookup_driver.h"

#include "forms/custom_db_grid.h"
#include "host/unattended.h"
#include "platform/app/dispatch.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace vorna::host {

namespace {

// How often the driver looks at the windows, and how many looks a window
// gets to lay itself out and paint before its picture is taken.
constexpr int kPollMs = 50;
// With kPollMs at 50, a window is pictured on its third poll, about 100 ms after the driver first
// sees it.
constexpr int kSettlePolls = 3;

} // namespace

TLookupDriver::TLookupDriver(const Controls& controls, const Steps& steps, bool unattended, QTextStream& err)
    : c_(controls), steps_(steps), unattended_(unattended), err_(err), application_(TApplication::instance()) {
    if (application_) {
        previous_ = application_->OnException;
        // The error is still passed to the previous handler, or shown by the application, so the
        // error window appears and a later poll answers it.
        application_->OnException = [this](QObject* sender, const std::exception& e) {
            failed_ = true;
            raw_ = ExceptionMessage(e);
            if (previous_)
                previous_(sender, e);
            else
                application_->ShowException(e);
        };
    }
    c_.dialog->installEventFilter(this);
    if (unattended_) {
        connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start(kPollMs);
    }
}

TLookupDriver::~TLookupDriver() {
    // The handler is put back only while the same application object is current, so a later
    // application's handler is never overwritten.
    if (application_ && TApplication::instance() == application_)
        application_->OnException = previous_;
}

// The text the error window showed wins over the raw exception message.
QString TLookupDriver::failure() const { return shownText_.isEmpty() ? raw_ : shownText_; }

bool TLookupDriver::eventFilter(QObject* watched, QEvent* event) {
    if (watched == c_.dialog && event->type() == QEvent::Show)
        shown_ = true;
    // Returning false lets the dialog handle every event as usual; the filter only watches for
    // Show.
    return false;
}

bool TLookupDriver::settled(QWidget* window) {
    // A new window restarts the count, so each window waits its own three polls before it counts
    // as settled.
    if (polled_ != window) {
        polled_ = window;
        polls_ = 0;
    }
    return ++polls_ >= kSettlePolls;
}

void TLookupDriver::poll() {
    QWidget* window = QApplication::activeModalWidget();
    if (!window || !window->isVisible())
        return;
    if (window != c_.dialog) {
        answerOther(window);
        return;
    }
    if (failed_) {
        // After an error nothing more is chosen.
        c_.dialog->reject();
        return;
    }
    // The search runs once. The poll then returns, so the next poll looks again at whichever modal
    // window is active.
    if (steps_.search && !searched_) {
        searched_ = true;
        c_.search->setFocus();
        c_.search->setText(*steps_.search);
        c_.searchAction->trigger();
        return;  // a search that leaves one row may have chosen it already
    }
    if (!steps_.picture.isEmpty() && !pictured_) {
        if (!settled(window))
            return;
        picture(window);
    }
    if (steps_.chooses)
        choose();
    else
        c_.dialog->reject();
}

void TLookupDriver::answerOther(QWidget* window) {
    if (window->objectName() == QLatin1String("F_Erro"))
        if (auto* text = window->findChild<QPlainTextEdit*>(QStringLiteral("Memo1")))
            shownText_ = text->toPlainText();
    if (!steps_.picture.isEmpty() && !pictured_) {
        // The picture is of what a user would have seen: the error.
        if (!settled(window))
            return;
        picture(window);
    }
    window->close();
}

void TLookupDriver::picture(QWidget* window) {
    pictured_ = true;
    pictureError_ = SaveWindowPicture(*window, steps_.picture);
}

void TLookupDriver::cannotChoose(const QString& why) {
    chooseFailed_ = true;
    err_ << "vorna-host lookup: " << why << "\n";
    err_.flush();
    c_.dialog->reject();
}

void TLookupDriver::choose() {
    QAbstractItemModel* model = c_.grid->model();
    const bool ticking = c_.tickColumn >= 0;
    // With no rows given and no tick column, row 1 is confirmed. With a tick column and an empty
    // list, nothing is ticked and OK is still clicked.
    const QList<int> rows = steps_.choose.isEmpty() && !ticking ? QList<int>{1} : steps_.choose;
    for (int row : rows) {
        // The rows the grid has not read yet come in as a user scrolls to them.
        while (model->rowCount() < row && model->canFetchMore({}))
            model->fetchMore({});
        if (model->rowCount() < row) {
            cannotChoose(model->rowCount() == 0
                             ? QStringLiteral("the dialog shows no rows, so there is nothing to choose")
                             : QStringLiteral("the dialog shows %1 row(s), so there is no row %2 to choose")
                                   .arg(model->rowCount())
                                   .arg(row));
            return;
        }
    }
    if (ticking) {
        // Rows count from 1, so row 3 ticks model row 2.
        for (int row : rows)
            model->setData(model->index(row - 1, c_.tickColumn), Qt::Checked, Qt::CheckStateRole);
    } else {
        int column = 0;
        // The current cell goes in the first column that is not hidden.
        while (column < model->columnCount() && c_.grid->isColumnHidden(column))
            ++column;
        c_.grid->setFocus();
        c_.grid->setCurrentIndex(model->index(rows.first() - 1, column));
    }
    // OK is clicked in every case that gets this far, after ticking or after setting the current
    // row.
    c_.ok->click();
}

} // namespace vorna::host
