#!/usr/bin/env bash
# ruvex --apply beside GNU parallel given the same command directly, turns alternating, medians:
# 2 000 small files and 8 files of 100 MB (sed s/cat/dog/g, results to standard output in
# order, as parallel -k), and the peak memory of --apply over 200 and over 2 000 files (flat in
# the number of files).
#   bench/bench_apply.sh [executable] [turns]
set -uo pipefail
exe=${1:-$(dirname "$0")/../build/bin/ruvex}
turns=${2:-3}
exe=$(realpath "$exe")
[ -x "$exe" ] || { echo "no executable: $exe" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/ruvex bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
printf 's/cat/dog/g\n' >edit.sed

seconds() { local s; s=$(date +%s.%N); "$@" >/dev/null; echo "$(date +%s.%N) - $s" | bc; }
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

measure() {
    local label=$1
    shift
    local ours=() bare=()
    for t in $(seq 1 "$turns"); do
        if ((t % 2)); then
            ours+=("$(seconds "$exe" --apply -s edit.sed -l SED "$@")")
            bare+=("$(seconds parallel --will-cite -k sed -f edit.sed ::: "$@")")
        else
            bare+=("$(seconds parallel --will-cite -k sed -f edit.sed ::: "$@")")
            ours+=("$(seconds "$exe" --apply -s edit.sed -l SED "$@")")
        fi
    done
    local o b
    o=$(printf '%s\n' "${ours[@]}" | median)
    b=$(printf '%s\n' "${bare[@]}" | median)
    printf '%-22s ruvex --apply %8.3f s   parallel -k sed %8.3f s   ratio %.3f   target 1.2x: %s\n' \
        "$label" "$o" "$b" "$(echo "$o / $b" | bc -l)" \
        "$(echo "$o <= 1.2 * $b" | bc -l | sed 's/1/met/; s/0/MISSED/')"
}

mkdir small
for i in $(seq 1 2000); do printf 'a cat %d\nno\ncat, cat\n' "$i" >"small/$i.txt"; done
measure "2000 small files" small/*.txt

mkdir big
line=$(printf 'the cat sat on the mat, 吾輩は猫である %.0s' $(seq 1 3))
for _ in $(seq 1 20000); do printf '%s\n' "$line"; done >big/piece
for i in $(seq 1 8); do
    : >"big/$i.txt"
    while [ "$(stat -c %s "big/$i.txt")" -lt $((100 << 20)) ]; do cat big/piece >>"big/$i.txt"; done
done
rm big/piece
measure "8 files of 100 MB" big/*.txt

peak() { /usr/bin/time -f %M "$exe" --apply -s edit.sed -l SED --output-dir out "$@" 2>&1 >/dev/null | tail -1; }
small=(small/*.txt)
p200=$(peak "${small[@]:0:200}")
p2000=$(peak small/*.txt)
printf 'peak memory of --apply   200 files %6d KB   2000 files %6d KB   ratio %.2f\n' "$p200" "$p2000" \
    "$(echo "$p2000 / $p200" | bc -l)"
