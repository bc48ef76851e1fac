#!/usr/bin/env bash
# Builds the Debian package: the module, vorna-host, the platform library,
# the public headers, the demo database's schema and the CMake package
# configuration (see "Install the package" in the README).
#   scripts/package.sh            Release build in build-package/, .deb there
#   BUILD_DIR=dir scripts/package.sh   another build folder
# Only the product is built: no tests, no benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh >&2

build=${BUILD_DIR:-build-package}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DVORNA_BUILD_TESTS=OFF -DVORNA_BUILD_BENCH=OFF >&2
cmake --build "$build" --target vorna_package_contents >&2

rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB --config CPackConfig.cmake >&2)
rm -rf "$build/_CPack_Packages"
deb=$(ls "$build"/*.deb)
echo "$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")"
