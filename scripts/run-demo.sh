#!/usr/bin/env bash
# Installs what the build needs, builds the library and the demo host, and runs
# the demo host on the embedded demo database (created on first use).
#   scripts/run-demo.sh                 the default demonstration
#   scripts/run-demo.sh COMMAND ...     any vorna-host command (see --help)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target vorna-host

if [ $# -eq 0 ]; then
  set -- sql "select emp.codigo_empresa, emp.razao_social, VORNA.PERMISSAO_EMPRESA(emp.codigo_empresa) permitida from vorna_fis.empresa emp order by 1"
fi
exec build/bin/vorna-host "$@"
