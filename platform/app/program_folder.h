#pragma once

#include "platform/core/platform_export.h"

#include <QString>

namespace vorna {

// Full path of the running program's executable: the host's, not that of
// the shared library calling this. Works before any Qt application exists.
VORNA_PLATFORM_API QString ProgramPath();

// The folder of that executable, without a trailing separator.
VORNA_PLATFORM_API QString ProgramFolder();

} // namespace vorna
