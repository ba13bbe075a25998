#!/usr/bin/env bash
# ruvex --test without a display: a script's cases beside it, run through its language's
# template, told as TAP; a failing case's YAML diff and exit 1; --update makes it pass with the
# result's very bytes; CR LF, NUL and no final line end; an expected exit status; names a shell
# finds hostile; usage errors exit 2; a run killed by SIGKILL leaves its work folder to the next.
set -uo pipefail
. "$(dirname "$0")/common.sh"
exe=$1

e2e_workplace "$exe" prog
ruvex="$prog/ruvex"
cd "$work" || exit 1

# Three cases, one failing.
printf 's/cat/dog/g\n' >dates.sed
mkdir dates.sed.cases
printf 'a cat\n' >dates.sed.cases/basic.in
printf 'a dog\n' >dates.sed.cases/basic.ok
printf 'x\r\ncat\0\xff' >dates.sed.cases/crlf.in
printf 'x\r\ndog\0\xff' >dates.sed.cases/crlf.ok
printf 'cat\n' >dates.sed.cases/empty.in
printf 'cow\n' >dates.sed.cases/empty.ok
"$ruvex" --test dates.sed >out.tap 2>err.txt
status=$?
[ "$status" -eq 1 ] || fail "a failing case gave exit $status"
cat >expected.tap <<'TAP'
TAP version 14
1..3
ok 1 - dates.sed: basic
ok 2 - dates.sed: crlf
not ok 3 - dates.sed: empty
  ---
  message: "result differs"
  expected_status: 0
  actual_status: 0
  diff: |
    --- expected
    +++ actual
    @@ -1 +1 @@
    -cow
    +dog
  ...
TAP
diff -u expected.tap out.tap || fail "the TAP report differs"
grep -q '^ruvex: 3 cases: 2 passed, 1 failed$' err.txt || fail "no summary: $(cat err.txt)"
[ -z "$(ls -A "$TMPDIR")" ] || fail "work folders left: $(ls "$TMPDIR")"

# The escaped diff of CR LF, NUL, an invalid byte and no final line end.
printf 'x\r\ndog\0\xfe' >dates.sed.cases/crlf.ok
"$ruvex" --test --jobs 1 dates.sed >out.tap 2>/dev/null
grep -A12 '^not ok 2 - dates.sed: crlf$' out.tap >crlf.yaml || fail "crlf did not fail: $(cat out.tap)"
cat >expected.yaml <<'YAML'
not ok 2 - dates.sed: crlf
  ---
  message: "result differs"
  expected_status: 0
  actual_status: 0
  diff: |
    --- expected
    +++ actual
    @@ -1,2 +1,2 @@
     x\r
    -dog\x00\xfe
    \ No newline at end of file
    +dog\x00\xff
YAML
diff -u expected.yaml <(head -13 crlf.yaml) || fail "the escaped diff differs"

# --update: the failing ones written, byte for byte; then every case passes.
"$ruvex" --test --update dates.sed >/dev/null 2>err.txt
[ $? -eq 1 ] || fail "--update over failing cases is not exit 1"
grep -q '^ruvex: updated dates.sed.cases/crlf.ok$' err.txt || fail "update not told: $(cat err.txt)"
grep -q '^ruvex: updated dates.sed.cases/empty.ok$' err.txt || fail "update not told: $(cat err.txt)"
sed -f dates.sed dates.sed.cases/crlf.in | cmp - dates.sed.cases/crlf.ok || fail "crlf.ok is not the result's bytes"
printf 'dog\n' | cmp - dates.sed.cases/empty.ok || fail "empty.ok is not the result's bytes"
"$ruvex" --test dates.sed >out.tap 2>/dev/null || fail "after --update: $(cat out.tap)"
[ "$(grep -c '^ok ' out.tap)" -eq 3 ] || fail "after --update: $(cat out.tap)"
echo "TAP, YAML diff, --update: ok"

# An expected exit status: grep that finds nothing ends with 1.
printf 'needle\n' >find.grep
mkdir find.grep.cases
printf 'hay\n' >find.grep.cases/none.in
: >find.grep.cases/none.ok
printf '1\n' >find.grep.cases/none.status
printf 'a needle\n' >find.grep.cases/some.in
printf 'a needle\n' >find.grep.cases/some.ok
"$ruvex" --test find.grep dates.sed >out.tap 2>/dev/null || fail "status cases: $(cat out.tap)"
head -5 out.tap | tail -4 | tr '\n' '|' | grep -qx '1..5|ok 1 - find.grep: none|ok 2 - find.grep: some|ok 3 - dates.sed: basic|' ||
    fail "scripts or cases out of order: $(cat out.tap)"
rm find.grep.cases/none.status
"$ruvex" --test find.grep >out.tap 2>/dev/null
[ $? -eq 1 ] || fail "a wrong status passed"
grep -q '^  expected_status: 0$' out.tap && grep -q '^  actual_status: 1$' out.tap ||
    fail "statuses not told: $(cat out.tap)"
"$ruvex" --test --update find.grep >/dev/null 2>err.txt
[ "$(cat find.grep.cases/none.status)" = 1 ] || fail "--update did not write the status"
grep -q 'updated find.grep.cases/none.ok and find.grep.cases/none.status' err.txt || fail "$(cat err.txt)"
"$ruvex" --test find.grep >/dev/null 2>&1 || fail "the written status does not pass"
echo "exit status: ok"

# Hostile names: spaces, a leading dash, a newline, a byte that is not UTF-8.
hostile=$'-my script\n\xff.sed'
printf 's/a/b/\n' >"$hostile"
mkdir -- "$hostile.cases"
printf 'a\n' >"$hostile.cases/-c ase"$'\xfe'.in
printf 'x\n' >"$hostile.cases/-c ase"$'\xfe'.ok
"$ruvex" --test --update -- "$hostile" >out.tap 2>err.txt
[ $? -eq 1 ] || fail "hostile: exit $?"
grep -qF 'not ok 1 - -my script\n\377.sed: -c ase\376' out.tap || fail "hostile TAP: $(cat out.tap)"
grep -qF 'ruvex: updated -my\ script\n\377.sed.cases/-c\ ase\376.ok' err.txt || fail "hostile stderr: $(cat err.txt)"
printf 'b\n' | cmp - "./$hostile.cases/-c ase"$'\xfe'.ok || fail "hostile .ok not written"
"$ruvex" --test -l sed "./$hostile" >/dev/null 2>&1 || fail "hostile after update"
echo "hostile names: ok"

# Usage errors: exit 2, named on standard error, nothing run.
usage() {
    local why=$1
    shift
    "$ruvex" "$@" >out.tap 2>err.txt
    local st=$?
    [ "$st" -eq 2 ] || fail "$why: exit $st"
    [ ! -s out.tap ] || fail "$why: printed $(cat out.tap)"
}
usage "no script" --test
usage "unknown option" --test --bogus dates.sed
printf 'p\n' >bare.sed
usage "no cases" --test dates.sed bare.sed
grep -q 'bare.sed has no cases' err.txt || fail "the script without cases is not named: $(cat err.txt)"
mkdir bare.sed.cases
usage "an empty cases folder" --test bare.sed
usage "unknown language" --test -l NOSUCH dates.sed
grep -q 'no language NOSUCH' err.txt || fail "the language is not named: $(cat err.txt)"
printf 'x\n' >plain.txt && mkdir plain.txt.cases && printf 'x\n' >plain.txt.cases/a.in
usage "no language by extension" --test plain.txt
usage "a missing script" --test nosuch.sed
echo "usage errors: ok"

# Killed by SIGKILL in the middle: the next run ends what its batch left running and sweeps
# its work folder.
printf '1e sleep 30\n' >slow.sed
mkdir slow.sed.cases
printf 'x\n' >slow.sed.cases/a.in
printf 'x\n' >slow.sed.cases/a.ok
"$ruvex" --test slow.sed >/dev/null 2>&1 &
app_pid=$!
killed=$app_pid
# The processes its batches carry its mark in their environment.
marked() {
    local f
    for f in /proc/[0-9]*/environ; do
        tr "\\0" "\\n" 2>/dev/null <"$f" | grep -q "^RUVEX_RUN=[0-9a-f]*:$killed:" && return 0
    done
    return 1
}
sleeping() { [ -n "$(ls "$TMPDIR"/ruvex-test-*/1/console 2>/dev/null)" ] && marked; }
wait_for 200 sleeping || fail "the case did not start"
kill -9 "$app_pid"
wait "$app_pid" 2>/dev/null
app_pid=""
marked || fail "nothing left running to end (the test shows nothing)"
"$ruvex" --test dates.sed >/dev/null 2>&1 || fail "the run after the kill"
[ -z "$(ls -A "$TMPDIR")" ] || fail "the killed run's folder was not swept: $(ls "$TMPDIR")"
no_marked() { ! marked; }
wait_for 100 no_marked || fail "the killed run's batch is still running"
echo "SIGKILL: ok"

# SIGTERM: the running case's batch ended, the report bailed out, exit 1, nothing left.
"$ruvex" --test slow.sed dates.sed >out.tap 2>err.txt &
app_pid=$!
killed=$app_pid
wait_for 200 sleeping || fail "SIGTERM: the case did not start"
kill -TERM "$app_pid"
wait "$app_pid"
status=$?
app_pid=""
[ "$status" -eq 1 ] || fail "SIGTERM gave exit $status"
grep -q '^Bail out!' out.tap || fail "SIGTERM: no bail out: $(cat out.tap)"
marked && fail "SIGTERM: the batch was left running"
[ -z "$(ls -A "$TMPDIR")" ] || fail "SIGTERM: work folder left: $(ls "$TMPDIR")"
echo "SIGTERM: ok"
echo "test: ok"
