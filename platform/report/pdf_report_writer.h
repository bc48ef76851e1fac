#pragma once

#include "platform/core/platform_export.h"
#include "platform/report/report_page.h"

#include <QPageLayout>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;

namespace vorna {

// `text` as text a PDF can hold: a lone surrogate (half a character, as a
// database may hand one over), a non-character (U+FFFE, U+FDD0...) or a
// control character becomes U+FFFD, a tab a space; the rest is kept.
VORNA_PLATFORM_API QString PdfValidText(const QString& text);

// Writes generated report pages as a PDF file of its own: each text is
// shaped once per distinct string and font, drawn as one run of glyphs of
// an embedded font subset (with a map back to its characters, so readers
// can select and extract it), and each page's content is compressed as one
// stream. The same page as painted through QPainter, at a fraction of the
// cost of a PDF paint device, which positions and writes every glyph on its
// own. Every script is shaped as Qt shapes it; a character no installed
// font has is drawn as the missing-glyph box of the font asked for, and
// still reads as itself.
class VORNA_PLATFORM_API PdfReportWriter {
public:
    PdfReportWriter(const QPageLayout& layout, QString title, QString creator);
    ~PdfReportWriter();
    PdfReportWriter(const PdfReportWriter&) = delete;
    PdfReportWriter& operator=(const PdfReportWriter&) = delete;

    // Shapes the texts and gathers the fonts and pictures of pages
    // [first, last] (1-based). False when a page holds something this
    // writer does not reproduce (a font that cannot be embedded, a
    // synthesised style, decorated or translucent text): nothing has been
    // written then, and the caller paints through QPainter instead.
    bool Prepare(const std::vector<TppPage>& pages, int first, int last);
    // Writes the document prepared; `onPage` is told each page number as
    // its content is written. Returns false when a write fails.
    bool Write(QIODevice& out, const std::function<void(int)>& onPage);

    // The same document written page by page as the pages are made, so a
    // report of any length costs the memory of one page: Begin() writes the
    // file's head, AddPage() each page in order, Finish() the fonts, the
    // page tree and the cross-reference table. AddPage() returns false,
    // writing nothing of the page, when it holds something this writer
    // does not reproduce (as Prepare()); the document cannot be finished
    // then. Finish() returns false when a write failed.
    void Begin(QIODevice& out);
    bool AddPage(const TppPage& page);
    bool Finish();

private:
    struct State;
    std::unique_ptr<State> d_;
};

} // namespace vorna
