/*
 * Copies text character by character and spells out C0, DEL and C1 controls as hex codes, unless
 * they are listed in keep.
 */
#include "host/terminal_text.h"

namespace vorna::host {

QString terminalSafe(const QString& text, QStringView keep, ControlSpelling spelling) {
    auto isControl = [](char16_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); };
    const QString form = spelling == ControlSpelling::Backslash ? QStringLiteral("\\x%1") : QStringLiteral("&#x%1;");
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (isControl(c) && !keep.contains(ch))
            out += form.arg(static_cast<int>(c), 2, 16, QLatin1Char('0'));
        else
            out += ch;
    }
    return out;
}

} // namespace vorna::host
