#!/usr/bin/env bash
# One panel per program folder, through the real executable under Xvfb. A second start on the
# folder hands its files to the running panel and ends with status 0; the panel opens them over
# its texts (Ctrl+Z brings the unsaved edit back) and nothing kept is lost. A second start
# that finds the panel deaf says so and ends non-zero without touching the folder. A panel
# killed with SIGKILL leaves a lock that the next start takes over.
set -uo pipefail
. "$(dirname "$0")/common.sh"
exe=$1

work=$(mktemp -d "${TMPDIR:-/tmp}/ruvex e2e.XXXXXX")
xvfb_pid=""
app_pid=""
stopped=""
cleanup() {
    # Only what this script started, by its id.
    [ -n "$stopped" ] && kill -CONT "$stopped" 2>/dev/null
    [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

prog="$work/program folder"
files="$work/files"
mkdir -p "$prog" "$files"
cp "$exe" "$prog/ruvex"
kept="$prog/recovery/object.rcv"

printf 's/one/two/\n' >"$files/edit.sed"
printf 's/x/y/\n' >"$files/other.sed"
printf 'one\n' >"$files/in.txt"
printf 'other\n' >"$files/other.txt"
{
    printf '%s\n%s\n\n' "$files/edit.sed" "$files/in.txt"
    printf '6060,1245,10320,6600\n165,2445,15240,7335\n3060,5445,10440,7335\n3,4,0\n'
} >"$prog/Ruvex.cf2"

start_xvfb

title_is() { # window name pattern, what for
    timeout 20 xdotool search --sync --pid "$app_pid" --name "$1" >/dev/null || fail "$2"
}

start_app
xdotool windowfocus --sync "$object_win"
xdotool key ctrl+End
xdotool type --delay 30 "typed"
title_is "オブジェクトファイル - in.txt [*]" "no * in the object window's title after an edit"
wait_for 100 test -f "$kept" || fail "the edit was not kept"

# The second start hands over its files and ends at once.
(cd "$files" && timeout 20 "$prog/ruvex" -s other.sed other.txt) >"$work/second.out" 2>&1
status=$?
[ $status -eq 0 ] || fail "the second start ended with $status: $(cat "$work/second.out")"
[ -s "$work/second.out" ] && fail "the second start printed: $(cat "$work/second.out")"
title_is "スクリプトパネル - other.sed" "the script window did not open other.sed"
title_is "オブジェクトファイル - other.txt" "the object window did not open other.txt"
# Undo takes the Open back: the unsaved edit with its file.
xdotool windowfocus --sync "$object_win"
xdotool key ctrl+z
title_is "オブジェクトファイル - in.txt [*]" "Ctrl+Z did not bring back in.txt's edit"
kept_holds_the_edit() { [ -f "$kept" ] && tail -c 10 "$kept" | cmp -s - <(printf '\none\ntyped'); }
wait_for 100 kept_holds_the_edit || fail "the edit brought back was not kept again"

# A panel that does not answer: the second start says so and ends non-zero, changing nothing.
kill -STOP "$app_pid"
stopped=$app_pid
snapshot=$(cd "$prog" && find . -printf '%p %s %T@\n' | sort | md5sum)
(cd "$files" && timeout 60 "$prog/ruvex" other.txt) >"$work/deaf.out" 2>&1
status=$?
[ $status -ne 0 ] || fail "a start beside a deaf panel ended with status 0"
grep -q "ruvex: " "$work/deaf.out" || fail "a start beside a deaf panel said nothing"
[ "$(cd "$prog" && find . -printf '%p %s %T@\n' | sort | md5sum)" = "$snapshot" ] ||
    fail "a start beside a deaf panel changed the program folder"
kill -CONT "$app_pid"
stopped=""

# Killed without a word: the lock stays, and the next start takes it over and restores.
kill -KILL "$app_pid"
wait "$app_pid" 2>/dev/null
app_pid=""
[ -e "$prog/Ruvex.lock" ] || fail "no lock file in the program folder"
start_app
title_is "オブジェクトファイル - in.txt [*]" "after SIGKILL the kept edit did not come back"
xdotool key ctrl+q
for _ in $(seq 200); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
wait "$app_pid" || fail "the program ended with status $?"
app_pid=""
grep -qxF "path: $files/in.txt" "$kept" || fail "kept path: $(head -n 5 "$kept")"
kept_holds_the_edit || fail "kept text: $(tail -c 20 "$kept" | od -c)"
echo "end-to-end instance: ok"
