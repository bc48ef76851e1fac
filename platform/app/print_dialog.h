#pragma once

#include "platform/app/dialogs.h"
#include "platform/core/platform_export.h"

#include <QObject>
#include <QPrinter>
#include <memory>

namespace vorna {

// The print dialog component: Execute asks through Dialogs() (so a test or a
// host without a user can answer it) and keeps the choice in its printer. The
// dialog opens on the print queue chosen last (ChoosePrinter).
class VORNA_PLATFORM_API TPrintDialog : public QObject {
public:
    explicit TPrintDialog(QObject* owner = nullptr);
    ~TPrintDialog() override;

    // Caption and page range offered; the caption is the dialog's own when
    // empty.
    PrintRequest& Options() { return request_; }
    const PrintRequest& Options() const { return request_; }

    // Shows the dialog; true when the user chose to print.
    bool Execute();

    // The user has accepted the dialog at least once: its printer holds a
    // choice (a window's print setup) and not just Qt's defaults.
    bool Chosen() const { return chosen_; }
    // Whether the last accepted showing changed the paper or the orientation
    // from what the dialog opened on: a report keeps its own page otherwise.
    bool PaperChosen() const { return paperChosen_; }
    bool OrientationChosen() const { return orientationChosen_; }

    // The printer as the user left it (name, pages, copies). Made on first
    // use, since a printer needs the Qt application to exist.
    QPrinter& Printer();
    int Copies() { return Printer().copyCount(); }
    int FromPage() { return Printer().fromPage(); }
    int ToPage() { return Printer().toPage(); }

private:
    PrintRequest request_;
    std::unique_ptr<QPrinter> printer_;
    bool chosen_ = false;
    bool paperChosen_ = false;
    bool orientationChosen_ = false;
};

} // namespace vorna
