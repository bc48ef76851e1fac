/*
 * Runs the print dialog for TPrintDialog on its printer, which is made on first use. After an
 * accepted showing it records that a choice exists, and whether the paper or the orientation
 * changed from what the dialog opened on.
 */
#include "platform/app/print_dialog.h"

#include "platform/app/print_queues.h"

#include <QPageLayout>

namespace vorna {

TPrintDialog::TPrintDialog(QObject* owner) : QObject(owner) {}

TPrintDialog::~TPrintDialog() = default;

QPrinter& TPrintDialog::Printer()
{
    if (!printer_)
        printer_ = std::make_unique<QPrinter>();
    return *printer_;
}

bool TPrintDialog::Execute()
{
    QPrinter& printer = Printer();
    // This layout from before the dialog is what the paper and orientation flags are compared
    // against.
    const QPageLayout opened = printer.pageLayout();
    if (!ChoosePrinter(printer, request_))
        return false;
    const QPageLayout now = printer.pageLayout();
    chosen_ = true;
    // A choice made in an earlier showing stands while the printer keeps it.
    paperChosen_ = paperChosen_ || !now.pageSize().isEquivalentTo(opened.pageSize());
    orientationChosen_ = orientationChosen_ || now.orientation() != opened.orientation();
    return true;
}

} // namespace vorna
