#pragma once

// Symbols of the platform library that hosts and the plug-in may use. The
// library is built with hidden visibility, so everything else stays inside.
#if defined(_WIN32)
#  if defined(VORNA_PLATFORM_BUILD)
#    define VORNA_PLATFORM_API __declspec(dllexport)
#  else
#    define VORNA_PLATFORM_API __declspec(dllimport)
#  endif
#else
#  define VORNA_PLATFORM_API __attribute__((visibility("default")))
#endif
