#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
if [ -x build/ui/puttsim ]; then
  exec build/ui/puttsim "$@"
fi
# Until the window exists: one putt with the default inputs, step by step.
exec build/tests/sim/sim_tests --gtest_filter='Putt.*'
