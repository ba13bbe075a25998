#!/usr/bin/env bash
# ruvex --apply of a chain of three steps (sed | gawk | grep) over one file of 100 MB, results to
# standard output (a file), beside the same pipeline in sh over the same file; turns alternating, medians,
# the ratio and the 1.2x target. Then the same pipeline with its later stages reading fifos instead
# of /dev/stdin, the other way a stage could be given the pipe, and --apply of the first step
# alone beside sed alone: what --apply itself adds to one file (its copy of the object, its
# result file placed on standard output, GNU parallel's start), chain or not.
#   bench/bench_chain_apply.sh [executable] [turns]
set -uo pipefail
# shellcheck source=bench/benchlib.sh
. "$(dirname "$0")/benchlib.sh"
bench_executable "${1:-}"
turns=${2:-3}
bench_workplace
printf 's/cat/dog/g\n' >a.sed
# shellcheck disable=SC2016 # gawk's own $0
printf '{ print NR ": " $0 }\n' >b.awk
printf 'dog\n' >c.grep

line=$(printf 'the cat sat on the mat, 吾輩は猫である %.0s' $(seq 1 3))
for _ in $(seq 1 20000); do printf '%s\n' "$line"; printf 'no animal here\n'; done >piece
: >big.txt
while [ "$(stat -c %s big.txt)" -lt $((100 << 20)) ]; do cat piece >>big.txt; done
rm piece

# Each writes its result to a file: given /dev/null, grep would stop at its first match.
seconds() { local s; s=$(date +%s.%N); "$@" >out.txt; echo "$(date +%s.%N) - $s" | bc; }
ours() { "$exe" --apply -s a.sed -l SED -s b.awk -l GAWK -s c.grep -l GREP big.txt; }
bare() { sed -f a.sed big.txt | gawk -f b.awk | grep dog; }
fifos() {
    rm -f f1 f2 && mkfifo f1 f2
    sed -f a.sed big.txt >f1 &
    gawk -f b.awk f1 >f2 &
    grep dog f2
    wait
}

if ! { ours >ours.out && bare >bare.out && cmp -s ours.out bare.out; }; then
    echo "the chain's result differs from the pipeline's" >&2
    exit 1
fi
if ! { fifos >fifos.out && cmp -s fifos.out bare.out; }; then
    echo "the pipeline through fifos differs" >&2
    exit 1
fi
rm -f ours.out bare.out fifos.out
one() { "$exe" --apply -s a.sed -l SED big.txt; }
sedOnly() { sed -f a.sed big.txt; }
o=() b=() f=() s1=() s2=()
for t in $(seq 1 "$turns"); do
    if ((t % 2)); then
        o+=("$(seconds ours)"); b+=("$(seconds bare)"); f+=("$(seconds fifos)")
        s1+=("$(seconds one)"); s2+=("$(seconds sedOnly)")
    else
        s2+=("$(seconds sedOnly)"); s1+=("$(seconds one)")
        f+=("$(seconds fifos)"); b+=("$(seconds bare)"); o+=("$(seconds ours)")
    fi
done
om=$(printf '%s\n' "${o[@]}" | median)
bm=$(printf '%s\n' "${b[@]}" | median)
fm=$(printf '%s\n' "${f[@]}" | median)
printf 'chain sed | gawk | grep, 100 MB   ruvex --apply %7.3f s   sh pipeline %7.3f s   ratio %.3f   target 1.2x: %s\n' \
    "$om" "$bm" "$(echo "$om / $bm" | bc -l)" \
    "$(echo "$om <= 1.2 * $bm" | bc -l | sed 's/1/met/; s/0/MISSED/')"
printf 'the same pipeline through fifos     %7.3f s   ratio to the sh pipeline %.3f\n' \
    "$fm" "$(echo "$fm / $bm" | bc -l)"
s1m=$(printf '%s\n' "${s1[@]}" | median)
s2m=$(printf '%s\n' "${s2[@]}" | median)
printf 'one step: ruvex --apply -s a.sed    %7.3f s   sed alone   %7.3f s   ratio %.3f   (--apply adds %.3f s, the chain %.3f s)\n' \
    "$s1m" "$s2m" "$(echo "$s1m / $s2m" | bc -l)" "$(echo "$s1m - $s2m" | bc -l)" \
    "$(echo "($om - $bm) - ($s1m - $s2m)" | bc -l)"
