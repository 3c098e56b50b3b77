#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need, if
# any is missing. Run as root (or with sudo available) on Debian 12.
#
#   bash scripts/install-deps.sh           the programs, their tests and benchmarks
#   bash scripts/install-deps.sh web       the page (web/, scripts/web.sh): Debian's
#                                          emscripten and what its build needs
#   bash scripts/install-deps.sh web-test  the page and its tests: also Chromium and
#                                          the browser driver (npm, pinned in
#                                          web/package-lock.json)
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-programs}
case "$mode" in
  programs | web | web-test) ;;
  *) echo "usage: $0 [web | web-test]" >&2; exit 2 ;;
esac

packages=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl-dev
  libpng-dev libcli11-dev libcairo2-dev libgif-dev
  xvfb xauth fonts-dejavu-core openbox
  locales
  libtomlplusplus-dev
  libgdal-dev libtiff-dev
  python3 python3-dev pybind11-dev python3-numpy python3-pytest python3-matplotlib
  python3-pip python3-setuptools python3-wheel python3-venv
  slurmctld slurmd slurm-client munge parallel
  clang libclang-rt-14-dev
)
# On x86-64 the tests also cross-build for ARM64 and run that build under
# emulation: the cross compiler, the user-mode emulator and the arm64
# libraries beside the host's (multiarch). GDAL's cannot be installed beside
# the host's (libgdal-dev is not multiarch): the ARM64 build reads GeoTIFFs
# through libtiff instead (rasters/).
cross_arm64=false
if [ "$(dpkg --print-architecture)" = amd64 ]; then
  cross_arm64=true
  packages+=(g++-aarch64-linux-gnu qemu-user
    libgtest-dev:arm64 libgmock-dev:arm64 libpng-dev:arm64 libcairo2-dev:arm64 libgif-dev:arm64
    libtiff-dev:arm64)
fi

# The page: emscripten (3.1.6, clang 14) compiles the simulation, the views
# and the parameter reader to WebAssembly (Node.js comes with it); Python
# serves it. Its tests drive Debian's Chromium headless through
# playwright-core from npm, which is asked for only where no npm is found (a
# Node.js from elsewhere brings its own).
web_packages=(cmake ninja-build libtomlplusplus-dev python3 emscripten)
web_test_packages=(chromium chromium-driver)
case "$mode" in
  web) packages=("${web_packages[@]}") cross_arm64=false ;;
  web-test)
    packages=("${web_packages[@]}" "${web_test_packages[@]}") cross_arm64=false
    command -v npm >/dev/null 2>&1 || packages+=(npm)
    ;;
esac

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# The arm64 packages need the architecture known to dpkg (and apt's lists of
# it, fetched below with the install).
added_arch=false
if $cross_arm64 && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  echo "Adding the dpkg architecture arm64" >&2
  "${sudo_cmd[@]}" dpkg --add-architecture arm64
  added_arch=true
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ] || $added_arch; then
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  [ ${#missing[@]} -eq 0 ] || "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The browser driver for the page's tests, exactly as web/package-lock.json
# pins it, into web/node_modules: playwright-core, which downloads no browser
# of its own (the tests start /usr/bin/chromium).
if [ "$mode" = web-test ]; then
  if [ ! -f web/node_modules/.package-lock.json ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
    echo "Installing the browser driver (npm ci in web/)" >&2
    (cd web && npm ci --no-audit --no-fund --ignore-scripts)
  fi
  exit 0
fi
[ "$mode" = programs ] || exit 0

# A locale with a decimal comma, for the test that the readouts ignore the
# process locale. Listed in /etc/locale.gen, so that a later reconfiguration
# of the locales package keeps it.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  echo "Generating the locale de_DE.UTF-8" >&2
  "${sudo_cmd[@]}" sh -c 'grep -q "^de_DE.UTF-8 UTF-8" /etc/locale.gen 2>/dev/null ||
    echo "de_DE.UTF-8 UTF-8" >> /etc/locale.gen; locale-gen' >/dev/null || true
fi
