#!/usr/bin/env bash
# The script window's steps in the built executable under Xvfb, driven through the X server: a
# sed script typed, a second step added from the keyboard (Alt+R, K, A) and typed, F5 runs the
# two as one pipeline over the object; Ctrl+Q keeps the steps, and the next start runs them again.
# A chain file's step edited, then another step shown and edited and undone there: the title
# still tells the step not shown (its tabs found through the accessibility bus).
set -uo pipefail
. "$(dirname "$0")/common.sh"
e2e_workplace "$1" "program folder"
files="$work/files"
mkdir -p "$files"

start_xvfb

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

# The chain file's own steps, opened at the start; step 1 edited, step 2 shown, typed in and
# undone: the title keeps its " *" for step 1.
here=$(cd "$(dirname "$0")" && pwd)
tab() { /usr/bin/python3 "$here/atspi_tab.py" "$app_pid" "$@"; }
printf 'ruvex-chain 1\nstep SED\ninline 12\ns/cat/dog/g\n\nstep SED\ninline 11\ns/dog/cow/\n\n' \
    >"$files/two.chain"
rm -rf "$prog/Ruvex.chain" "$prog/recovery"
printf '%s\n%s\n%s\n' "$files/two.chain" "$files/in.txt" "" >"$prog/Ruvex.cf2"
printf '6060,1245,10320,6600\n165,2445,15240,7335\n3060,5445,10440,7335\n3,4,0\n' >>"$prog/Ruvex.cf2"
start_a11y_bus
a11y_enable true
start_app
title() { xdotool getwindowname "$script_win"; }
title_is() { [ "$(title)" = "$1" ]; }
wait_for 100 title_is "Ruvex スクリプトパネル - two.chain" || fail "the chain file's title: $(title)"
click_script_text
xdotool type --delay 20 'x'
wait_for 100 title_is "Ruvex スクリプトパネル - two.chain *" || fail "step 1 edited: $(title)"
read -r x y < <(tab "2 " where) || fail "no tab for step 2"
xdotool mousemove "$x" "$y" click 1
tab "2 " selected || fail "step 2 is not shown after a click on its tab"
click_script_text
xdotool type --delay 20 'y'
xdotool key ctrl+z
step2_saved() { case "$(tab "2 " name)" in *'*') return 1 ;; *) return 0 ;; esac; }
wait_for 100 step2_saved || fail "step 2 after its undo: $(tab "2 " name)"
title_is "Ruvex スクリプトパネル - two.chain *" || fail "step 1's edit not told with step 2 shown: $(title)"
echo "an edit of a step not shown: ok"
quit_app
echo "e2e steps: ok"
