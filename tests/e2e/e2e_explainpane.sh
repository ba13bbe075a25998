#!/usr/bin/env bash
# The 説明 pane through the real executable under Xvfb, read through the accessibility bus as a
# screen reader reads it: a sed script typed key by key, the caret moved, the pane's words for
# the part at the caret; F1 on a construct opens the help window (no browser on the PATH) at
# sed's quick reference, its title and text read through the bus; a script sed refuses shows
# its error with its place. With an opener on the PATH, F1 gives it a page that sends the
# browser on to the entry.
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

# With the desktop's opener on the PATH: F1 on a construct hands it a page of the runtime folder
# (the opener drops a file address's anchor) that sends the browser on to the construct's entry,
# under a program folder whose path needs escaping (a blank); the same entry reuses its page.
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"$OPENED"\n' >"$bin/xdg-open"
chmod +x "$bin/xdg-open"
mkdir -m 700 "$work/run"
printf 's/a\\+b/x/\n' >"$work/entry.sed"
(cd "$prog" && exec env -u BROWSER -u DEFAULT_BROWSER -u XDG_CURRENT_DESKTOP PATH="$bin" \
    OPENED="$work/opened" XDG_RUNTIME_DIR="$work/run" ./ruvex -s "$work/entry.sed") &
app_pid=$!
script_win=$(find_window "スクリプトパネル") || true
[ -n "$script_win" ] || fail "script window not found the second time"
# Where the page the opener got sends the browser: the entry's file and anchor.
followed() { # page
    /usr/bin/python3 -c '
import re, sys, urllib.parse
page = open(sys.argv[1], encoding="utf-8").read()
to = re.search(r"<meta http-equiv=\"refresh\" content=\"0; url=([^\"]*)\">", page).group(1)
url = urllib.parse.urlsplit(to)
print(url.scheme + ":" + urllib.parse.unquote(url.path) + "#" + url.fragment)' "$1"
}
opened_count() { [ -f "$work/opened" ] && wc -l <"$work/opened" || echo 0; }
f1_at() { # right-moves expected-anchor count
    xdotool windowfocus --sync "$script_win"
    xdotool key ctrl+Home
    [ "$1" -gt 0 ] && xdotool key --repeat "$1" Right
    xdotool key F1
    wait_for 100 test "$(opened_count)" -ge "$3" || fail "F1 did not start the opener"
    opened=$(sed -n "$3p" "$work/opened")
    case $opened in "$work/run/"*) ;; *) fail "the opener got $opened" ;; esac
    [ "$(followed "$opened")" = "file:$prog/help/sed.html#$2" ] ||
        fail "the page sends the browser to $(followed "$opened"), not to $2"
}
f1_at 0 cmd-s 1
f1_at 3 re-plus 2
f1_at 0 cmd-s 3
[ "$(sed -n 1p "$work/opened")" = "$(sed -n 3p "$work/opened")" ] ||
    fail "the same entry wrote another page"
[ "$(find "$work/run" -type f -name '*.html' | wc -l)" -eq 2 ] ||
    fail "pages in the runtime folder: $(find "$work/run" -type f)"
xdotool windowfocus --sync "$script_win"
xdotool key ctrl+q
wait_for 100 bash -c "! kill -0 $app_pid 2>/dev/null" || fail "the program did not end after Ctrl+Q"
app_pid=""
echo "e2e explain pane: ok"
