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
VORNA_PLATFORM_API void StoreSetting(const QString& name, const QString& value);

} // namespace vorna
