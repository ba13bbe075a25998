#!/usr/bin/env bash
# Copies the built executable into a fresh program folder whose workspace names a Shift_JIS
# object, starts it under Xvfb, runs `cat obj > res` (F5), saves the object window (Ctrl+S there)
# and quits (Ctrl+Q). The run must see UTF-8 (Object.$$$ and Result.$$$), and the saved object
# must keep its own Shift_JIS bytes.
set -uo pipefail
. "$(dirname "$0")/common.sh"
exe=$1

e2e_workplace "$exe" "program folder"
files="$work/files"
mkdir -p "$files"

printf 'CAT,cat obj > res,txt\n' >"$prog/Ruvex.cfg"
: >"$files/empty.sh"
# "日本語のテキストです。" and CR LF, in Shift_JIS and in UTF-8, byte by byte.
sjis='\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67\x82\xc5\x82\xb7\x81\x42\r\n'
utf8='\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe3\x83\x86\xe3\x82\xad\xe3\x82\xb9\xe3\x83\x88\xe3\x81\xa7\xe3\x81\x99\xe3\x80\x82\r\n'
printf "$sjis$sjis" >"$files/object.txt"
printf "$sjis$sjis" >"$work/object.orig"
printf "$utf8$utf8" >"$work/object.utf8"
# An old time, so that the save shows as a new one.
touch -d '2001-01-01 00:00:00' "$files/object.txt"
{
    printf '%s\n%s\n%s\n' "$files/empty.sh" "$files/object.txt" "$files/out.txt"
    printf '6060,1245,10320,6600\n165,2445,15240,7335\n3060,5445,10440,7335\n3,4,0\n'
} >"$prog/Ruvex.cf2"

start_xvfb

(cd "$prog" && exec ./ruvex) &
app_pid=$!

script_win=$(find_window "スクリプトパネル") || true
[ -n "$script_win" ] || fail "script window not found"
object_win=$(find_window "オブジェクトファイル") || true
[ -n "$object_win" ] || fail "object window not found"

xdotool windowfocus --sync "$script_win"
xdotool key F5
for _ in $(seq 100); do
    cmp -s "$prog/Result.\$\$\$" "$work/object.utf8" && break
    sleep 0.1
done
cmp -s "$prog/Object.\$\$\$" "$work/object.utf8" || fail "Object.\$\$\$ is not the object in UTF-8"
cmp -s "$prog/Result.\$\$\$" "$work/object.utf8" || fail "Result.\$\$\$ is not the object in UTF-8"
[ "$(cat "$prog/temp.bat")" = "cat 'Object.\$\$\$' > 'Result.\$\$\$'" ] ||
    fail "temp.bat: $(cat "$prog/temp.bat")"

old_time=$(stat -c %Y "$files/object.txt")
xdotool windowfocus --sync "$object_win"
xdotool key ctrl+s
for _ in $(seq 100); do
    [ "$(stat -c %Y "$files/object.txt")" != "$old_time" ] && break
    sleep 0.1
done
[ "$(stat -c %Y "$files/object.txt")" != "$old_time" ] || fail "the object was not saved"
cmp -s "$files/object.txt" "$work/object.orig" || fail "the saved object lost its Shift_JIS bytes"

xdotool windowfocus --sync "$script_win"
xdotool key ctrl+q
for _ in $(seq 100); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end after Ctrl+Q"
wait "$app_pid" || fail "the program ended with status $?"
app_pid=""
echo "end-to-end encoding: ok"
