#pragma once

// The part of `vorna-host lookup` that stands in for the user when nobody is
// there: it types the search text into the dialog and searches as Enter in
// the search text does, takes the dialog's picture, chooses rows and
// confirms. It also watches the application's error handler: once an error
// has been handled, the windows that are left (the error window, then the
// lookup) are answered, so that an unattended run always ends, and the
// command can say what the error window said.

#include "platform/app/application.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextStream>
#include <QTimer>
#include <optional>

class QAbstractButton;
class QAction;
class QDialog;
class QLineEdit;

namespace vorna {
class TCustomDBGrid;
}

namespace vorna::host {

class TLookupDriver : public QObject {
public:
    // The dialog's own parts the driver works with.
    struct Controls {
        QDialog* dialog = nullptr;
        QLineEdit* search = nullptr;       // the search text
        QAction* searchAction = nullptr;   // what Enter in the search text triggers
        TCustomDBGrid* grid = nullptr;
        QAbstractButton* ok = nullptr;
        int tickColumn = -1;               // multiple choice: the tick column
    };
    // What to do once the dialog is up, in this order: search, picture,
    // choose. `choose` holds rows from 1 as the dialog shows them: the row
    // to confirm on (the first when empty), or in multiple choice the rows
    // to tick before confirming.
    struct Steps {
        std::optional<QString> search;
        QList<int> choose;
        bool chooses = false;  // whether the driver confirms a choice at all
        QString picture;       // file for the picture; empty: none
    };

    // `unattended` off: only the errors are watched, the user answers the
    // windows. The application's error handler is wrapped while the driver
    // lives.
    TLookupDriver(const Controls& controls, const Steps& steps, bool unattended, QTextStream& err);
    ~TLookupDriver() override;
    TLookupDriver(const TLookupDriver&) = delete;
    TLookupDriver& operator=(const TLookupDriver&) = delete;

    // An error reached the application's handler, or the driver could not
    // make the choice it was asked for.
    bool failed() const { return failed_ || chooseFailed_; }
    // What the error window said (the raw message when it showed none).
    QString failure() const;
    // Whether the dialog was up and visible at some time.
    bool dialogShown() const { return shown_; }
    bool pictureSaved() const { return pictured_ && pictureError_.isEmpty(); }
    const QString& pictureError() const { return pictureError_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void poll();
    // A window over the lookup (the error window, a message): pictured when
    // no picture was taken yet, its text kept, closed.
    void answerOther(QWidget* window);
    // True once `window` has been up long enough to be laid out and painted.
    bool settled(QWidget* window);
    void picture(QWidget* window);
    void choose();
    void cannotChoose(const QString& why);

    Controls c_;
    Steps steps_;
    bool unattended_;
    QTextStream& err_;
    QTimer timer_;
    TApplication* application_ = nullptr;
    ExceptionHandler previous_;
    bool failed_ = false;
    bool chooseFailed_ = false;
    QString raw_;
    QString shownText_;
    bool shown_ = false;
    bool searched_ = false;
    bool pictured_ = false;
    QString pictureError_;
    QPointer<QWidget> polled_;
    int polls_ = 0;
};

} // namespace vorna::host
