/*
 * Shows a job modally by building a TTextPreviewDialog on the stack; present returns only after
 * the dialog's exec loop ends.
 */
#include "platform/textprint/preview_presenter.h"

#include "platform/textprint/text_preview_dialog.h"

namespace vorna {

TPreviewPresenter::~TPreviewPresenter() = default;

TQtPreviewPresenter::~TQtPreviewPresenter() = default;

void TQtPreviewPresenter::present(const TTextDocument& doc, const std::function<void()>& print)
{
    TTextPreviewDialog dialog(doc, print, parent_);
    dialog.exec();
}

} // namespace vorna
