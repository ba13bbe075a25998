# Shared by the end-to-end scripts: sourced, never run.

fail() { echo "FAIL: $*" >&2; exit 1; }

# A work folder ($work) with a program folder in it ($prog, named $2) holding the executable $1;
# at exit the program, the Xvfb and the buses this script started are ended, by their ids, and
# the work folder goes. The temporary folder is one in it: no other test's run sweeps what a run
# here leaves, nor finds its instance.
e2e_workplace() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/ruvex e2e.XXXXXX")
    export TMPDIR="$work/tmp"
    mkdir "$TMPDIR"
    xvfb_pid=""
    app_pid=""
    bus_pid=""
    a11y_pid=""
    trap e2e_cleanup EXIT
    prog="$work/$2"
    mkdir -p "$prog"
    cp "$1" "$prog/ruvex"
}
e2e_cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    # The accessibility bus launcher ends the bus and the registry it started when it ends.
    [ -n "$a11y_pid" ] && kill "$a11y_pid" 2>/dev/null
    wait 2>/dev/null
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
    rm -rf "$work"
}

# The workspace of a start with the object $1 in the object window, the windows where the
# tests place them.
e2e_object_workspace() {
    printf '%s\n%s\n%s\n' "" "$1" "" >"$prog/Ruvex.cf2"
    printf '6060,1245,10320,6600\n165,2445,15240,7335\n3060,5445,10440,7335\n3,4,0\n' >>"$prog/Ruvex.cf2"
}

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
    local tenths=$1
    shift
    for _ in $(seq "$tenths"); do
        "$@" && return 0
        sleep 0.1
    done
    "$@"
}

# Whether the window $1 has the keyboard's focus.
focused_is() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
# Whether the program $app_pid has ended.
app_ended() { ! kill -0 "$app_pid" 2>/dev/null; }
# Ctrl+Q in the script window $script_win, and the program's end with status 0.
quit_app() {
    xdotool windowfocus --sync "$script_win"
    xdotool key ctrl+q
    wait_for 100 app_ended || fail "the program did not end after Ctrl+Q"
    wait "$app_pid" || fail "the program ended with status $?"
    app_pid=""
}
# Into the script window's text area, as the user clicks it.
click_script_text() {
    xdotool windowfocus --sync "$script_win"
    xdotool mousemove --window "$script_win" 300 200 click 1
}

# Starts Xvfb on a display it picks itself (its number comes through a descriptor into
# "$work/display"); sets xvfb_pid, for the caller's cleanup, and DISPLAY.
start_xvfb() {
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1600x1000x24 3>"$work/display" 2>/dev/null &
    xvfb_pid=$!
    wait_for 100 test -s "$work/display" || fail "Xvfb did not start"
    export DISPLAY=":$(head -n 1 "$work/display")"
}

# The first window of the program $app_pid whose name matches $1.
find_window() {
    timeout 20 xdotool search --sync --all --pid "$app_pid" --name "$1" | head -n 1
}

# Starts the program in "$prog" and waits for its script and object windows; sets app_pid,
# script_win and object_win.
start_app() {
    (cd "$prog" && exec ./ruvex) &
    app_pid=$!
    script_win=$(find_window "スクリプトパネル") || true
    [ -n "$script_win" ] || fail "script window not found"
    object_win=$(find_window "オブジェクトファイル") || true
    [ -n "$object_win" ] || fail "object window not found"
}

# A private session bus with the accessibility bus on it, as a desktop has one; bus_pid and
# a11y_pid for the caller's cleanup (e2e_cleanup ends them). Its status is off until a11y_enable.
start_a11y_bus() {
    local out
    out=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1) ||
        fail "no session bus"
    export DBUS_SESSION_BUS_ADDRESS=$(printf '%s\n' "$out" | sed -n 1p)
    bus_pid=$(printf '%s\n' "$out" | sed -n 2p)
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    a11y_pid=$!
    wait_for 100 dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus \
        org.a11y.Bus.GetAddress >/dev/null 2>&1 || fail "the accessibility bus did not start"
}
# Sets what a screen reader sets when it starts: the status's IsEnabled ($1: true or false).
a11y_enable() {
    dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus \
        org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
        "variant:boolean:${1:-true}" >/dev/null || fail "cannot set the accessibility status"
}

# Saves the window $1's text under the path $2 through its Save As dialog (F12), typing the path
# there; a run's result has no file of its own to be saved to. A command after them runs once the
# dialog is up (every key before F12 has been handled then) and must succeed.
save_as_dialog() {
    local window=$1 path=$2 dialog
    shift 2
    xdotool windowfocus --sync "$window"
    xdotool key F12
    not_panel() { dialog=$(xdotool getwindowfocus 2>/dev/null) && [ "$dialog" != "$window" ] &&
        ! xdotool getwindowname "$dialog" 2>/dev/null | grep -q '^Ruvex'; }
    wait_for 100 not_panel || fail "no save dialog for $path"
    [ $# -eq 0 ] || "$@" || fail "before the save dialog: $* failed"
    xdotool key ctrl+a
    xdotool type --delay 5 "$path"
    xdotool key Return
    dialog_closed() { ! xdotool search --onlyvisible --pid "$app_pid" --name "" | grep -qx "$dialog"; }
    wait_for 100 dialog_closed || fail "the save dialog did not close for $path"
}
