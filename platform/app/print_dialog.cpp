#include "platform/app/print_dialog.h"

namespace vorna {

TPrintDialog::TPrintDialog(QObject* owner) : QObject(owner) {}

TPrintDialog::~TPrintDialog() = default;

QPrinter& TPrintDialog::Printer()
{
    if (!printer_)
        printer_ = std::make_unique<QPrinter>();
    return *printer_;
}

bool TPrintDialog::Execute() { return Dialogs().print(Printer(), request_); }

} // namespace vorna
