#!/usr/bin/env bash
# Installs what the build needs, builds the library and the demo host, and runs
# the demo host on the embedded demo database (created on first use).
#   scripts/run-demo.sh                 the default demonstration
#   scripts/run-demo.sh COMMAND ...     any vorna-host command (see --help)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target vorna-host V82559_IZ2087

if [ $# -gt 0 ]; then
  exec build/bin/vorna-host "$@"
fi

# The default demonstration: the library takes over the host's session, then
# prints the invoice mirror of three invoices in the quemora layout; the pages
# are shown here and written as PDF next to them.
out=build/demo-output
mkdir -p "$out"
build/bin/vorna-host attach --param "DEFAULT COMPANY=1" --language 1
build/bin/vorna-host mirror quemora --invoices 1002,1003,1008 --text "$out/quemora.txt"
build/bin/vorna-host mirror quemora --invoices 1002,1003,1008 --pdf "$out/quemora.pdf"
cat "$out/quemora.txt"
echo
echo "The same pages as PDF: $out/quemora.pdf"
echo "More: build/bin/vorna-host --help"
