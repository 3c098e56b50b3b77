#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
if [ -x build/ui/puttsim ]; then
  # Without a display Qt would abort with a dump of its platform plugins.
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display: neither DISPLAY nor WAYLAND_DISPLAY is set. Run it under a virtual display: xvfb-run -a build/ui/puttsim" >&2
    exit 1
  fi
  exec build/ui/puttsim "$@"
fi
# Until the window exists: one putt with the default inputs, step by step.
exec build/tests/sim/sim_tests --gtest_filter='Putt.*'
