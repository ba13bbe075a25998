#!/usr/bin/env bash
# 一致と組 in the built executable under Xvfb, through keys only: an s command typed in the
# script window with the caret put in its expression, the pane opened from the object window's
# 編集 menu, the last match chosen in the list with Ctrl+End and gone to with Enter, then typed over
# and saved. The saved file must be the object with that match alone replaced (CR LFs kept).
set -uo pipefail
. "$(dirname "$0")/common.sh"
exe=$1

e2e_workplace "$exe" prog
object="$work/obj.txt"
printf 'foo bar\r\nbaz 日本 bar\r\nnone\r\n' >"$object"
e2e_object_workspace "$object"
printf 'SED,sed -f scr obj > res,sed\n' >"$prog/Ruvex.cfg"
printf 'autorun=off\n' >"$prog/Ruvex.cf4"
export LC_ALL=C.UTF-8

start_xvfb
start_app
holds() { cmp -s "$object" <(printf "$1"); }

xdotool windowfocus --sync "$script_win"
wait_for 100 focused_is "$script_win" || fail "the script window did not take the focus"
xdotool type --delay 5 's/b\(a\)\(r\)/X/'
# The caret into the expression.
xdotool key Home Right Right Right Right

xdotool windowfocus --sync "$object_win"
wait_for 100 focused_is "$object_win" || fail "the object window did not take the focus"
xdotool key alt+e m
# The list fills a pause after it shows: until then End and Enter do nothing, and the text is
# saved as it was.
original='foo bar\r\nbaz 日本 bar\r\nnone\r\n'
expected='foo bar\r\nbaz 日本 Z\r\nnone\r\n'
for _ in $(seq 50); do
    xdotool windowfocus --sync "$object_win"
    # The first key of a list without a current row makes its first row current.
    xdotool key ctrl+End ctrl+End Return
    xdotool type --delay 5 Z
    xdotool key ctrl+s
    wait_for 5 holds "$expected" && break
    # Once the list was there the keys have done their work, right or wrong.
    holds "$original" || break
done
holds "$expected" || fail "the saved object: $(od -c "$object" | head -5)"

xdotool windowfocus --sync "$script_win"
xdotool key ctrl+q
wait_for 100 bash -c "! kill -0 $app_pid 2>/dev/null" || fail "the program did not end after Ctrl+Q"
app_pid=""
echo "matches and groups: ok"
