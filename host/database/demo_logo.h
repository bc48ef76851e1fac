#pragma once

#include <QByteArray>
#include <QColor>

namespace vorna::demo {

// A small company logo drawn at seed time (a banner with a stylised steer
// head); `format` is "BMP" or "PNG". Shapes only, so it needs no fonts and
// no GUI application object.
QByteArray drawCompanyLogo(const QColor& main, const QColor& accent, const char* format);

} // namespace vorna::demo
