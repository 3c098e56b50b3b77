#!/usr/bin/env bash
# The page: installs what is missing, builds the simulation, the views and the
# parameter reader with Debian's emscripten into build-web/ (the software
# extended type: the same bits as the x87 build), and serves the page on
# 127.0.0.1 at a free port, whose URL it prints. Ctrl-C stops the server.
#
#   bash scripts/web.sh                      build and serve
#   bash scripts/web.sh --build-only [ARGS]  build only; ARGS go to CMake
#   bash scripts/web.sh --bench              build, and print the page's
#                                            benchmark in headless Chromium
#
# Nothing is downloaded beyond Debian's packages, and the page loads nothing
# from the network.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=serve
case "${1:-}" in
  --build-only | --bench) mode=${1#--}; shift ;;
esac
if [ "$mode" = bench ]; then
  bash scripts/install-deps.sh web-test
else
  bash scripts/install-deps.sh web
fi
# emscripten's JavaScript tools need Debian's Node.js modules (acorn), which
# a Node.js from elsewhere does not look for.
export NODE_PATH=/usr/share/nodejs:/usr/lib/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release -DPUTT_SOFT_EXTENDED=ON "$@"
cmake --build build-web --parallel "$(nproc)"
case "$mode" in
  build-only) exit 0 ;;
  serve)
    echo "Serving the page; open this address in a browser (Ctrl-C stops):" >&2
    exec python3 web/serve.py build-web/web
    ;;
esac
# The benchmark: the page served for as long as it runs.
address=$(mktemp)
python3 web/serve.py build-web/web >"$address" &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -f "$address"' EXIT
for _ in $(seq 100); do
  [ -s "$address" ] && break
  sleep 0.1
done
node web/measure.mjs "$(head -n 1 "$address")"
