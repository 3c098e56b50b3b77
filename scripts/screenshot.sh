#!/usr/bin/env bash
# Takes a picture of the window as an X server shows it, under a virtual
# display (Xvfb), and saves it as docs/images/window.png.
#   BUILD_DIR   the build folder (default: build), built by scripts/build.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake --build "$build" --target puttsim_screenshot
out=docs/images/window.png
mkdir -p "$(dirname "$out")"
# The xcb platform on the virtual display, the full stop as decimal separator.
env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY LC_ALL=C.UTF-8 \
  xvfb-run -a -s "-screen 0 1280x800x24" "$build/ui/puttsim_screenshot" "$out"
echo "saved $out"
