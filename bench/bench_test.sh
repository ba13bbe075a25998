#!/usr/bin/env bash
# ruvex --test beside a plain shell loop over the same cases (sed -f script in > out; cmp out
# ok), turns alternating, medians: 200 cases of 1 KB (target: at most 1.0 x the loop) and one
# case (target: at most 30 ms over the loop's one); and --jobs 1, the pool's own cost beside
# the loop, and GNU parallel given the loop's command, for reference.
#   bench/bench_test.sh [executable] [turns]
set -uo pipefail
# shellcheck source=bench/benchlib.sh
. "$(dirname "$0")/benchlib.sh"
bench_executable "${1:-}"
turns=${2:-3}
bench_workplace

seconds() { local s; s=$(date +%s.%N); "$@" >/dev/null 2>&1; echo "$(date +%s.%N) - $s" | bc; }

# The loop a user would write, over the same files.
loop() {
    local script=$1 c
    for c in "$script".cases/*.in; do
        sed -f "$script" "$c" >out
        cmp -s out "${c%.in}.ok"
    done
}
par() { printf '%s\n' "$1".cases/*.in | parallel --will-cite "sed -f $1 {} > {.}.out; cmp -s {.}.out {.}.ok"; rm -f "$1".cases/*.out; }

make_cases() {
    local script=$1 count=$2 i
    printf 's/cat/dog/g\ns/^/> /\n' >"$script"
    mkdir "$script.cases"
    local line
    line=$(printf 'the cat sat on the mat %.0s' $(seq 1 3))
    for i in $(seq 1 "$count"); do
        # 1 KB: 14 lines of about 73 bytes.
        for _ in $(seq 1 14); do printf '%s %04d\n' "$line" "$i"; done | head -c 1024 >"$script.cases/c$i.in"
        sed -f "$script" "$script.cases/c$i.in" >"$script.cases/c$i.ok"
    done
}

# Figures: label, ours, bare, the test of the target.
show() {
    local verdict=""
    [ -n "${5:-}" ] && verdict=": $(echo "$5" | bc -l | sed 's/^1$/met/; s/^0$/MISSED/')"
    printf '%-28s ruvex --test %8.4f s   loop %8.4f s   ratio %.3f   %s%s\n' "$1" "$2" "$3" \
        "$(echo "$2 / $3" | bc -l)" "$4" "$verdict"
}

measure() {
    local script=$1
    shift
    ours=() bare=()
    for t in $(seq 1 "$turns"); do
        if ((t % 2)); then
            ours+=("$(seconds "$exe" --test "$@" "$script")")
            bare+=("$(seconds loop "$script")")
        else
            bare+=("$(seconds loop "$script")")
            ours+=("$(seconds "$exe" --test "$@" "$script")")
        fi
    done
    o=$(printf '%s\n' "${ours[@]}" | median)
    b=$(printf '%s\n' "${bare[@]}" | median)
}

make_cases many.sed 200
make_cases one.sed 1
"$exe" --test many.sed >/dev/null 2>&1 || { echo "the cases do not pass" >&2; exit 1; }

measure many.sed
show "200 cases of 1 KB" "$o" "$b" "target 1.0x" "$o <= $b"
measure one.sed
show "1 case" "$o" "$b" "target +30 ms" "$o <= $b + 0.030"
printf '%-28s over the loop by %.1f ms\n' "" "$(echo "($o - $b) * 1000" | bc -l)"
measure many.sed --jobs 1
show "200 cases, --jobs 1" "$o" "$b" "(reference)"
p=()
for _ in $(seq 1 "$turns"); do p+=("$(seconds par many.sed)"); done
printf '%-28s GNU parallel sed + cmp %8.4f s (reference)\n' "200 cases of 1 KB" "$(printf '%s\n' "${p[@]}" | median)"
