#pragma once

#include "platform/core/platform_export.h"
#include "platform/textprint/text_document.h"

#include <QByteArray>
#include <QString>

namespace vorna {

// Raw ESC/P stream for dot-matrix printers loaded with pre-printed forms.
//
// The stream resets the printer (ESC @), sets the line spacing (ESC 2 for
// 1/6", ESC 0 for 1/8") and the form length in lines (ESC C n, when the page
// has at most 127 lines), then prints every page from its first line down to
// its lowest text, lines ended by CR LF, and ends each page with a form feed.
// Each text starts at its column by absolute positioning (ESC $, 1/60"), in
// its pitch (ESC P 10 cpi, ESC M 12 cpi, ESC g 15 cpi, SI condensed on 10 or
// 12 cpi for 17 or 20 cpi, DC2 to leave condensed), double width (ESC W 1/0),
// bold (ESC E/F), italic (ESC 4/5) and underline (ESC - 1/0); a command is
// sent only when the style changes. A job without any text sends only the
// set-up, so no form is fed.
VORNA_PLATFORM_API QByteArray encodeEscP(const TTextDocument& doc);

// Text as the printer receives it: one byte per character, accents and other
// marks folded to plain ASCII ("ç" -> "c", "º" -> "o"), anything without an
// ASCII form as "?", control characters as blanks. ASCII travels unchanged in
// every character table the printers offer, so no code page is selected.
VORNA_PLATFORM_API QByteArray escpText(const QString& text);

} // namespace vorna
