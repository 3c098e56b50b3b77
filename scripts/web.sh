#!/usr/bin/env bash
# The page: installs what is missing, builds the simulation, the views and the
# parameter reader with Debian's emscripten into build-web/ (the software
# extended type: the same bits as the x87 build), and serves the page on
# 127.0.0.1 at a free port, whose URL it prints. Ctrl-C stops the server.
#
#   bash scripts/web.sh                      build and serve
#   bash scripts/web.sh --build-only [ARGS]  build only; ARGS go to CMake
#
# Nothing is downloaded beyond Debian's packages, and the page loads nothing
# from the network.
set -euo pipefail
cd "$(dirname "$0")/.."
serve=true
if [ "${1:-}" = --build-only ]; then
  serve=false
  shift
fi
bash scripts/install-deps.sh web
# emscripten's JavaScript tools need Debian's Node.js modules (acorn), which
# a Node.js from elsewhere does not look for.
export NODE_PATH=/usr/share/nodejs:/usr/lib/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release -DPUTT_SOFT_EXTENDED=ON "$@"
cmake --build build-web --parallel "$(nproc)"
$serve || exit 0
echo "Serving the page; open this address in a browser (Ctrl-C stops):" >&2
exec python3 web/serve.py build-web/web
