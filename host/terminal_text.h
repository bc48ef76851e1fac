#pragma once

#include <QString>
#include <QStringView>

namespace vorna::host {

// Text that came from a database or from another party (a SOAP fault, say),
// made safe to print on a terminal: every control character (C0, DEL and the
// C1 range U+0080-U+009F) except those in `keep` is written as \x and two
// hex digits of its code point, so no escape sequence ever reaches the
// terminal. Everything else, accented letters included, is unchanged.
QString terminalSafe(const QString& text, QStringView keep = u"\n\t");

} // namespace vorna::host
