#pragma once

#include <QString>
#include <QStringView>

namespace vorna::host {

// How a control character is spelt once it is made harmless: as \x and two
// hex digits (text for a person to read), or as an XML character reference
// (inside an XML document, which then still reads back as the same text).
enum class ControlSpelling { Backslash, XmlReference };

// Text that came from a database or from another party (a SOAP fault or
// response, say), made safe to print on a terminal: every control character
// (C0, DEL and the C1 range U+0080-U+009F) except those in `keep` is spelt
// out by its code point in hex, so no escape sequence ever reaches the
// terminal. Everything else, accented letters included, is unchanged.
QString terminalSafe(const QString& text, QStringView keep = u"\n\t",
                     ControlSpelling spelling = ControlSpelling::Backslash);

} // namespace vorna::host
