#!/usr/bin/env bash
# 自動実行 in the built executable under Xvfb, driven through the X server.
# First start, in a new program folder: auto-run is on; a sed script typed a key at a time into
# the script window runs without F5, and the result, saved through Save As in the result window,
# must be sed's own output. Then auto-run is switched off from the keyboard (Alt+R, A).
# Second start: the setting is still off (Alt+R, A switches it on again); a gawk loop that never
# ends is typed, and its run is stopped after the time limit with no process of its group left.
set -uo pipefail
. "$(dirname "$0")/common.sh"
exe=$1

work=$(mktemp -d "${TMPDIR:-/tmp}/ruvex e2e autorun.XXXXXX")
xvfb_pid=""
app_pid=""
group=""
cleanup() {
    [ -n "$group" ] && kill -KILL -- "-$group" 2>/dev/null
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

prog="$work/program folder"
files="$work/files"
mkdir -p "$prog" "$files"
cp "$exe" "$prog/ruvex"

start_xvfb

start_app() {
    (cd "$prog" && exec ./ruvex) &
    app_pid=$!
    script_win=$(find_window "スクリプトパネル") || true
    [ -n "$script_win" ] || fail "script window not found"
    result_win=$(find_window "リザルトファイル") || true
    [ -n "$result_win" ] || fail "result window not found"
    wait_for 100 focused_is "$script_win" || fail "the script window is not active at start"
}

printf 'SED,sed -f scr obj > res,sed\nGAWK,gawk -f scr obj > res,awk\n' >"$prog/Ruvex.cfg"
printf 'a cat\nno\ncat, cat\n日本語 cat\n' >"$files/in.txt"
result="$files/out.txt"
rects='6060,1245,10320,6600\n165,2445,15240,7335\n3060,5445,10440,7335\n'
{
    printf '\n%s\n%s\n' "$files/in.txt" "$result"
    printf "$rects"'3,4,0\n'
} >"$prog/Ruvex.cf2"

# --- First start: on in a new program folder, a sed script typed key by key.
start_app
[ ! -e "$prog/Ruvex.cf4" ] || fail "a new program folder has a Ruvex.cf4 at start"
click_script_text
xdotool type --delay 60 's/cat/dog/g'
expected=$(sed 's/cat/dog/g' "$files/in.txt")
result_holds_expected() { [ "$(cat "$prog/Result.\$\$\$" 2>/dev/null)" = "$expected" ]; }
wait_for 100 result_holds_expected || fail "Result.\$\$\$ does not hold sed's output: $(cat "$prog/Result.\$\$\$")"
[ "$(cat "$prog/Script.\$\$\$")" = 's/cat/dog/g' ] || fail "Script.\$\$\$: $(cat "$prog/Script.\$\$\$")"
focused_is "$script_win" || fail "auto-run took the focus from the script window"
save_as_dialog "$result_win" "$result"
wait_for 50 test -f "$result" || fail "the result was not saved"
sed 's/cat/dog/g' "$files/in.txt" | cmp -s - "$result" || fail "saved result is not sed's own"
echo "typed sed script: ok"
xdotool windowfocus --sync "$script_win"
xdotool key alt+r
xdotool key a
wait_for 50 grep -qx 'autorun=off' "$prog/Ruvex.cf4" || fail "Ruvex.cf4 does not say autorun=off"
quit_app
[ "$(wc -l <"$prog/Ruvex.cf2")" -eq 7 ] || fail "Ruvex.cf2 does not have its seven lines"

# --- Second start: the setting kept; gawk that never ends is stopped after the limit.
sed -i '7s/.*/3,4,1/' "$prog/Ruvex.cf2"
start_app
# Switched from off to on: the start kept the choice the file says.
xdotool key alt+r
xdotool key a
wait_for 50 grep -qx 'autorun=on' "$prog/Ruvex.cf4" || fail "the setting did not survive the restart"
click_script_text
xdotool key ctrl+a
xdotool type --delay 30 'BEGIN { while (1) ; }'
shell_of_run() { ps -o pid= --ppid "$app_pid" | tr -d ' ' | head -n 1; }
looping() {
    local pid
    pid=$(shell_of_run)
    [ -n "$pid" ] && [ "$(cat "$prog/Script.\$\$\$")" = 'BEGIN { while (1) ; }' ] && {
        group=$(cut -d' ' -f5 "/proc/$pid/stat" 2>/dev/null)
        [ -n "$group" ] && pgrep -g "$group" -x gawk >/dev/null
    }
}
wait_for 100 looping || fail "gawk's run did not start"
started=$(date +%s%N)
group_gone() { ! kill -0 -- "-$group" 2>/dev/null; }
wait_for 150 group_gone || fail "process group $group outlived the time limit"
elapsed=$((($(date +%s%N) - started) / 1000000))
group=""
echo "gawk loop stopped ${elapsed} ms after it was seen running: ok"
quit_app
grep -qx 'autorun=on' "$prog/Ruvex.cf4" || fail "Ruvex.cf4 changed"
echo "e2e autorun: ok"
