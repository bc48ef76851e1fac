#pragma once

#include "platform/core/platform_export.h"
#include "platform/textprint/text_document.h"

#include <QString>
#include <QStringList>

namespace vorna {

// Plain-text image of the pages, for tests and diffs.
//
// Each character takes one cell of the grid, whatever its pitch: a text shows
// its characters once, from its start column on, so an expanded or condensed
// text is as long in the dump as it has characters. Where texts overlap, the
// later one overwrites the cells it covers. A page has one line per grid line
// (the page height, or down to its lowest text if that lies deeper), with
// trailing blanks trimmed.
VORNA_PLATFORM_API QStringList dumpPage(const TTextDocument& doc, int pageIndex);

// The line written between two pages; pages count from 1.
VORNA_PLATFORM_API QString dumpPageSeparator(int nextPage);

// Every page, pages separated by dumpPageSeparator, each line ended by '\n'.
VORNA_PLATFORM_API QString dumpText(const TTextDocument& doc);

} // namespace vorna
