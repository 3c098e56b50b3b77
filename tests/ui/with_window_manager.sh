#!/bin/sh
# with_window_manager.sh PROGRAM [ARGS...]
# Runs PROGRAM on a virtual X display of its own (Xvfb) under the openbox
# window manager, which frames windows as a desktop does, and exits with
# PROGRAM's status. Exits 77, which CTest counts as skipped, where Xvfb or
# openbox is not installed. Everything openbox or Qt writes stays in a
# temporary directory that is removed at the end.
set -u
for tool in Xvfb openbox; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: no window manager to test under ($tool is not installed; scripts/install-deps.sh installs it)"
        exit 77
    fi
done

tmp=$(mktemp -d)
xvfb=
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it on descriptor 3 once
# it accepts connections, so parallel runs never race for a number.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
tries=0
while [ ! -s "$tmp/display" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$xvfb" 2>/dev/null; then
        echo "Xvfb did not start:"
        cat "$tmp/xvfb.log"
        exit 1
    fi
    sleep 0.1
done

mkdir -m 700 "$tmp/runtime"
export DISPLAY=":$(cat "$tmp/display")" HOME="$tmp" XDG_CONFIG_HOME="$tmp/config" \
    XDG_CACHE_HOME="$tmp/cache" XDG_DATA_HOME="$tmp/data" XDG_RUNTIME_DIR="$tmp/runtime" \
    QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

# openbox starts the program once it manages the screen, in the directory
# this script was started in, and is told to exit when the program has ended.
{
    echo '#!/bin/sh'
    printf 'cd "%s" || exit 1\n"$@"\necho $? >"%s/status"\nopenbox --exit\n' "$PWD" "$tmp"
} >"$tmp/run"
chmod +x "$tmp/run"
quoted=
for arg in "$tmp/run" "$@"; do quoted="$quoted '$arg'"; done
timeout 100 openbox --sm-disable --startup "$quoted"
if [ ! -s "$tmp/status" ]; then
    echo "the program did not run to its end under openbox"
    exit 1
fi
exit "$(cat "$tmp/status")"
