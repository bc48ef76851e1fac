#pragma once

#include "platform/core/platform_export.h"
#include "platform/textprint/text_document.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace vorna {

// Modal preview of a text job: one page at a time at a chosen zoom, page
// navigation (buttons, Page Up/Down, Home/End) and a print command that hands
// the job to the printer's output. The job's warnings show in a bar above the
// page for as long as the window is open. A failed print is told in the
// window's status line, so no error leaves the dialog's event loop.
class VORNA_PLATFORM_API TTextPreviewDialog : public QDialog {
    Q_OBJECT
public:
    TTextPreviewDialog(const TTextDocument& doc, std::function<void()> print,
                       QWidget* parent = nullptr);
    ~TTextPreviewDialog() override;

    int currentPage() const { return page_; } // from 0
    int pageCount() const { return doc_.pageCount(); }
    int zoomPercent() const;
    QString pageText() const;
    QString statusText() const;
    // The warning bar's text, one warning a line; empty when it is hidden.
    QString warningText() const;

public slots:
    void showPage(int index);
    void firstPage() { showPage(0); }
    void previousPage() { showPage(page_ - 1); }
    void nextPage() { showPage(page_ + 1); }
    void lastPage() { showPage(pageCount() - 1); }
    void setZoomPercent(int percent);
    void zoomIn();
    void zoomOut();
    void print();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render();

    const TTextDocument& doc_;
    std::function<void()> print_;
    int page_ = 0;

    QToolButton* first_;
    QToolButton* previous_;
    QToolButton* next_;
    QToolButton* last_;
    QLabel* pageLabel_;
    QComboBox* zoom_;
    QPushButton* printButton_;
    QScrollArea* scroll_;
    QLabel* warnings_;
    QLabel* paper_;
    QLabel* status_;
};

} // namespace vorna
