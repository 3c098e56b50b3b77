#!/usr/bin/env bash
# Installs what is missing, builds the window and the command-line tool (not
# the tests and the benchmarks, which scripts/build.sh adds), and starts the
# window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$(nproc)" --target puttsim putt
# Without a display Qt would abort with a dump of its platform plugins.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: neither DISPLAY nor WAYLAND_DISPLAY is set. Run it under a virtual display: xvfb-run -a build/ui/puttsim" >&2
  exit 1
fi
exec build/ui/puttsim "$@"
