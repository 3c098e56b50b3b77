#!/usr/bin/env bash
# The page in a real browser: runs tests/web/page_test.mjs in headless
# Chromium against the page as built (build-web/web), served from this
# test's own temporary directory, with the native programs' outputs to
# compare with.
#
#   bash tests/web/browser_test.sh PAGE_DIR NATIVE_BUILD OUT_DIR
#
# PAGE_DIR holds index.html and the module; NATIVE_BUILD is an x87 build with
# cli/putt and views/render_views; the screenshot of the page goes to
# OUT_DIR/page.png. The server and the browser are stopped by their pids
# whatever happens, and the temporary directory removed.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 PAGE_DIR NATIVE_BUILD OUT_DIR" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
page=$(cd "$1" && pwd)
native=$(cd "$2" && pwd)
out=$(mkdir -p "$3" && cd "$3" && pwd)
driver="$source_dir/web/node_modules/playwright-core"
for need in "$native/cli/putt" "$native/views/render_views" /usr/bin/chromium "$driver/package.json"; do
  [ -e "$need" ] || { echo "missing $need (bash scripts/install-deps.sh web-test; a native build)" >&2; exit 1; }
done

work=$(mktemp -d)
server=
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# What the native programs give, to be matched by the page bit for bit.
mkdir "$work/ref"
cd "$work/ref"
putt=("$native/cli/putt" run)
"${putt[@]}" --csv default.csv --every 1000 >/dev/null
"${putt[@]}" --csv first-steps.csv --every 1 --time-limit 0.001 >/dev/null
# A sloped green: 2.5 % falling towards 80 degrees, the putt across it.
printf '[green]\nslope = 2.5\nslope_direction = 80\n' >slope.toml
"${putt[@]}" --params slope.toml --speed 1.2 --time-limit 1 --csv slope.csv --every 1000 >/dev/null
"$native/views/render_views" start-top.png start-side.png 0 >start.txt
"$native/views/render_views" mid-top.png mid-side.png 404000 >mid.txt
"$native/views/render_views" tick-top.png tick-side.png 2000 >tick.txt
# The messages of inputs and files that cannot be used ("putt: error: " and
# the message); a pasted text is named "parameters" in the page.
message() { "${putt[@]}" "$@" 2>&1 >/dev/null | sed 's/^putt: error: //' || true; }
message --speed abc >abc.txt
message --speed 1e308 --time-limit 0.01 >overflow.txt
printf '[hole]\nradius = -1\n' >bad-radius.toml
message --params bad-radius.toml >bad-radius.txt
printf '[hole\nradius = 1\n' >parameters
message --params parameters >bad-pasted.txt

# The page, served from here.
mkdir "$work/serve" "$work/home"
cd "$work/serve"
python3 "$source_dir/web/serve.py" "$page" >url.txt &
server=$!
for _ in $(seq 100); do
  [ -s url.txt ] && break
  sleep 0.1
done
url=$(head -n 1 url.txt)
[ -n "$url" ] || { echo "the server did not start" >&2; exit 1; }

cd "$work"
HOME="$work/home" TMPDIR="$work" PAGE_URL="$url" REF_DIR="$work/ref" PROFILE_DIR="$work/profile" \
  PUTT="$native/cli/putt" GREENS_DIR="$source_dir/data/greens" WORK_DIR="$work/ref" \
  SCREENSHOT="$out/page.png" GREEN_SCREENSHOT="$out/green.png" DRIVER="$driver" \
  node "$here/page_test.mjs"
