#!/usr/bin/env bash
# Find and replace in the built executable under Xvfb, through keys only: Ctrl+H in the object
# window over a CR LF Japanese file, a basic regular expression typed with its replacement, the
# syntax chosen from the keyboard, Alt+Enter for Replace All, Ctrl+S. The saved file must be the
# expected bytes exactly (the CR LFs and every other byte kept); Ctrl+Z then takes the whole
# replacement back in one step.
set -uo pipefail
. "$(dirname "$0")/common.sh"
exe=$1

e2e_workplace "$exe" prog
object="$work/日本語.txt"
printf '日本語 cat\r\nかな cat cat\r\n最後\r\n' >"$object"
e2e_object_workspace "$object"

start_xvfb
start_app
saved() { [ "$(stat -c %Y.%i "$object")" != "$before" ]; }
holds() { cmp -s "$object" <(printf "$1"); }

# Without a window manager a key may come before the window takes the focus: each step is
# pressed again until it has been done.
before=$(stat -c %Y.%i "$object")
for _ in 1 2 3; do
    xdotool windowfocus --sync "$object_win"
    wait_for 100 focused_is "$object_win" || fail "the object window did not take the focus"
    xdotool key ctrl+h
    xdotool type --delay 5 '\(.\)\([^ ]*\) \(.*\)$'
    xdotool key Tab
    xdotool type --delay 5 '[\3] \2\1'
    # To the syntax box, the basic syntax (sed, grep), back to the replacement.
    xdotool key Tab Down shift+Tab
    xdotool key alt+Return
    xdotool key ctrl+s
    wait_for 30 saved && break
    # A half-done attempt: the bar closed and the text as it was, for the next one.
    xdotool key Escape ctrl+z
done
saved || fail "the object was not saved (object window: $(xdotool getwindowname "$object_win"))"
expected='[cat] 本語日\r\n[cat cat] なか\r\n最後\r\n'
holds "$expected" || fail "the saved object: $(od -c "$object" | head -5)"

# One Ctrl+Z in the text area takes the whole Replace All back.
before=$(stat -c %Y.%i "$object")
xdotool key Escape
xdotool key ctrl+z ctrl+s
wait_for 50 saved || fail "the undone object was not saved"
holds '日本語 cat\r\nかな cat cat\r\n最後\r\n' || fail "Undo did not take it back: $(od -c "$object" | head -5)"

xdotool windowfocus --sync "$script_win"
xdotool key ctrl+q
wait_for 100 bash -c "! kill -0 $app_pid 2>/dev/null" || fail "the program did not end after Ctrl+Q"
app_pid=""
echo "find and replace: ok"
