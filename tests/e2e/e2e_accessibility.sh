#!/usr/bin/env bash
# The real executable under Xvfb, read through the accessibility bus (at-spi2-core) as a screen
# reader reads it: the text areas are named after their windows' parts, the script area gives
# its text, caret and selection in UTF-16 offsets, a key typed is told and read back, and the
# object's long line (shown in pieces) is read in the text's terms. The bus is on before the
# start: Qt 6.4's bridge reads the status once, as it starts (a status turned on later is not
# followed by Qt).
set -uo pipefail
. "$(dirname "$0")/common.sh"
exe=$1
here=$(cd "$(dirname "$0")" && pwd)

e2e_workplace "$exe" prog
printf 's/猫/犬/\r\n\xf0\x9f\x98\x80p' >"$work/script.sed"
{ printf 'first\r\n'; yes '吾輩は猫である a cat, ' | tr -d '\n' | head -c 40000; printf '\nend\n'; } >"$work/object.txt"
write_workspace() {
    printf '%s\n%s\n%s\n' "$work/script.sed" "$work/object.txt" "" >"$prog/Ruvex.cf2"
    printf '6060,1245,10320,6600\n165,2445,15240,7335\n3060,5445,10440,7335\n3,4,0\n' >>"$prog/Ruvex.cf2"
}

start_xvfb
start_a11y_bus
read_areas() {
    /usr/bin/python3 "$here/atspi_text.py" "$app_pid" "$script_win" "$work/script.sed" "$work/object.txt" ||
        fail "$1: the areas were not read as they are"
}
quit_app() {
    xdotool windowfocus --sync "$script_win"
    xdotool key ctrl+q
    wait_for 100 bash -c "! kill -0 $app_pid 2>/dev/null" || fail "the program did not end after Ctrl+Q"
    app_pid=""
}

write_workspace
a11y_enable true
start_app
read_areas "bus on before the start"
quit_app

echo "accessibility: ok"
