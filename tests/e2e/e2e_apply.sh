#!/usr/bin/env bash
# ruvex --apply without a display, beside the bare tool file by file: 2 000 small files (CR LF,
# Japanese, no final line end, a name with a space) to standard output in the files' order, to
# --output-dir, in place with and without a suffix; a file whose tool fails is left as it was,
# named on standard error, exit 1; usage errors exit 2. Then a SIGKILL and a SIGTERM in the
# middle of an in-place run over bigger files: every file is either its old or its new content,
# and nothing the run started is left running.
set -uo pipefail
. "$(dirname "$0")/common.sh"
exe=$1

work=$(mktemp -d "${TMPDIR:-/tmp}/ruvex e2e.XXXXXX")
app_pid=""
group=""
cleanup() {
    [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null
    [ -n "$group" ] && kill -9 -- "-$group" 2>/dev/null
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
echo "apply: ok"
