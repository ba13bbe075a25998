#!/usr/bin/env bash
# What a user meets of the panel's choices through the real executable under Xvfb:
# - `ruvex -s count.awk` chooses GAWK by the script's extension, over the remembered SED (F5 runs
#   gawk's template), and a script handed over by a second start (-s edit.sed) chooses SED;
# - F1 with no browser to start (none on the PATH) opens the help pages in the panel's help
#   window;
# - `ruvex --apply` tells a failing tool's message on standard error with the script's and the
#   file's names in place of the work files'.
set -uo pipefail
. "$(dirname "$0")/common.sh"
exe=$1

e2e_workplace "$exe" "program folder"
files="$work/files"
mkdir -p "$files"
[ -d "$(dirname "$exe")/help" ] && cp -r "$(dirname "$exe")/help" "$prog/"
[ -f "$prog/help/index.html" ] || fail "no help pages beside the executable"

# A PATH with the tools and no browser: the desktop has nothing to show a page with.
bin="$work/bin"
mkdir -p "$bin"
for tool in sh sed grep gawk cat; do
    found=$(command -v "$tool") && ln -s "$found" "$bin/$tool"
done

printf 'END { print NR " lines" }\n' >"$files/count.awk"
printf 's/one/ONE/\n' >"$files/edit.sed"
printf 'one\ntwo\n' >"$files/in.txt"
{
    printf '\n%s\n\n' "$files/in.txt"
    printf '6060,1245,10320,6600\n165,2445,15240,7335\n3060,5445,10440,7335\n3,4,0\n'
} >"$prog/Ruvex.cf2"

start_xvfb
result_is() { [ "$(cat "$prog/Result.\$\$\$" 2>/dev/null)" = "$1" ]; }
# F5 in the script window until the run has written the result (a key may come before the
# panel takes the focus without a window manager).
run_until() {
    for _ in 1 2 3; do
        xdotool windowfocus --sync "$script_win"
        wait_for 100 focused_is "$script_win" || fail "the script window did not take the focus"
        xdotool key F5
        wait_for 30 result_is "$1" && return 0
    done
    fail "F5 gave $(cat "$prog/Result.\$\$\$"), not $1 (temp.bat: $(cat "$prog/temp.bat"))"
}

(cd "$prog" && exec env -u BROWSER -u DEFAULT_BROWSER -u XDG_CURRENT_DESKTOP PATH="$bin" \
    ./ruvex -s "$files/count.awk") &
app_pid=$!
script_win=$(find_window "スクリプトパネル - count.awk") || true
[ -n "$script_win" ] || fail "script window not found"
object_win=$(find_window "オブジェクトファイル") || true
run_until "2 lines"
[ "$(cat "$prog/temp.bat")" = "gawk -f 'Script.\$\$\$' 'Object.\$\$\$' > 'Result.\$\$\$'" ] ||
    fail "-s count.awk ran $(cat "$prog/temp.bat")"
echo "-s count.awk chose GAWK: ok"

(cd "$files" && timeout 20 "$prog/ruvex" -s edit.sed) >"$work/second.out" 2>&1 ||
    fail "the second start failed: $(cat "$work/second.out")"
timeout 20 xdotool search --sync --pid "$app_pid" --name "スクリプトパネル - edit.sed" >/dev/null ||
    fail "the handed script was not opened"
run_until "$(printf 'ONE\ntwo')"
[ "$(cat "$prog/temp.bat")" = "sed -f 'Script.\$\$\$' 'Object.\$\$\$' > 'Result.\$\$\$'" ] ||
    fail "the handed edit.sed ran $(cat "$prog/temp.bat")"
echo "a handed edit.sed chose SED: ok"

help_shown() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$app_pid" --name "" 2>/dev/null); do
        [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "Ruvex のヘルプ" ] && return 0
    done
    return 1
}
for _ in 1 2 3; do
    xdotool windowfocus --sync "$object_win"
    wait_for 100 focused_is "$object_win" || fail "the object window did not take the focus"
    xdotool key F1
    wait_for 30 help_shown && break
done
help_shown || fail "F1 without a browser opened no help window"
echo "F1 without a browser: the help window: ok"

xdotool windowfocus --sync "$script_win"
xdotool key ctrl+q
wait_for 100 eval '! kill -0 "$app_pid" 2>/dev/null' || fail "the program did not end after Ctrl+Q"
app_pid=""

# --apply: the tool's message names the script and the file, not the work files.
printf 's/a/b/\nk\n' >"$files/bad.sed"
(cd "$files" && "$prog/ruvex" --apply -s bad.sed -l SED in.txt) >"$work/apply.out" 2>"$work/apply.err"
status=$?
[ $status -eq 1 ] || fail "--apply with a failing script ended with $status"
grep -q 'bad\.sed' "$work/apply.err" || fail "--apply's message names no script: $(cat "$work/apply.err")"
grep -q 'Script\.\$\$\$' "$work/apply.err" && fail "--apply's message names the work file: $(cat "$work/apply.err")"
echo "--apply names the script: ok"
echo "e2e panel: ok"
