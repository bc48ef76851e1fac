#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo host need.
# Idempotent: packages already present are left alone. Runs as root, or as a
# user with sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config python3
  qt6-base-dev qt6-base-dev-tools libqt6svg6 libgl-dev
  libsqlite3-dev sqlite3
  libxlsxwriter-dev
  qt6-translations-l10n
  libpugixml-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-liberation fonts-dejavu-core
  xauth
  python3-openpyxl poppler-utils
  python3-reportlab
  libharfbuzz-dev  # the report PDF writer's font subsets (hb-subset) and metrics
  libcups2-dev cups-daemon cups-client cups-filters cups  # cups: the socket backend the print tests' queues use
  unixodbc unixodbc-dev odbcinst libsqliteodbc
  dpkg-dev file
  libcurl4-openssl-dev  # the SOAP client transport (HTTPS, timeouts, proxies, gzip)
  python3-zeep python3-spyne  # a SOAP client and server stack we did not write, for the SOAP call and WSDL tests
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
