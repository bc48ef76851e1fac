#include "platform/app/print_dialog.h"

#include "platform/app/print_queues.h"

namespace vorna {

TPrintDialog::TPrintDialog(QObject* owner) : QObject(owner) {}

TPrintDialog::~TPrintDialog() = default;

QPrinter& TPrintDialog::Printer()
{
    if (!printer_)
        printer_ = std::make_unique<QPrinter>();
    return *printer_;
}

bool TPrintDialog::Execute() { return ChoosePrinter(Printer(), request_); }

} // namespace vorna
