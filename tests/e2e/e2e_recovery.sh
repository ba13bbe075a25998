#!/usr/bin/env bash
# Hot exit through the real executable under Xvfb. An unsaved edit of the object window survives
# Ctrl+Q, the window closed by the window system (WM_DELETE_WINDOW) and SIGTERM: it is kept in
# the program folder's recovery/ and comes back at the next start, the title marked "*", and
# Ctrl+S then writes it to the window's file. SIGTERM during a hung run ends the batch's whole
# process group, then the program, the unsaved edit kept as well.
set -uo pipefail
. "$(dirname "$0")/common.sh"
exe=$1

work=$(mktemp -d "${TMPDIR:-/tmp}/ruvex e2e.XXXXXX")
xvfb_pid=""
app_pid=""
group=""
cleanup() {
    # Only what this script started, by its id.
    [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null
    [ -n "$group" ] && kill -KILL -- "-$group" 2>/dev/null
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
printf 'echo $$ > shell.pid\nsleep 1000\n' >"$files/hang.sh"
printf 'SH,sh scr,.sh\n' >"$prog/Ruvex.cfg"
workspace() { # script path; the object is in.txt, the language the first one
    {
        printf '%s\n%s\n\n' "$1" "$files/in.txt"
        printf '6060,1245,10320,6600\n165,2445,15240,7335\n3060,5445,10440,7335\n3,4,0\n'
    } >"$prog/Ruvex.cf2"
}

start_xvfb

wait_end() {
    for _ in $(seq 200); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$app_pid" 2>/dev/null && fail "the program did not end after $1"
    wait "$app_pid" || fail "the program ended with status $? after $1"
    app_pid=""
}
# What a window manager sends when the user closes a window.
close_window() {
    python3 - "$1" <<'PY'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                         ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]

class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

display = x.XOpenDisplay(None)
window = int(sys.argv[1])
event = Event()
event.xclient.type = 33  # ClientMessage
event.xclient.window = window
event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
if not x.XSendEvent(display, window, 0, 0, ctypes.byref(event)):
    sys.exit(1)
x.XFlush(display)
x.XCloseDisplay(display)
PY
}
type_in_object() {
    xdotool windowfocus --sync "$object_win"
    xdotool key ctrl+End
    xdotool type --delay 30 "typed"
    # The title marks the text as differing once the edit is in.
    timeout 20 xdotool search --sync --pid "$app_pid" --name "オブジェクトファイル - in.txt [*]" \
        >/dev/null || fail "no * in the object window's title after an edit"
}
kept_holds_the_edit() {
    [ -f "$kept" ] || fail "$1: nothing kept in recovery/"
    grep -qxF "path: $files/in.txt" "$kept" || fail "$1: kept path: $(head -n 5 "$kept")"
    tail -c 10 "$kept" | cmp -s - <(printf '\none\ntyped') ||
        fail "$1: kept text: $(tail -c 20 "$kept" | od -c)"
    [ "$(cat "$files/in.txt")" = "one" ] || fail "$1: in.txt was written without a Save"
}

workspace "$files/edit.sed"
for how in ctrl+q close SIGTERM; do
    printf 'one\n' >"$files/in.txt"
    rm -rf "$prog/recovery"
    start_app
    type_in_object
    case $how in
    ctrl+q) xdotool key ctrl+q ;;
    close) close_window "$object_win" || fail "WM_DELETE_WINDOW not sent" ;;
    SIGTERM) kill -TERM "$app_pid" ;;
    esac
    wait_end "$how"
    kept_holds_the_edit "$how"

    # The next start puts it back, marked, with its path: Save writes in.txt and drops the copy.
    start_app
    timeout 20 xdotool search --sync --pid "$app_pid" --name "オブジェクトファイル - in.txt [*]" \
        >/dev/null || fail "$how: the kept text did not come back marked"
    xdotool windowfocus --sync "$object_win"
    xdotool key ctrl+s
    for _ in $(seq 100); do
        cmp -s "$files/in.txt" <(printf 'one\ntyped') && break
        sleep 0.1
    done
    cmp -s "$files/in.txt" <(printf 'one\ntyped') ||
        fail "$how: Save after the restore wrote: $(od -c "$files/in.txt")"
    [ -e "$kept" ] && fail "$how: the kept copy stayed after Save"
    xdotool key ctrl+q
    wait_end "Ctrl+Q after $how"
done

# Another program appends to in.txt while the panel shows it: Ctrl+S leaves their append.
printf 'one\n' >"$files/in.txt"
rm -rf "$prog/recovery"
workspace "$files/edit.sed"
start_app
type_in_object
printf 'theirs\n' >>"$files/in.txt"
xdotool windowfocus --sync "$object_win"
xdotool key ctrl+s
# The window looks at the file as it saves: what is there now is theirs, the edit still unsaved.
timeout 20 xdotool search --sync --pid "$app_pid" --name "オブジェクトファイル - in.txt [*]" \
    >/dev/null || fail "after Ctrl+S over their append the edit no longer shows as unsaved"
[ "$(cat "$files/in.txt")" = "$(printf 'one\ntheirs')" ] ||
    fail "Ctrl+S wrote over another program's append: $(od -c "$files/in.txt")"

# The recovery folder cannot be written (a file has its name): the first Ctrl+Q does not end
# the panel, which says why in the window; a second one soon after ends it.
rm -rf "$prog/recovery"
: >"$prog/recovery"
before=$(stat -c %y "$prog/Ruvex.cf2" 2>/dev/null || true)
xdotool windowfocus --sync "$script_win"
xdotool key ctrl+q
# The stop ran (it writes the workspace) and the panel is still there.
wait_for 100 sh -c "[ \"\$(stat -c %y '$prog/Ruvex.cf2' 2>/dev/null)\" != '$before' ]" ||
    fail "the stop did not run"
kill -0 "$app_pid" 2>/dev/null || fail "the panel ended although the edit could not be kept"
xdotool key ctrl+q
wait_end "a second Ctrl+Q"
rm -f "$prog/recovery"

# Steady typing, a key every 0.4 s, then SIGKILL: what was typed up to 2 s before is kept.
printf 'one\n' >"$files/in.txt"
rm -rf "$prog/recovery"
workspace "$files/edit.sed"
start_app
xdotool windowfocus --sync "$object_win"
xdotool key ctrl+End
xdotool type --delay 400 "abcdefghijklmn"
kill -KILL "$app_pid"
wait "$app_pid" 2>/dev/null
app_pid=""
[ -f "$kept" ] || fail "steady typing: nothing kept before SIGKILL"
typed=$(python3 -c 'import sys; d = open(sys.argv[1], "rb").read()
sys.stdout.buffer.write(d[d.index(b"\n\n") + 2:])' "$kept")
case "$typed" in
one$'\n'abcdefghij*) ;; # all but the last 2 s (5 keys at most)
*) fail "steady typing: kept only: $(printf '%s' "$typed" | od -c | head -n 3)" ;;
esac

# SIGTERM during a run that hangs: the batch's group goes first, then the program.
printf 'one\n' >"$files/in.txt"
rm -rf "$prog/recovery" "$prog/shell.pid"
workspace "$files/hang.sh"
start_app
type_in_object
xdotool windowfocus --sync "$script_win"
xdotool key F5
for _ in $(seq 100); do
    [ -s "$prog/shell.pid" ] && break
    sleep 0.1
done
[ -s "$prog/shell.pid" ] || fail "the batch did not start"
shell=$(cat "$prog/shell.pid")
# /proc/<pid>/stat: pid (comm) state ppid pgrp ...; the comm is "sh".
group=$(cut -d' ' -f5 "/proc/$shell/stat")
[ -n "$group" ] && kill -0 -- "-$group" 2>/dev/null || fail "the batch's process group is not there"
kill -TERM "$app_pid"
wait_end "SIGTERM during a run"
kill -0 -- "-$group" 2>/dev/null && fail "process group $group outlived the program"
group=""
kept_holds_the_edit "SIGTERM during a run"
[ "$(head -n 1 "$prog/Ruvex.cf2")" = "$files/hang.sh" ] || fail "workspace not written at the stop"

# SIGKILL during a run whose script put a process out of its group: the batch's shell dies with
# the panel, and the next start ends what is left (the script's shell and the process).
printf 'echo $PPID > batch.pid\necho $$ > shell.pid\nsetsid sh -c '"'"'echo $$ > left.pid; exec sleep 1000'"'"' &\nsleep 1000\n' \
    >"$files/leave.sh"
rm -f "$prog/batch.pid" "$prog/shell.pid" "$prog/left.pid"
workspace "$files/leave.sh"
start_app
xdotool windowfocus --sync "$script_win"
xdotool key F5
wait_for 100 test -s "$prog/left.pid" || fail "the script did not put its process out"
batch=$(cat "$prog/batch.pid")
shell=$(cat "$prog/shell.pid")
left=$(cat "$prog/left.pid")
group="$batch" # the batch's group, for the cleanup should the test fail
# Gone, or a zombie that nobody collects (an init that does not reap, as in some containers).
gone() { ! kill -0 "$1" 2>/dev/null || grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null; }
kill -KILL "$app_pid"
wait "$app_pid" 2>/dev/null
app_pid=""
wait_for 100 gone "$batch" || fail "the batch's shell outlived the panel"
gone "$left" && fail "the process that left the group was not there to end"
start_app
wait_for 100 gone "$left" || {
    kill -KILL "$left" 2>/dev/null
    fail "the next start did not end what the killed panel left"
}
wait_for 100 gone "$shell" || fail "the next start did not end the script's shell"
group=""
xdotool key ctrl+q
wait_end "Ctrl+Q after the leftovers"

echo "end-to-end recovery: ok"
