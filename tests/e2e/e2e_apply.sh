#!/usr/bin/env bash
# ruvex --apply without a display, beside the bare tool file by file: 2 000 small files (CR LF,
# Japanese, no final line end, a name with a space) to standard output in the files' order, to
# --output-dir, in place with and without a suffix; a file whose tool fails is left as it was,
# named on standard error, exit 1; usage errors exit 2. Then a SIGKILL and a SIGTERM in the
# middle of an in-place run over bigger files: every file is either its old or its new content,
# and nothing the run started is left running. Names that are not UTF-8 (or hold a newline, a
# leading dash, spaces) are the files worked on and named as ls -b names them; a backup is as
# private as its original; a link in --output-dir is never written through; a SIGKILL during a
# slow job and a big placing leaves no job running, and the next run sweeps and tells what it
# left; two in-place runs at once over the same files leave each file whole.
set -uo pipefail
. "$(dirname "$0")/common.sh"
exe=$1

work=$(mktemp -d "${TMPDIR:-/tmp}/ruvex e2e.XXXXXX")
app_pid=""
group=""
# The processes that a run of ours (pid $1) started: they carry its mark.
run_processes() {
    grep -lzE "^RUVEX_RUN=[0-9a-f]+:$1:[0-9]+\$" /proc/[0-9]*/environ 2>/dev/null |
        sed 's,^/proc/,,; s,/environ$,,'
}
killed_runs=()
cleanup() {
    [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null
    [ -n "$group" ] && kill -9 -- "-$group" 2>/dev/null
    for run in "${killed_runs[@]}"; do
        for p in $(run_processes "$run"); do kill -9 "$p" 2>/dev/null; done
    done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
# The jobs' work folders under the test's own folder.
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"
prog="$work/prog"
mkdir -p "$prog"
cp "$exe" "$prog/ruvex"
ruvex="$prog/ruvex"

cd "$work" || exit 1
mkdir -p in
printf 's/cat/dog/g\ns/^/>/\n' >edit.sed
files=()
for i in $(seq 1 2000); do
    case $((i % 4)) in
    0) printf 'a cat %d\r\ncat\r\n' "$i" ;;
    1) printf '吾輩は cat である %d\n' "$i" ;;
    2) printf 'no final line end, cat %d' "$i" ;;
    3) printf '%d\n' "$i" ;;
    esac >"in/f $i.txt"
    files+=("in/f $i.txt")
done

# Standard output: every result in the order of the files.
"$ruvex" --apply -s edit.sed -l SED "${files[@]}" >out.txt 2>err.txt || fail "stdout run: $? $(cat err.txt)"
for f in "${files[@]}"; do sed -f edit.sed "$f"; done >expected.txt
cmp out.txt expected.txt || fail "standard output differs from sed file by file"
[ ! -s err.txt ] || fail "standard error: $(head -3 err.txt)"

# --output-dir: DIR/<file as given>, folders made.
"$ruvex" --apply -s edit.sed -l sed --jobs 4 --output-dir "res dir" "${files[@]}" || fail "output-dir run: $?"
for f in "${files[@]}"; do
    sed -f edit.sed "$f" | cmp -s - "res dir/$f" || fail "res dir/$f differs"
done
echo "stdout and --output-dir over 2000 files: ok"

# In place, without and with a suffix; the suffix keeps the original.
cp -r in copy
chmod 640 "copy/f 1.txt"
"$ruvex" --apply -s edit.sed -l SED --in-place copy/*.txt || fail "in-place run: $?"
for f in "${files[@]}"; do
    sed -f edit.sed "$f" | cmp -s - "copy/${f#in/}" || fail "copy/${f#in/} not replaced by its result"
done
[ "$(stat -c %a "copy/f 1.txt")" = 640 ] || fail "in place changed the mode"
rm -rf copy && cp -r in copy
"$ruvex" --apply -s edit.sed -l SED --in-place=.orig "copy/f 7.txt" || fail "suffix run: $?"
cmp -s "copy/f 7.txt.orig" "in/f 7.txt" || fail "the suffix does not hold the original"
sed -f edit.sed "in/f 7.txt" | cmp -s - "copy/f 7.txt" || fail "the file was not replaced"
echo "--in-place with and without a suffix: ok"

# A failing file: left alone, named with the tool's message; the others done; exit 1.
printf '/FAIL/ { print "bad line" > "/dev/stderr"; exit 3 } { print toupper($0) }\n' >up.awk
printf 'ok\n' >good.txt
printf 'FAIL\n' >bad.txt
"$ruvex" --apply -s up.awk -l GAWK --in-place good.txt bad.txt 2>err.txt
status=$?
[ "$status" -eq 1 ] || fail "a failing file gave exit $status"
grep -q '^ruvex: bad.txt: bad line$' err.txt || fail "the failure was not named: $(cat err.txt)"
[ "$(cat bad.txt)" = FAIL ] || fail "the failing file was changed"
[ "$(cat good.txt)" = OK ] || fail "the good file was not done"
"$ruvex" --apply -s up.awk good.txt 2>/dev/null
[ $? -eq 2 ] || fail "a usage error is not exit 2"
"$ruvex" --apply -s up.awk -l NOSUCH good.txt 2>/dev/null
[ $? -eq 2 ] || fail "an unknown language is not exit 2"
echo "failures and usage errors: ok"

# Stopped in the middle of an in-place run: by SIGKILL, then by SIGTERM.
mkdir -p big
line=$(printf 'the cat sat on the mat %.0s' $(seq 1 40))
for i in $(seq 1 300); do
    for _ in $(seq 1 50); do printf '%s\n' "$line"; done >"big/$i.txt"
done
cp -r big old
for f in old/*.txt; do sed -f edit.sed "$f" >"$f.new"; done
replaced_some() {
    for f in big/*.txt; do cmp -s "$f" "old/${f#big/}" || return 0; done
    return 1
}
whole() {
    for f in big/*.txt; do
        n="old/${f#big/}"
        cmp -s "$f" "$n" || cmp -s "$f" "$n.new" || fail "$1: $f is neither old nor new"
    done
}
group_gone() { ! kill -0 -- "-$group" 2>/dev/null; }
# A /proc file tells no size: read it.
has_children() { [ -n "$(cat "/proc/$app_pid/task/$app_pid/children" 2>/dev/null)" ]; }
for sig in KILL TERM; do
    "$ruvex" --apply -s edit.sed -l SED --jobs 2 --in-place big/*.txt 2>/dev/null &
    app_pid=$!
    # The jobs' group: led by the process the program started.
    wait_for 100 has_children || fail "$sig: no jobs started"
    group=$(awk '{print $1}' "/proc/$app_pid/task/$app_pid/children")
    wait_for 300 replaced_some || fail "$sig: nothing was replaced"
    kill -"$sig" "$app_pid"
    wait "$app_pid"
    status=$?
    app_pid=""
    [ "$sig" = KILL ] || [ "$status" -eq 1 ] || fail "SIGTERM gave exit $status"
    wait_for 100 group_gone || fail "$sig: the jobs were left running"
    group=""
    whole "$sig"
    rm -rf big && cp -r old big && rm -f big/*.new
done
echo "SIGKILL and SIGTERM during --in-place: every file whole, nothing left running: ok"
# Two runs in place over the same files at once: each file is whole, its old content, one run's
# result or one run's over the other's; neither leaves a temporary, both end well.
for f in old/*.txt; do sed -f edit.sed "$f.new" >"$f.new2"; done
"$ruvex" --apply -s edit.sed -l SED --jobs 3 --in-place big/*.txt 2>first.txt &
first=$!
"$ruvex" --apply -s edit.sed -l SED --jobs 3 --in-place big/*.txt 2>second.txt || fail "the second run: $? $(cat second.txt)"
wait "$first" || fail "the first run beside another: $? $(cat first.txt)"
for f in big/*.txt; do
    n="old/${f#big/}"
    cmp -s "$f" "$n.new" || cmp -s "$f" "$n.new2" || fail "two runs at once: $f is not a whole result"
done
[ -z "$(find big -name '.*.ruvex-*')" ] || fail "two runs at once left temporaries: $(find big -name '.*.ruvex-*')"
rm -rf big && cp -r old big && rm -f big/*.new big/*.new2
echo "two in-place runs at once over the same files: every file whole, no temporary: ok"
# Hostile names: the bytes go from the command line to the job and back; the decoy that a
# U+FFFD reading of the name would reach stays as it was.
mkdir -p names && cd names || exit 1
bad=$(printf 'bad\377.txt')
nl=$(printf 'new\nline')
printf 'cat\n' >"$bad"
printf 'decoy cat\n' >"$(printf 'bad\357\277\275.txt')"
printf 'cat nl\n' >"$nl"
printf 'cat dash\n' >-dash
printf 'cat spaces\n' >" two  spaces "
chmod 600 "$bad"
chown 65534:65534 "$bad" 2>/dev/null || true
"$ruvex" --apply -s ../edit.sed -l SED --in-place=.orig -- "$bad" "$nl" -dash " two  spaces " 2>../err.txt ||
    fail "hostile names in place: $? $(cat ../err.txt)"
[ "$(cat "$bad")" = '>dog' ] || fail "the name with \\377 was not the file replaced"
[ "$(cat "$bad.orig")" = cat ] || fail "the name with \\377 has no backup"
[ "$(cat "$(printf 'bad\357\277\275.txt')")" = 'decoy cat' ] || fail "the decoy was changed"
[ ! -e "$(printf 'bad\357\277\275.txt.orig')" ] || fail "the decoy got a backup"
[ "$(cat "$nl")" = '>dog nl' ] && [ "$(cat -- -dash)" = '>dog dash' ] &&
    [ "$(cat " two  spaces ")" = '>dog spaces' ] || fail "a hostile name was not done"
# The backup as private as its original, with its owner (as root) and group.
[ "$(stat -c %a "$bad.orig")" = 600 ] || fail "the backup of a 600 file is $(stat -c %a "$bad.orig")"
[ "$(stat -c %u:%g "$bad.orig")" = "$(stat -c %u:%g "$bad")" ] || fail "the backup's owner is not the original's"
"$ruvex" --apply -s ../edit.sed -l SED --output-dir "$(printf 'res\377')" -- "$bad" "$nl" -dash ||
    fail "hostile names to a folder: $?"
[ "$(cat "$(printf 'res\377')/$bad")" = '>>dog' ] || fail "res\\377/bad\\377.txt is not the result"
[ "$(cat "$(printf 'res\377')/$nl")" = '>>dog nl' ] || fail "a name with a newline in the folder"
printf 'FAIL\n' >"$(printf 'fail\377 x')"
"$ruvex" --apply -s ../up.awk -l GAWK --in-place "$(printf 'fail\377 x')" 2>../err.txt
[ $? -eq 1 ] || fail "a failing hostile name did not exit 1"
grep -qxF 'ruvex: fail\377\ x: bad line' ../err.txt || fail "the name is not shown as ls -b does: $(cat -A ../err.txt)"
cd "$work" || exit 1
echo "names that are not UTF-8, a newline, a leading dash, spaces; the backup's mode: ok"

# A link that stands in the output folder: refused and named, nothing written through it,
# the other files done, exit 1.
mkdir -p outside linked lin/sub2 && printf 'keep\n' >outside/f.txt
for f in lin/sub2/f.txt lin/f.txt lin/g.txt; do printf 'cat\n' >"$f"; done
ln -s "$work/outside" linked/sub2
ln -s "$work/outside/f.txt" linked/f.txt
(cd lin && "$ruvex" --apply -s ../edit.sed -l SED --output-dir ../linked sub2/f.txt f.txt g.txt) 2>err.txt
status=$?
[ "$status" -eq 1 ] || fail "a link in the output folder gave exit $status"
[ "$(cat outside/f.txt)" = keep ] && [ ! -e outside/sub2 ] || fail "written through a link in the output folder"
[ "$(cat linked/g.txt)" = '>dog' ] || fail "the other file was not written"
grep -q '^ruvex: sub2/f.txt: not written: .*linked/sub2 is a symbolic link' err.txt &&
    grep -q '^ruvex: f.txt: not written: .*linked/f.txt is a symbolic link' err.txt ||
    fail "the links were not named: $(cat err.txt)"
echo "a link in --output-dir is never written through: ok"

# SIGKILL while a job is slow and a big result is being placed: no job goes on, and the next
# run removes the half-written temporary and the work folder, and says so.
mkdir -p killed && cd killed || exit 1
printf 'slow\n' >slow.txt
printf 'big\n' >big2
printf '/^slow/ { system("sleep 300") }\n/^big/ { s = sprintf("%%1000s", ""); for (i = 0; i < 400000; i++) print s }\n{ print }\n' >slowbig.awk
"$ruvex" --apply -s slowbig.awk -l GAWK --jobs 2 --in-place slow.txt big2 2>/dev/null &
app_pid=$!
killed_runs+=("$app_pid")
temporary_seen() { compgen -G '.big2.ruvex-*' >/dev/null; }
for _ in $(seq 6000); do temporary_seen && break; sleep 0.01; done
temporary_seen || fail "the big result was never being placed"
kill -9 "$app_pid"
wait "$app_pid" 2>/dev/null
no_job_left() { [ -z "$(run_processes "$app_pid")" ]; }
wait_for 50 no_job_left || fail "jobs went on after SIGKILL: $(ps -o pid,args -p "$(run_processes "$app_pid" | paste -sd,)")"
app_pid=""
half=$(compgen -G '.big2.ruvex-*')
[ -n "$half" ] || fail "the kill came after the placing"
printf 'cat\n' >small.txt
"$ruvex" --apply -s ../edit.sed -l SED --in-place small.txt 2>err.txt || fail "the run after the kill: $?"
# Named as ls -b names them: the test's folders have a space.
grep -qxF "ruvex: removed what a run that was killed left: ${PWD// /\\ }/$half" err.txt ||
    fail "the temporary was not told: $(cat err.txt)"
grep -qF "ruvex: removed what a run that was killed left: ${TMPDIR// /\\ }/ruvex-apply-" err.txt ||
    fail "the work folder was not told: $(cat err.txt)"
! temporary_seen || fail "the temporary is still there"
[ -z "$(compgen -G "$TMPDIR/ruvex-apply-*")" ] || fail "work folders left: $(ls "$TMPDIR")"
[ "$(cat big2)" = big ] || [ "$(head -c 1001 big2 | wc -c)" -eq 1001 ] || fail "big2 is neither old nor new"
cd "$work" || exit 1
echo "SIGKILL during a slow job and a big placing: no job left, the next run sweeps and tells: ok"
echo "apply: ok"
