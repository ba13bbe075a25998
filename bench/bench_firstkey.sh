#!/usr/bin/env bash
# The first key after a load. Starts the real executable under Xvfb with a text of 100 MB and of
# 1 GB in the object window, and geany beside it on the same file when it is installed (GEANY=
# leaves it out); once the load is over and the process at rest, goes to the end (Ctrl+End) and
# types one key, then two more: the CPU from each key until the process is at rest again (beyond
# what it spent at rest before the key), and how much its resident memory grew. Prints every run,
# and the medians side by side (bound: the first key at 1 GB within 30 ms and 5 % more memory).
#   bench/bench_firstkey.sh [executable] [runs] [sizes in MB, comma-separated]
set -uo pipefail
. "$(dirname "$0")/../tests/e2e/common.sh"
exe=${1:-$(dirname "$0")/../build/bin/ruvex}
runs=${2:-3}
sizes=${3:-100,1024}
exe=$(realpath "$exe")
[ -x "$exe" ] || { echo "no executable: $exe" >&2; exit 1; }

e2e_workplace "$exe" prog
start_xvfb
tick=$(getconf CLK_TCK)
printf 'SED,sed -f scr obj > res,sed\n' >"$prog/Ruvex.cfg"
geany=${GEANY-$(command -v geany || true)}
[ -n "$geany" ] || echo "geany left out (not installed, or GEANY= given): the panel alone"

# Lines of ASCII and Japanese, as the other benchmarks' sample text, to about $2 MB in $1.
sample_write() {
    local block="$work/block"
    : >"$block"
    while [ "$(stat -c %s "$block")" -lt 1048576 ]; do
        printf '%s\n' "the cat sat on the mat, and a cat slept" "吾輩は猫である。名前はまだ無い。a cat" \
            "0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ" >>"$block"
    done
    : >"$1"
    for _ in $(seq "$2"); do cat "$block"; done >>"$1"
    rm -f "$block"
}

app=""
cpu_ticks() { awk '{print $14 + $15}' "/proc/$app_pid/stat"; }
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$app_pid/status"; }

now_ns() { date +%s%N; }

# Waits until the process is at rest: at most 10 % of a CPU over the last second (polled every
# 100 ms). Some work may go on at rest (a blinking caret paints): a key's figure is taken beside
# the rate of the two seconds before it.
wait_rest() {
    local -a seen=()
    local i
    for i in $(seq 6000); do
        seen+=("$(cpu_ticks)")
        if [ "$i" -gt 10 ] && [ $((seen[i - 1] - seen[i - 11])) -le $((tick / 10)) ]; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

kept_stamp() { stat -c %i.%.9Y "$prog/recovery/object.rcv" 2>/dev/null; }
kept_since() { [ "$(kept_stamp)" != "$1" ]; }

# One key: sets key_cpu (s, beyond the rate at rest before it), key_mem (MB of resident memory
# it added) and key_rss (MB before). Before the next key the panel's keeper writes the changed
# text 2 s after it (the pause's work, not the key's): that write is waited out.
key_once() {
    local b0 b1 t0 r0 t1 r1 s0 s1 kept
    kept=$(kept_stamp)
    b0=$(cpu_ticks)
    sleep 2
    b1=$(cpu_ticks)
    t0=$(cpu_ticks)
    r0=$(rss_kb)
    s0=$(now_ns)
    xdotool key "$1"
    wait_rest || fail "the process did not come to rest after the key"
    t1=$(cpu_ticks)
    r1=$(rss_kb)
    s1=$(now_ns)
    key_cpu=$(awk -v a="$t0" -v b="$t1" -v c="$b0" -v d="$b1" -v e="$s0" -v f="$s1" -v hz="$tick" \
        'BEGIN {k = (b - a) - (d - c) / 2 * (f - e) / 1e9; printf "%.3f", (k > 0 ? k : 0) / hz}')
    key_mem=$(awk -v r="$r0" -v s="$r1" 'BEGIN {printf "%.1f", (s - r) / 1024}')
    key_rss=$(awk -v r="$r0" 'BEGIN {printf "%.1f", r / 1024}')
    if [ "$app" = panel ]; then
        wait_for 600 kept_since "$kept" || fail "the keeper did not write the text"
    fi
    wait_rest
}

focused_is() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
changed() { xdotool getwindowname "$1" | grep -q '\*'; }

# One start of $1 (panel or geany) on the file $2: sets first (CPU, MB, MB before) for the first
# key and later (CPU, CPU) for the two after it.
one_run() {
    local win
    app=$1
    if [ "$1" = panel ]; then
        printf '%s\n%s\n%s\n' "" "$2" "" >"$prog/Ruvex.cf2"
        printf '6060,1245,10320,6600\n165,2445,15240,7335\n3060,5445,10440,7335\n3,4,0\n' \
            >>"$prog/Ruvex.cf2"
        rm -rf "$prog/recovery"
        (cd "$prog" && exec ./ruvex >/dev/null 2>&1) &
        app_pid=$!
        win=$(find_window "オブジェクトファイル")
    else
        rm -rf "${work:?}/home"
        mkdir -p "$work/home"
        (cd "$work" && HOME="$work/home" XDG_CONFIG_HOME="$work/home" exec "$geany" -i -n -p -s \
            "$2" >/dev/null 2>&1) &
        app_pid=$!
        win=$(find_window "Geany .new instance")
    fi
    [ -n "$win" ] || fail "no window of $1"
    wait_rest || fail "$1 did not finish the load"
    for _ in 1 2 3 4 5; do
        xdotool windowfocus --sync "$win" 2>/dev/null
        wait_for 50 focused_is "$win" && break
    done
    focused_is "$win" || fail "$1 did not take the focus"
    xdotool key ctrl+End
    wait_rest
    key_once x
    # The key reached the text: the title marks it changed.
    changed "$win" || fail "the key did not reach the text of $1: $(xdotool getwindowname "$win")"
    first="$key_cpu $key_mem $key_rss"
    key_once y
    later=$key_cpu
    key_once z
    later="$later $key_cpu"
    # geany asks whether to save the typed keys: it is ended without a word.
    if [ "$1" = panel ]; then kill "$app_pid"; else kill -KILL "$app_pid"; fi
    wait "$app_pid" 2>/dev/null
    app_pid=""
}

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

IFS=, read -ra mbs <<<"$sizes"
for mb in "${mbs[@]}"; do
    file="$work/text-$mb.txt"
    sample_write "$file" "$mb"
    editors=(panel)
    [ -n "$geany" ] && editors+=(geany)
    declare -A cpu1=() mem1=() pct1=() cpuN=()
    for ed in "${editors[@]}"; do
        c1=()
        m1=()
        p1=()
        cn=()
        for run in $(seq "$runs"); do
            one_run "$ed" "$file"
            read -r fc fm fr <<<"$first"
            read -r sc tc <<<"$later"
            echo "$mb MB, $ed, run $run: first key ${fc} s, +${fm} MB (of ${fr} MB); keys after it ${sc} s, ${tc} s"
            c1+=("$fc")
            m1+=("$fm")
            p1+=("$(awk -v m="$fm" -v r="$fr" 'BEGIN {printf "%.2f", (r > 0 ? 100 * m / r : 0)}')")
            cn+=("$sc" "$tc")
        done
        cpu1[$ed]=$(printf '%s\n' "${c1[@]}" | median)
        mem1[$ed]=$(printf '%s\n' "${m1[@]}" | median)
        pct1[$ed]=$(printf '%s\n' "${p1[@]}" | median)
        cpuN[$ed]=$(printf '%s\n' "${cn[@]}" | median)
    done
    line="$mb MB, medians: panel first key ${cpu1[panel]} s, +${mem1[panel]} MB (${pct1[panel]} %), later keys ${cpuN[panel]} s"
    [ -n "$geany" ] && line="$line; geany first key ${cpu1[geany]} s, +${mem1[geany]} MB (${pct1[geany]} %), later keys ${cpuN[geany]} s"
    echo "$line (bound at 1 GB: 0.030 s, 5 %)"
    rm -f "$file"
done
