#!/usr/bin/env bash
# ruvex --apply and --test with a chain, without a display: -s FILE -l LANGUAGE pairs and a chain
# file run sed | gawk | grep over each file as the same pipeline in sh does, to standard output
# and in place; a failing step is named with its number on standard error, exit 1; a wrong chain
# file is told with its line, exit 2; SIGTERM in the middle ends every process of the pipelines;
# --test runs the cases beside a chain file.
set -uo pipefail
. "$(dirname "$0")/common.sh"
exe=$1

e2e_workplace "$exe" prog
ruvex="$prog/ruvex"
cd "$work" || exit 1
apply_pid=""
marked=""
# The processes that a run of ours (pid $1) started: they carry its mark.
run_processes() {
    grep -lzE "^RUVEX_RUN=[0-9a-f]+:$1:[0-9]+\$" /proc/[0-9]*/environ 2>/dev/null |
        sed 's,^/proc/,,; s,/environ$,,'
}
chain_cleanup() {
    [ -n "$apply_pid" ] && kill -9 "$apply_pid" 2>/dev/null
    for p in $marked; do kill -9 "$p" 2>/dev/null; done
    e2e_cleanup
}
trap chain_cleanup EXIT

# Scripts with bytes a shell or a here-document would take for its own; no final line end.
printf 's/cat/dog/g\n# step GAWK\n# inline 3\ns/$/ '"'"'$HOME'"'"' `x`/' >a.sed
printf '{ printf "%%d:%%s\\n", NR, $0 }' >b.awk
printf 'dog\n' >c.grep
mkdir -p in
files=()
for i in $(seq 1 60); do
    case $((i % 3)) in
    0) printf 'a cat %d\r\nno\r\ncat\r\n' "$i" ;;
    1) printf '吾輩は cat である %d\n' "$i" ;;
    2) printf 'no final line end, cat %d' "$i" ;;
    esac >"in/f $i.txt"
    files+=("in/f $i.txt")
done
for f in "${files[@]}"; do sed -f a.sed "$f" | gawk -f b.awk | grep dog; done >expected.txt

"$ruvex" --apply -s a.sed -l SED -s b.awk -l GAWK -s c.grep -l GREP "${files[@]}" >out.txt 2>err.txt ||
    fail "the chain of pairs: $? $(cat err.txt)"
cmp out.txt expected.txt || fail "the chain's results differ from the pipeline in sh"
[ ! -s err.txt ] || fail "a chain that succeeded said: $(cat err.txt)"

mkdir -p chains/scripts
cp a.sed chains/scripts/
{
    printf 'ruvex-chain 1\n# a comment\nstep SED\nfile scripts/a.sed\nstep GAWK\n'
    printf 'inline %d\n' "$(wc -c <b.awk)"
    cat b.awk
    printf '\nstep GREP\r\ninline 4\ndog\n\n'
} >chains/logs.chain
"$ruvex" --apply -s chains/logs.chain "${files[@]}" >out2.txt 2>err.txt ||
    fail "the chain file: $? $(cat err.txt)"
cmp out2.txt expected.txt || fail "the chain file's results differ from the pipeline in sh"
echo "a chain of pairs and a chain file, beside the pipeline in sh: ok"

# In place; a file whose second step fails stays as it was and is named with the step.
cp -r in copy
printf 'cat BAD\n' >copy/bad.txt
printf '/BAD/ { print "bad line " NR > "/dev/stderr"; exit 3 }\n{ print NR ": " $0 }\n' >check.awk
"$ruvex" --apply -s a.sed -l SED -s check.awk -l GAWK --in-place copy/*.txt 2>err.txt
status=$?
[ "$status" -eq 1 ] || fail "a failing step gave exit $status"
grep -qF 'copy/bad.txt: ステップ 2: bad line 1 (exit status 3)' err.txt ||
    fail "the failing step is not named: $(cat err.txt)"
[ "$(cat copy/bad.txt)" = "cat BAD" ] || fail "the failing file was changed"
for f in in/*.txt; do
    sed -f a.sed "$f" | gawk '{ print NR ": " $0 }' | cmp -s - "copy/${f#in/}" ||
        fail "in place: copy/${f#in/} is not the chain's result"
done
echo "in place, and a failing step named with its number: ok"

# A wrong chain file is told with its line; a step's unknown language too.
printf 'ruvex-chain 1\nstep SED\nfile a.sed\nfile b.sed\n' >wrong.chain
"$ruvex" --apply -s wrong.chain in/f\ 1.txt 2>err.txt
[ $? -eq 2 ] || fail "a wrong chain file is not a usage error"
grep -q '4 行目' err.txt || fail "the wrong chain file's line is not told: $(cat err.txt)"
"$ruvex" --apply -s a.sed -l SED -s b.awk -l NOSUCH in/f\ 1.txt 2>/dev/null
[ $? -eq 2 ] || fail "a step's unknown language is not exit 2"
"$ruvex" --apply -s a.sed -l SED -s b.awk in/f\ 1.txt 2>/dev/null
[ $? -eq 2 ] || fail "a step without its language is not exit 2"
echo "usage errors: ok"

# SIGTERM while every job's pipeline runs: none of their processes is left.
printf '{ system("sleep 1000") } { print }\n' >slow.awk
"$ruvex" --apply -s a.sed -l SED -s slow.awk -l GAWK -s c.grep -l GREP --jobs 3 "${files[@]:0:3}" \
    >/dev/null 2>&1 &
apply_pid=$!
sleeping() { [ "$(run_processes "$apply_pid" | xargs -r ps -o comm= -p | grep -c '^sleep$')" -ge 3 ]; }
wait_for 300 sleeping || fail "the slow pipelines did not start"
marked=$(run_processes "$apply_pid")
[ "$(echo "$marked" | wc -w)" -ge 12 ] || fail "fewer processes than three pipelines: $marked"
kill -TERM "$apply_pid"
wait "$apply_pid"
status=$?
apply_pid=""
[ "$status" -eq 1 ] || fail "SIGTERM gave exit $status"
none_left() {
    for p in $marked; do kill -0 "$p" 2>/dev/null && return 1; done
    return 0
}
wait_for 100 none_left || fail "processes of the pipelines were left: $(ps -o pid=,comm= -p "$(echo $marked | tr ' ' ,)")"
marked=""
echo "SIGTERM ends every stage of every pipeline: ok"

# --test: the cases beside a chain file, its result compared as a script's.
mkdir chains/logs.chain.cases
printf 'a cat\nno\n' >chains/logs.chain.cases/one.in
printf "1:a dog '\$HOME' \`x\`\n" >chains/logs.chain.cases/one.ok
printf 'cat\n' >chains/logs.chain.cases/two.in
printf 'wrong\n' >chains/logs.chain.cases/two.ok
printf 'none\n' >chains/logs.chain.cases/three.in
: >chains/logs.chain.cases/three.ok
printf '1\n' >chains/logs.chain.cases/three.status
"$ruvex" --test chains/logs.chain >out.tap 2>err.txt
status=$?
[ "$status" -eq 1 ] || fail "--test of a chain with a failing case gave exit $status: $(cat err.txt)"
grep -qx 'ok 1 - chains/logs.chain: one' out.tap || fail "case one: $(cat out.tap)"
grep -qx 'ok 2 - chains/logs.chain: three' out.tap || fail "case three: $(cat out.tap)"
grep -qx 'not ok 3 - chains/logs.chain: two' out.tap || fail "case two: $(cat out.tap)"
echo "--test of a chain file: ok"
