#!/usr/bin/env bash
# Wayland under a headless weston (qt6-wayland). First the application in a test program: its
# windows are shown, a sed run fills the result window, and the stop keeps the workspace's
# rectangles. Then the real executable in a fresh program folder: it starts on Wayland, and
# SIGTERM ends it through the stop sequence, which writes back the rectangles it read.
set -uo pipefail
. "$(dirname "$0")/common.sh"
exe=$1
app_test=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/ruvex wayland.XXXXXX")
weston_pid=""
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    # weston leads a process group of its own, with the helpers it started.
    [ -n "$weston_pid" ] && kill -- "-$weston_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

runtime="$work/runtime"
mkdir -m 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
export WAYLAND_DISPLAY=ruvex-e2e
export QT_QPA_PLATFORM=wayland
unset DISPLAY
# In a sanitizer build: libwayland-client and the graphics driver keep allocations until the
# end, the driver already unloaded then, so no suppression can name it. The same code is
# leak-checked on the offscreen platform by every other test.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
setsid weston --backend=headless-backend.so --socket="$WAYLAND_DISPLAY" --idle-time=0 \
    --no-config --log="$work/weston.log" &
weston_pid=$!
wait_for 100 test -S "$runtime/$WAYLAND_DISPLAY" || fail "weston did not start: $(cat "$work/weston.log")"

"$app_test" >"$work/app_test.log" 2>&1 || fail "the application on Wayland: $(cat "$work/app_test.log")"
grep -q '^\[  PASSED  \] 1 test\.' "$work/app_test.log" || fail "$(cat "$work/app_test.log")"
echo "application test on Wayland: ok"

prog="$work/program folder"
mkdir -p "$prog"
cp "$exe" "$prog/ruvex"
rects=$'6060,1245,10320,6600\n165,2445,15240,7335\n3060,5445,10440,7335'
printf '\n\n\n%s\n0,4,0\n' "$rects" >"$prog/Ruvex.cf2"
(cd "$prog" && exec ./ruvex) 2>"$work/app.err" &
app_pid=$!
started() { grep -qx ' ' "$prog/Result.\$\$\$" 2>/dev/null; }
wait_for 100 started || fail "the program did not start on Wayland: $(cat "$work/app.err")"
# The stop signals reach it only once its event loop runs: the web list is written just before.
wait_for 100 test -f "$prog/Ruvex.cf3" || fail "the start did not finish"
kill -TERM "$app_pid"
wait_for 100 app_ended || fail "the program did not end after SIGTERM"
wait "$app_pid" || fail "the program ended with status $?"
app_pid=""
[ "$(sed -n 4,6p "$prog/Ruvex.cf2")" = "$rects" ] ||
    fail "workspace rectangles: $(sed -n 4,6p "$prog/Ruvex.cf2")"
grep -q "wayland" "$work/app.err" && fail "Wayland messages: $(cat "$work/app.err")"
echo "the executable on Wayland: ok"
