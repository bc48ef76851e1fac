#pragma once

#include "platform/textprint/preview_presenter.h"

#include <functional>

namespace vorna {

// Stands in for the preview window: keeps a copy of what it was shown and can
// use the preview's print command or fail like a broken window would.
class RecordingPresenter : public TPreviewPresenter {
public:
    void present(const TTextDocument& doc, const std::function<void()>& print) override
    {
        ++calls;
        shown = doc;
        if (pressPrint)
            print();
        if (fail)
            throw std::runtime_error("preview failed");
    }

    int calls = 0;
    TTextDocument shown;
    bool pressPrint = false;
    bool fail = false;
};

} // namespace vorna
