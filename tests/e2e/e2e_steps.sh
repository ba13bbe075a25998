#!/usr/bin/env bash
# The script window's steps in the built executable under Xvfb, driven through the X server: a
# sed script typed, a second step added from the keyboard (Alt+R, K, A) and typed, F5 runs the
# two as one pipeline over the object; Ctrl+Q keeps the steps, and the next start runs them again.
set -uo pipefail
. "$(dirname "$0")/common.sh"
e2e_workplace "$1" "program folder"
files="$work/files"
mkdir -p "$files"

start_xvfb
focused_is() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
app_ended() { ! kill -0 "$app_pid" 2>/dev/null; }
quit_app() {
    xdotool windowfocus --sync "$script_win"
    xdotool key ctrl+q
    wait_for 100 app_ended || fail "the program did not end after Ctrl+Q"
    wait "$app_pid" || fail "the program ended with status $?"
    app_pid=""
}
click_script_text() {
    xdotool windowfocus --sync "$script_win"
    xdotool mousemove --window "$script_win" 300 200 click 1
}

printf 'SED,sed -f scr obj > res,sed\nGAWK,gawk -f scr obj > res,awk\n' >"$prog/Ruvex.cfg"
printf 'autorun=off\n' >"$prog/Ruvex.cf4"
printf 'a cat\nno\ncat, cat\n日本語 cat\n' >"$files/in.txt"
e2e_object_workspace "$files/in.txt"
expected=$(sed 's/cat/dog/g' "$files/in.txt" | sed 's/dog/cow/')
result_holds_expected() { [ "$(cat "$prog/Result.\$\$\$" 2>/dev/null)" = "$expected" ]; }

start_app
wait_for 100 focused_is "$script_win" || fail "the script window is not active at start"
click_script_text
xdotool type --delay 20 's/cat/dog/g'
xdotool key alt+r
xdotool key k
xdotool key a
click_script_text
xdotool type --delay 20 's/dog/cow/'
xdotool key F5
wait_for 100 result_holds_expected ||
    fail "Result.\$\$\$ is not the two steps' output: $(cat "$prog/Result.\$\$\$")"
[ "$(cat "$prog/Script.\$\$\$")" = 's/cat/dog/g' ] || fail "step 1: $(cat "$prog/Script.\$\$\$")"
[ "$(cat "$prog/Script2.\$\$\$")" = 's/dog/cow/' ] || fail "step 2: $(cat "$prog/Script2.\$\$\$")"
grep -q '|' "$prog/temp.bat" || fail "temp.bat is no pipeline"
echo "a step added and F5: ok"
quit_app
[ "$(grep -c '^step SED$' "$prog/Ruvex.chain")" -eq 2 ] || fail "Ruvex.chain: $(cat "$prog/Ruvex.chain")"

# The next start shows both steps again: F5 gives the same result.
: >"$prog/Result.\$\$\$"
start_app
wait_for 100 focused_is "$script_win" || fail "the script window is not active at the restart"
xdotool key F5
wait_for 100 result_holds_expected || fail "the kept steps did not run: $(cat "$prog/Result.\$\$\$")"
quit_app
echo "e2e steps: ok"
