#!/usr/bin/env bash
# The 説明 pane through the real executable under Xvfb, read through the accessibility bus as a
# screen reader reads it: a sed script typed key by key, the caret moved, the pane's words for
# the part at the caret; F1 on a construct opens the help window (no browser on the PATH) at
# sed's quick reference, its title and text read through the bus; a script sed refuses shows
# its error with its place.
set -uo pipefail
. "$(dirname "$0")/common.sh"
exe=$1
here=$(cd "$(dirname "$0")" && pwd)

e2e_workplace "$exe" prog
[ -d "$(dirname "$exe")/help" ] && cp -r "$(dirname "$exe")/help" "$prog/"
[ -f "$prog/help/sed.html" ] || fail "no quick reference of sed beside the executable"
printf 'SED,sed -f scr obj > res,sed\n' >"$prog/Ruvex.cfg"
printf 'autorun=off\n' >"$prog/Ruvex.cf4"
printf 'one\n' >"$work/object.txt"
e2e_object_workspace "$work/object.txt"

# A PATH with the tools and no browser: F1 shows the pages in the panel's help window.
bin="$work/bin"
mkdir -p "$bin"
for tool in sh sed grep gawk cat; do
    found=$(command -v "$tool") && ln -s "$found" "$bin/$tool"
done

start_xvfb
start_a11y_bus
a11y_enable true
(cd "$prog" && exec env -u BROWSER -u DEFAULT_BROWSER -u XDG_CURRENT_DESKTOP PATH="$bin" ./ruvex) &
app_pid=$!
script_win=$(find_window "スクリプトパネル") || true
[ -n "$script_win" ] || fail "script window not found"

/usr/bin/python3 "$here/atspi_explain.py" "$app_pid" "$script_win" || fail "the 説明 pane was not read as it should be"

xdotool windowfocus --sync "$script_win"
xdotool key ctrl+q
wait_for 100 bash -c "! kill -0 $app_pid 2>/dev/null" || fail "the program did not end after Ctrl+Q"
app_pid=""
echo "e2e explain pane: ok"
