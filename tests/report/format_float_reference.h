#pragma once

#include <QString>

namespace vorna::reference {

// The straightforward mask formatter (QString per digit string, the mask
// split and parsed on every call) that FormatFloat must match character for
// character. Test code only.
QString ReferenceFormatFloat(const QString& mask, double value);

} // namespace vorna::reference
