#!/usr/bin/env bash
# Copies the built executable into a fresh program folder with a workspace naming a script, an
# object and a result file, starts it under Xvfb, runs the script (F5), saves the result window
# (Ctrl+S there) and quits (Ctrl+Q). Checks the work files, the saved result against sed's own
# output, the rewritten workspace, and that the program ended.
set -uo pipefail
exe=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/ruvex e2e.XXXXXX")
xvfb_pid=""
app_pid=""
cleanup() {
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
[ -d "$(dirname "$exe")/help" ] && cp -r "$(dirname "$exe")/help" "$prog/"

printf 's/cat/dog/g\n' >"$files/edit.sed"
printf 'a cat\nno\ncat, cat\n日本語 cat\n' >"$files/in.txt"
result="$files/out.txt"
{
    printf '%s\n%s\n%s\n' "$files/edit.sed" "$files/in.txt" "$result"
    printf '6060,1245,10320,6600\n165,2445,15240,7335\n3060,5445,10440,7335\n3,4,0\n'
} >"$prog/Ruvex.cf2"

# Xvfb picks a free display and writes its number to the descriptor.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1600x1000x24 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"

(cd "$prog" && exec ./ruvex) &
app_pid=$!

find_window() {
    timeout 20 xdotool search --sync --all --pid "$app_pid" --name "$1" | head -n 1
}
script_win=$(find_window "スクリプトパネル") || true
[ -n "$script_win" ] || fail "script window not found"
result_win=$(find_window "リザルトファイル") || true
[ -n "$result_win" ] || fail "result window not found"

grep -qx ' ' "$prog/Result.\$\$\$" || fail "Result.\$\$\$ not reset at start"

xdotool windowfocus --sync "$script_win"
xdotool key F5
expected=$(sed -f "$files/edit.sed" "$files/in.txt")
for _ in $(seq 100); do
    [ "$(cat "$prog/Result.\$\$\$" 2>/dev/null)" = "$expected" ] && break
    sleep 0.1
done
[ "$(cat "$prog/Result.\$\$\$")" = "$expected" ] || fail "Result.\$\$\$ does not hold sed's output"
[ "$(cat "$prog/temp.bat")" = "sed -f 'Script.\$\$\$' 'Object.\$\$\$' > 'Result.\$\$\$'" ] ||
    fail "temp.bat: $(cat "$prog/temp.bat")"
cmp -s "$prog/Script.\$\$\$" "$files/edit.sed" || fail "Script.\$\$\$ differs from the script"
cmp -s "$prog/Object.\$\$\$" "$files/in.txt" || fail "Object.\$\$\$ differs from the object text"

# Input during the run is dropped; the panel brings the result window up once the run is over.
for _ in $(seq 100); do
    [ "$(xdotool getwindowfocus)" = "$result_win" ] && break
    sleep 0.1
done
[ "$(xdotool getwindowfocus)" = "$result_win" ] || fail "the result window did not come up after the run"
xdotool windowfocus --sync "$result_win"
xdotool key ctrl+s
for _ in $(seq 50); do
    [ -f "$result" ] && break
    sleep 0.1
done
[ "$(cat "$result" 2>/dev/null)" = "$expected" ] || fail "saved result differs from sed's output"
sed -f "$files/edit.sed" "$files/in.txt" | cmp -s - "$result" || fail "saved result not byte-exact"

xdotool windowfocus --sync "$script_win"
xdotool key ctrl+q
for _ in $(seq 100); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end after Ctrl+Q"
wait "$app_pid" || fail "the program ended with status $?"
app_pid=""

mapfile -t ws <"$prog/Ruvex.cf2"
[ "${#ws[@]}" -eq 7 ] || fail "workspace has ${#ws[@]} lines"
[ "${ws[0]}" = "$files/edit.sed" ] || fail "workspace line 1: ${ws[0]}"
[ "${ws[1]}" = "$files/in.txt" ] || fail "workspace line 2: ${ws[1]}"
[ "${ws[2]}" = "$result" ] || fail "workspace line 3: ${ws[2]}"
[[ "${ws[6]}" =~ ^3,4,0$ ]] || fail "workspace line 7: ${ws[6]}"
echo "end-to-end run: ok"
