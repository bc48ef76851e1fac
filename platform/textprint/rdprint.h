#pragma once

#include "platform/core/platform_export.h"
#include "platform/textprint/text_document.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace vorna {

class TPreviewPresenter;

// Preview settings of the text printer.
struct TOpcoesPreview {
    // On: closing a job shows its pages in the preview window instead of
    // sending them to the output.
    bool Preview = false;
};

// Where a job goes when it is not previewed (and when the preview's print
// command is used).
struct TTextOutput {
    enum class Kind {
        Printer, // a print queue of the system's spooler: a raw queue gets
                 // the ESC/P stream, any other the pages drawn
        Pdf,     // PDF file
        EscP,    // raw ESC/P byte stream in a file (or a printer device)
        Text,    // plain-text dump of the pages
    };
    Kind kind = Kind::Printer;
    QString path;        // file of Pdf, EscP and Text: replaced whole once every
                         // write succeeded; a device or FIFO is written to as it is
    QString printerName; // Printer: the queue; empty = the system's default queue
};

// A text placed outside the grid, as the error event receives it.
struct TTextPositionError {
    int line;
    int col;
    QString text;
};

// The character-grid text printer: a job collects pages of texts placed at
// grid lines and columns (both from 1) with style flags; closing the job
// prints the pages or previews them.
//
// The grid settings in force when a job opens hold for the whole job; changes
// made while it is open apply from the next job on. The pages of the last job
// stay readable after EndJob, until the next StartJob.
class VORNA_PLATFORM_API TRDprint : public QObject {
    Q_OBJECT
public:
    using ErrorHandler = std::function<void(const TTextPositionError&)>;
    using WarningHandler = std::function<void(const TTextJobWarning&)>;

    static constexpr int MaxLine = 999;

    explicit TRDprint(QObject* parent = nullptr);
    ~TRDprint() override;

    // Grid settings.
    int TamanhoQteLinhas() const { return grid_.lines; }
    void setTamanhoQteLinhas(int lines);
    int TamanhoQteColunas() const { return grid_.columns; }
    void setTamanhoQteColunas(int columns);
    TTamanhoQteLPP TamanhoQteLPP() const { return grid_.lpp; }
    void setTamanhoQteLPP(TTamanhoQteLPP lpp) { grid_.lpp = lpp; }
    TFonteTamanho FonteTamanhoPadrao() const { return grid_.defaultSize; }
    void setFonteTamanhoPadrao(TFonteTamanho size) { grid_.defaultSize = size; }

    TOpcoesPreview& OpcoesPreview() { return opcoesPreview_; }
    const TOpcoesPreview& OpcoesPreview() const { return opcoesPreview_; }

    const TTextOutput& output() const { return output_; }
    void setOutput(TTextOutput output) { output_ = std::move(output); }

    // The name a printed job carries in the print queue's list, so the user
    // can tell it from others there; empty: "vorna".
    const QString& jobName() const { return jobName_; }
    void setJobName(QString name) { jobName_ = std::move(name); }
    // Copies a print-queue job is printed in (as the print dialog left them):
    // collated, whole sets one after the other; else each page `copies`
    // times before the next. Files are written once.
    int copies() const { return copies_; }
    bool collateCopies() const { return collate_; }
    void setCopies(int copies, bool collate = true);

    // The error event: called for a text whose start position is outside the
    // grid. Without a handler such a text is dropped silently.
    void setErrorHandler(ErrorHandler handler) { onError_ = std::move(handler); }
    // The warning event: called for every warning the open job reports
    // (Warn). With or without a handler the warning is kept with the job's
    // pages, and the preview window shows it.
    void setWarningHandler(WarningHandler handler) { onWarning_ = std::move(handler); }

    // Replaces the preview window (not owned; nullptr restores the window).
    void setPreviewPresenter(TPreviewPresenter* presenter) { presenter_ = presenter; }

    // Opens a job on page 1. Throws vorna::Exception while a job is open.
    void StartJob();
    // Places a text in the default style. Only the start position is checked;
    // a text is never cut. The colour is stored with the text; an invalid
    // colour stands for the printer's own text colour.
    void PutText(int line, int col, const QString& text, const QColor& color = QColor());
    // Places a text with style flags (TextStyle).
    void PutStyledText(int line, int col, const QString& text, int style,
                       const QColor& color = QColor());
    // Ends the current page; later texts go to a new one.
    void NextPage();
    // Reports a warning about the current page of the open job; the pages
    // themselves do not change.
    void Warn(const QString& message);
    // Ends the job and prints it, or previews it with OpcoesPreview.Preview
    // on. The job is freed even when the output fails; the failure is then
    // passed on.
    void EndJob();

    bool jobOpen() const { return job_.has_value(); }
    // Pages of the open job, or of the last job once it ended.
    const TTextDocument& document() const { return job_ ? *job_ : lastJob_; }
    int pageCount() const { return document().pageCount(); }

    // Sends pages to the output without preview.
    void deliver(const TTextDocument& doc) const;
    // The preview's print command: a print queue is chosen in the print
    // dialog, which opens on the queue chosen last and offers the copies and
    // the pages; the pages go where the user points. Cancelling the dialog is
    // the silent abort. File outputs are written as deliver writes them.
    void printFromPreview(const TTextDocument& doc) const;

private:
    TTextDocument& openJob(const char* operation);

    TGridSettings grid_;
    TOpcoesPreview opcoesPreview_;
    TTextOutput output_;
    QString jobName_;
    int copies_ = 1;
    bool collate_ = true;
    ErrorHandler onError_;
    WarningHandler onWarning_;
    TPreviewPresenter* presenter_ = nullptr;
    std::unique_ptr<TPreviewPresenter> ownPresenter_;
    std::optional<TTextDocument> job_;
    TTextDocument lastJob_;
};

} // namespace vorna
