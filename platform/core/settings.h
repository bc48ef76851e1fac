#pragma once

#include "platform/core/platform_export.h"

#include <QString>

namespace vorna {

// A deployment setting: the environment variable VORNA_<NAME> (upper case,
// blanks as underscores) when set, otherwise the key NAME of the
// configuration file (SettingsFile()), otherwise empty. Secrets such as the
// database role password live here, never in code.
VORNA_PLATFORM_API QString Setting(const QString& name);

// The configuration file: VORNA_CONFIG when set, otherwise
// ~/.config/vorna/vorna.ini.
VORNA_PLATFORM_API QString SettingsFile();

// Stores a value in the configuration file, readable by its owner only.
// False when the value did not reach the file (its folder could not be made,
// the disk is full, the folder is not writable), with why in `reason`: a
// caller must not go on as if the value were there.
[[nodiscard]] VORNA_PLATFORM_API bool StoreSetting(const QString& name, const QString& value,
                                                   QString* reason = nullptr);

} // namespace vorna
