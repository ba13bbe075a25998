#!/usr/bin/env bash
# Starts the real executable under Xvfb with an object file, types into the object window, and
# lets another program rewrite the file with bytes of the same size and its modification time
# put back (cp -p, then touch -r, as `rsync -t` or `tar` leave it). Ctrl+S in the object window
# must not write over that change; Ctrl+Q then keeps the typed text for the next start.
set -uo pipefail
. "$(dirname "$0")/common.sh"
exe=$1

e2e_workplace "$exe" "program folder"
object="$work/object.txt"
printf 'one\n' >"$object"
e2e_object_workspace "$object"

start_xvfb
start_app

xdotool windowfocus --sync "$object_win"
xdotool key ctrl+End
xdotool type --delay 20 'mine'
# The typed text is kept (hot exit) once it has come in.
wait_for 100 grep -q 'mine' "$prog/recovery/object.rcv" 2>/dev/null || fail "the typing did not come in"

cp -p "$object" "$work/ref"
# The file times move in ticks of the system's clock: the change comes in a later one.
later_tick() { : >"$work/probe"; [[ "$(stat -c %z "$work/probe")" > "$(stat -c %z "$object")" ]]; }
wait_for 100 later_tick || fail "the clock did not move"
printf 'ONE\n' >"$object"
touch -r "$work/ref" "$object"
[ "$(stat -c %s.%Y "$object")" = "$(stat -c %s.%Y "$work/ref")" ] || fail "size or time differ"

gone() { ! kill -0 "$1" 2>/dev/null || grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null; }
xdotool windowfocus --sync "$object_win"
xdotool key ctrl+s
xdotool key ctrl+q
wait_for 100 gone "$app_pid" || fail "the program did not end after Ctrl+Q"
wait "$app_pid" || fail "the program ended with status $?"
app_pid=""
[ "$(cat "$object")" = "ONE" ] || fail "Save wrote over the other program's change: $(cat "$object")"
grep -q '^mine' "$prog/recovery/object.rcv" || fail "the typed text was not kept"
echo "end-to-end disk change: ok"
