#!/usr/bin/env bash
# A big script at the start. Starts the real executable under Xvfb with a sed script of 100 000
# lines (s/x0/y/ to s/x99999/y/) in the script window, and the same with a script of 10 lines,
# auto-run off and on, and reads the process's CPU over the first 10 s after it was started.
# Prints every run, and the medians side by side: the big script's own work (its CPU beyond the
# small script's) must stay within 1 s.
#   bench/bench_script.sh [executable] [runs] [lines]
set -uo pipefail
. "$(dirname "$0")/../tests/e2e/common.sh"
exe=${1:-$(dirname "$0")/../build/bin/ruvex}
runs=${2:-3}
lines=${3:-100000}
exe=$(realpath "$exe")
[ -x "$exe" ] || { echo "no executable: $exe" >&2; exit 1; }

e2e_workplace "$exe" prog
start_xvfb
tick=$(getconf CLK_TCK)

seq 0 $((lines - 1)) | sed 's|.*|s/x&/y/|' >"$work/big.sed"
head -n 10 "$work/big.sed" >"$work/small.sed"
printf 'SED,sed -f scr obj > res,sed\n' >"$prog/Ruvex.cfg"
printf 'a x0 line\n' >"$work/object.txt"

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# CPU seconds of one start over its first 10 s: $1 the script, $2 on/off for auto-run.
one_start() {
    printf '%s\n%s\n%s\n' "$1" "$work/object.txt" "" >"$prog/Ruvex.cf2"
    printf '6060,1245,10320,6600\n165,2445,15240,7335\n3060,5445,10440,7335\n3,4,0\n' \
        >>"$prog/Ruvex.cf2"
    printf 'autorun=%s\n' "$2" >"$prog/Ruvex.cf4"
    rm -rf "$prog/recovery"
    local begin
    begin=$(date +%s%N)
    (cd "$prog" && exec ./ruvex 2>/dev/null) &
    app_pid=$!
    # Read at 10 s after the start, to the tick.
    local left=$((10000000000 - ($(date +%s%N) - begin)))
    sleep "$(awk -v n="$left" 'BEGIN {printf "%.3f", n / 1e9}')"
    local ticks
    ticks=$(cpu_ticks "$app_pid")
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null
    app_pid=""
    awk -v t="$ticks" -v hz="$tick" 'BEGIN {printf "%.2f", t / hz}'
}

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

for autorun in off on; do
    big=()
    small=()
    for run in $(seq "$runs"); do
        b=$(one_start "$work/big.sed" "$autorun")
        s=$(one_start "$work/small.sed" "$autorun")
        big+=("$b")
        small+=("$s")
        echo "auto-run $autorun, run $run: $lines lines ${b} s, 10 lines ${s} s"
    done
    mb=$(printf '%s\n' "${big[@]}" | median)
    ms=$(printf '%s\n' "${small[@]}" | median)
    awk -v b="$mb" -v s="$ms" -v a="$autorun" -v n="$lines" 'BEGIN {
        printf "auto-run %s: CPU in the first 10 s, median: %d lines %.2f s, 10 lines %.2f s, ", a, n, b, s
        printf "ratio %.1f, the big script adds %.2f s (bound: 1 s)\n", (s > 0 ? b / s : 0), b - s }'
done
