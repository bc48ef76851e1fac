#pragma once

#include "platform/core/platform_export.h"
#include "platform/textprint/text_document.h"

#include <QPointer>
#include <QWidget>
#include <QString>
#include <functional>



namespace vorna {

// Shows the pages of a finished job and returns when the user is done. The
// printer hands it the pages and the action that sends them to the printer's
// output, for the preview's print command. Tests put a recording presenter in
// place of the window.
class VORNA_PLATFORM_API TPreviewPresenter {
public:
    virtual ~TPreviewPresenter();
    virtual void present(const TTextDocument& doc, const std::function<void()>& print) = 0;
};

// The real preview: a TTextPreviewDialog shown modally.
class VORNA_PLATFORM_API TQtPreviewPresenter : public TPreviewPresenter {
public:
    TQtPreviewPresenter() = default;
    ~TQtPreviewPresenter() override;

    // Window the preview is modal to; none by default.
    void setParentWidget(QWidget* parent) { parent_ = parent; }

    void present(const TTextDocument& doc, const std::function<void()>& print) override;

private:
    QPointer<QWidget> parent_;
};

} // namespace vorna
