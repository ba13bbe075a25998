#!/usr/bin/env bash
# The right-click menu over the object window's text, in the built executable under Xvfb: a click
# of the right button opens it, its 全選択 (A) and 消去 (D) empty the text, Ctrl+S saves that;
# opened again, its 元に戻す (U) brings the text back, and Ctrl+S saves the original bytes.
set -uo pipefail
. "$(dirname "$0")/common.sh"
exe=$1

e2e_workplace "$exe" prog
object="$work/in.txt"
printf 'abc\r\nかな\r\n' >"$object"
e2e_object_workspace "$object"

start_xvfb
start_app
saved() { [ "$(stat -c %Y.%i "$object")" != "$before" ]; }
holds() { cmp -s "$object" <(printf "$1"); }
# The menu is up: a window of the program's with the application's name alone (the panels' names
# go on with their captions).
popup_up() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$app_pid" --name "" 2>/dev/null); do
        [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "Ruvex" ] && return 0
    done
    return 1
}
popup_gone() { ! popup_up; }
# Opens the menu over the text and chooses the item of the key. A click just after a menu closed
# may be taken by the closing one: clicked again until the menu is up.
menu_key() {
    local up=""
    for _ in $(seq 10); do
        xdotool mousemove --window "$object_win" 300 150 click 3
        wait_for 10 popup_up && up=yes && break
    done
    [ -n "$up" ] || return 1
    xdotool key "$1"
    wait_for 50 popup_gone
}
# The items of the keys given, one menu each, then Ctrl+S; again until the file has changed.
with_menu() {
    local key
    before=$(stat -c %Y.%i "$object")
    for _ in 1 2 3; do
        xdotool windowfocus --sync "$object_win"
        wait_for 100 focused_is "$object_win" || fail "the object window did not take the focus"
        for key in "$@"; do
            menu_key "$key" || continue 2
        done
        xdotool key ctrl+s
        wait_for 30 saved && return 0
    done
    return 1
}

with_menu a d || fail "the menu's 全選択 and 消去 left the file as it was"
holds '' || fail "the emptied object: $(od -c "$object" | head -5)"
with_menu u || fail "the menu's 元に戻す left the file as it was"
holds 'abc\r\nかな\r\n' || fail "Undo from the menu: $(od -c "$object" | head -5)"

xdotool windowfocus --sync "$script_win"
xdotool key ctrl+q
wait_for 100 bash -c "! kill -0 $app_pid 2>/dev/null" || fail "the program did not end after Ctrl+Q"
app_pid=""
echo "context menu: ok"
