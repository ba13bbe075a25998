#!/usr/bin/env bash
# Ctrl+Q to the end of the process. Starts the real executable in a fresh program folder under
# Xvfb, presses Ctrl+Q in the script window once the windows are up and times until the process
# has ended: on a quiet disk, and while another program writes to the same disk. Prints every
# run, and the median and worst beside the 200 ms the program must end within.
#   bench/bench_quit.sh [executable] [runs]
set -uo pipefail
. "$(dirname "$0")/../tests/e2e/common.sh"
exe=${1:-$(dirname "$0")/../build/bin/ruvex}
runs=${2:-10}
exe=$(realpath "$exe")
[ -x "$exe" ] || { echo "no executable: $exe" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/ruvex bench.XXXXXX")
xvfb_pid=""
app_pid=""
writer_pid=""
cleanup() {
    [ -n "$writer_pid" ] && kill "$writer_pid" 2>/dev/null
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

start_xvfb

prog="$work/prog"
mkdir -p "$prog"
cp "$exe" "$prog/ruvex"

# One quit; with "busy", a writer fills the disk's cache from just before the key until the end.
quit_once() {
    (cd "$prog" && exec ./ruvex 2>/dev/null) &
    app_pid=$!
    local win
    win=$(find_window "スクリプトパネル")
    [ -n "$win" ] || { echo "script window not found" >&2; exit 1; }
    xdotool windowfocus --sync "$win"
    sleep 1 # the start's own work is over
    if [ "$1" = busy ]; then
        dd if=/dev/zero of="$work/fill" bs=1M count=4096 status=none &
        writer_pid=$!
        sleep 1.5
    fi
    local start end
    start=$(date +%s%N)
    xdotool key ctrl+q
    wait "$app_pid"
    end=$(date +%s%N)
    app_pid=""
    if [ -n "$writer_pid" ]; then
        kill "$writer_pid" 2>/dev/null
        wait "$writer_pid" 2>/dev/null
        writer_pid=""
        rm -f "$work/fill"
    fi
    echo $(((end - start) / 1000000))
}

for scenario in quiet busy; do
    figures=()
    for run in $(seq "$runs"); do
        ms=$(quit_once "$scenario")
        figures+=("$ms")
        echo "$scenario disk, run $run: ${ms} ms"
    done
    sorted=$(printf '%s\n' "${figures[@]}" | sort -n)
    median=$(awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}' <<<"$sorted")
    worst=$(tail -n 1 <<<"$sorted")
    echo "Ctrl+Q to exit, $scenario disk: median ${median} ms, worst ${worst} ms (reference: 200 ms)"
done
