#!/usr/bin/env bash
# A line of 20 MB in the built executable under Xvfb: the object window opens it (shown in
# pieces), a key typed at its end and Ctrl+S save the file's bytes and that key exactly, no
# line break of the view among them; Ctrl+Z and Ctrl+S give the file back as it was.
set -uo pipefail
. "$(dirname "$0")/common.sh"
exe=$1

e2e_workplace "$exe" prog
object="$work/long.txt"
# A CR LF line, then one line of 20 MB without an end (Japanese and ASCII, a character cut off
# at its very end).
printf 'first\r\n' >"$object"
yes '吾輩は猫である a cat, ' | tr -d '\n' | head -c 20000000 >>"$object"
cp "$object" "$work/original"
cp "$object" "$work/typed"
printf 'Z' >>"$work/typed"
e2e_object_workspace "$object"

start_xvfb
start_app
saved() { [ "$(stat -c %Y.%i.%s "$object")" != "$before" ]; }
titled() { xdotool getwindowname "$object_win" | grep -q "$1"; }

wait_for 300 titled 'long.txt' || fail "the object was not opened: $(xdotool getwindowname "$object_win")"
before=$(stat -c %Y.%i.%s "$object")
# Without a window manager a key may come before the window takes the focus: pressed again
# until the title says the text was changed.
for _ in 1 2 3 4 5; do
    xdotool windowfocus --sync "$object_win"
    wait_for 100 focused_is "$object_win" || fail "the object window did not take the focus"
    xdotool key ctrl+End
    xdotool type --delay 5 'Z'
    wait_for 50 titled '\*' && break
done
titled '\*' || fail "the key did not reach the text: $(xdotool getwindowname "$object_win")"
xdotool key ctrl+s
wait_for 300 saved || fail "the object was not saved: $(xdotool getwindowname "$object_win")"
cmp -s "$object" "$work/typed" || fail "the saved object: $(cmp "$object" "$work/typed" 2>&1 | head -2)"

before=$(stat -c %Y.%i.%s "$object")
xdotool key ctrl+z ctrl+s
wait_for 300 saved || fail "the undone object was not saved"
cmp -s "$object" "$work/original" || fail "Undo did not give the file back: $(cmp "$object" "$work/original" 2>&1 | head -2)"

xdotool windowfocus --sync "$script_win"
xdotool key ctrl+q
wait_for 100 bash -c "! kill -0 $app_pid 2>/dev/null" || fail "the program did not end after Ctrl+Q"
app_pid=""
echo "long line: ok"
