#!/usr/bin/env bash
# ruvex --apply beside the bare tool, turns alternating, medians: 2 000 files of 1 KB in every
# output mode (standard output, --output-dir, --in-place) beside a plain shell loop of sed and
# beside GNU parallel given the same command (target: the faster of the two, 1.0x); 8 files of
# 100 MB to --output-dir and in place beside parallel with sed writing the files itself
# (target 1.2x); and the peak memory of --apply (target under 40 MB, flat in the number of
# files and in their size).
#   bench/bench_apply.sh [executable] [turns]
set -uo pipefail
# shellcheck source=bench/benchlib.sh
. "$(dirname "$0")/benchlib.sh"
bench_executable "${1:-}"
turns=${2:-3}
bench_workplace
printf 's/cat/dog/g\n' >edit.sed

seconds() { local s; s=$(date +%s.%N); "$@" >/dev/null; echo "$(date +%s.%N) - $s" | bc; }

# measure LABEL TARGET OURS LOOP PARALLEL FILES...: each a function given the files; LOOP "-"
# when there is none. The ratio is to the faster reference.
measure() {
    local label=$1 target=$2 ours=$3 loop=$4 par=$5
    shift 5
    local o=() l=() p=() t
    for t in $(seq 1 "$turns"); do
        if ((t % 2)); then
            o+=("$(seconds "$ours" "$@")")
            [ "$loop" = - ] || l+=("$(seconds "$loop" "$@")")
            p+=("$(seconds "$par" "$@")")
        else
            p+=("$(seconds "$par" "$@")")
            [ "$loop" = - ] || l+=("$(seconds "$loop" "$@")")
            o+=("$(seconds "$ours" "$@")")
        fi
    done
    local om lm pm best
    om=$(printf '%s\n' "${o[@]}" | median)
    pm=$(printf '%s\n' "${p[@]}" | median)
    best=$pm
    if [ "$loop" = - ]; then
        lm="     -   "
    else
        lm=$(printf '%s\n' "${l[@]}" | median)
        best=$(echo "if ($lm < $pm) $lm else $pm" | bc -l)
        lm=$(printf '%7.3f s' "$lm")
    fi
    printf '%-30s ruvex %7.3f s   loop %s   parallel %7.3f s   ratio %.2f   target %sx: %s\n' \
        "$label" "$om" "$lm" "$pm" "$(echo "$om / $best" | bc -l)" "$target" \
        "$(echo "$om <= $target * $best" | bc -l | sed 's/1/met/; s/0/MISSED/')"
}

# Standard output, in the files' order.
ours_out() { "$exe" --apply -s edit.sed -l SED "$@"; }
loop_out() { for f; do sed -f edit.sed "$f"; done; }
par_out() { parallel --will-cite -k sed -f edit.sed ::: "$@"; }
# --output-dir: each result under out/ as the file was named (folders made).
fresh_out() { rm -rf out; mkdir out; }
ours_dir() { fresh_out; "$exe" --apply -s edit.sed -l SED --output-dir out "$@"; }
loop_dir() {
    fresh_out
    mkdir -p "out/$(dirname "$1")"
    for f; do sed -f edit.sed "$f" >"out/$f"; done
}
par_dir() {
    fresh_out
    mkdir -p "out/$(dirname "$1")"
    parallel --will-cite sed -f edit.sed {} '>' out/{} ::: "$@"
}
# In place (the same files each turn: each tool rewrites them whole every time).
ours_inplace() { "$exe" --apply -s edit.sed -l SED --in-place "$@"; }
loop_inplace() { for f; do sed -i -f edit.sed "$f"; done; }
par_inplace() { parallel --will-cite sed -i -f edit.sed ::: "$@"; }

mkdir small
# About 1 KB each: 24 lines of 42 bytes.
for i in $(seq 1 2000); do
    for l in $(seq 1 24); do printf 'a cat %5d on line %2d, cat, no dog here\n' "$i" "$l"; done >"small/$i.txt"
done
measure "2000 x 1 KB, standard output" 1.0 ours_out loop_out par_out small/*.txt
measure "2000 x 1 KB, --output-dir" 1.0 ours_dir loop_dir par_dir small/*.txt
measure "2000 x 1 KB, --in-place" 1.0 ours_inplace loop_inplace par_inplace small/*.txt

mkdir big
line=$(printf 'the cat sat on the mat, 吾輩は猫である %.0s' $(seq 1 3))
for _ in $(seq 1 20000); do printf '%s\n' "$line"; done >big/piece
for i in $(seq 1 8); do
    : >"big/$i.txt"
    while [ "$(stat -c %s "big/$i.txt")" -lt $((100 << 20)) ]; do cat big/piece >>"big/$i.txt"; done
done
rm big/piece
measure "8 x 100 MB, --output-dir" 1.2 ours_dir - par_dir big/*.txt
measure "8 x 100 MB, --in-place" 1.2 ours_inplace - par_inplace big/*.txt

peak() { /usr/bin/time -f %M "$exe" --apply -s edit.sed -l SED "$@" 2>&1 >/dev/null | tail -1; }
rm -rf out
all=(small/*.txt)
p200=$(peak --output-dir out "${all[@]:0:200}")
p2000=$(peak --output-dir out small/*.txt)
pbig=$(peak --output-dir out big/*.txt)
pplace=$(peak --in-place big/*.txt)
verdict() { [ "$1" -lt 40960 ] && echo met || echo MISSED; }
printf 'peak memory, --output-dir     200 x 1 KB %6d KB   2000 x 1 KB %6d KB   ratio %.2f\n' \
    "$p200" "$p2000" "$(echo "$p2000 / $p200" | bc -l)"
printf 'peak memory, 8 x 100 MB       --output-dir %6d KB (%s)   --in-place %6d KB (%s)   target under 40 MB\n' \
    "$pbig" "$(verdict "$pbig")" "$pplace" "$(verdict "$pplace")"
