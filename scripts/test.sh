#!/usr/bin/env bash
# Installs what the build needs, builds everything and runs every test.
#   scripts/test.sh              Release build in build/, benchmarks included
#                                (built, not run: a warning -O3 alone finds
#                                cannot slip in unseen)
#   scripts/test.sh --sanitize   AddressSanitizer + UBSan build in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=build
opts=(-DCMAKE_BUILD_TYPE=Release -DVORNA_BUILD_BENCH=ON)
if [ "${1:-}" = "--sanitize" ]; then
  build=build-asan
  opts=(-DCMAKE_BUILD_TYPE=Debug -DVORNA_SANITIZE=ON -DVORNA_BUILD_BENCH=OFF)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1
  # Leaks inside third-party libraries only, each entry saying why it is not
  # ours; a leak with none of them in its stack still fails the test.
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan_third_party.supp:print_suppressions=0"
fi

cmake -S . -B "$build" -G Ninja "${opts[@]}"
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300
