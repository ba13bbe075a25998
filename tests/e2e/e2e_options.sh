#!/usr/bin/env bash
# ruvex --apply and --test run a language's template with the options the panel's switches
# keep for it in Ruvex.cf4, or with --option's words instead; Ruvex.cfg is never written.
set -uo pipefail
. "$(dirname "$0")/common.sh"
exe=$1

e2e_workplace "$exe" prog
ruvex="$prog/ruvex"
cd "$work" || exit 1

printf 'SED,sed -f scr obj > res,sed\nGAWK,gawk -f scr obj > res,awk\nGREP,grep com obj > res,grep\n' >"$prog/Ruvex.cfg"
cp "$prog/Ruvex.cfg" cfg.before
# The switches' words as the panel writes them: -n for SED, a field and an assignment with a
# blank, a quote and a dollar for GAWK.
printf 'autorun=off\noptions=SED -n\noptions=GAWK -F ; -v x=it%%27s%%20$HOME\n' >"$prog/Ruvex.cf4"
cp "$prog/Ruvex.cf4" cf4.before

printf 'p\n' >print.sed
printf 'a\nb\n' >in.txt
"$ruvex" --apply -s print.sed -l SED in.txt >out.txt 2>err.txt || fail "--apply failed: $(cat err.txt)"
[ "$(cat out.txt)" = "$(printf 'a\nb')" ] || fail "the stored -n did not reach sed: $(cat out.txt)"
"$ruvex" --apply -s print.sed -l SED --option '' in.txt >out.txt 2>err.txt || fail "--option '' failed"
[ "$(cat out.txt)" = "$(printf 'a\na\nb\nb')" ] || fail "--option '' kept the stored options: $(cat out.txt)"
printf 's/(a)+/<&>/p\n' >ere.sed
"$ruvex" --apply -s ere.sed -l SED --option -n --option -E in.txt >out.txt 2>err.txt || fail "--option -E failed: $(cat err.txt)"
[ "$(cat out.txt)" = "<a>" ] || fail "--option's words did not reach sed: $(cat out.txt)"

printf '{ print $2 "|" x }\n' >fields.awk
printf 'one;two\n' >semi.txt
"$ruvex" --apply -s fields.awk -l GAWK semi.txt >out.txt 2>err.txt || fail "gawk --apply failed: $(cat err.txt)"
[ "$(cat out.txt)" = "two|it's \$HOME" ] || fail "the stored -F and -v: $(cat out.txt)"
"$ruvex" --apply -s fields.awk -l GAWK --option=-F --option ' ' --option -v --option 'x=a "b"' semi.txt >out.txt 2>err.txt ||
    fail "gawk --option failed: $(cat err.txt)"
[ "$(cat out.txt)" = '|a "b"' ] || fail "--option -F ' ': $(cat out.txt)"

# --test: the same options, the same cases.
mkdir print.sed.cases fields.awk.cases
printf 'a\nb\n' >print.sed.cases/once.in
printf 'a\nb\n' >print.sed.cases/once.ok
printf 'one;two\n' >fields.awk.cases/semi.in
printf "two|it's \$HOME\n" >fields.awk.cases/semi.ok
"$ruvex" --test print.sed fields.awk >out.tap 2>err.txt || fail "--test with the stored options: $(cat out.tap err.txt)"
grep -q '^ok 1 - print.sed: once$' out.tap || fail "no ok 1: $(cat out.tap)"
grep -q '^ok 2 - fields.awk: semi$' out.tap || fail "no ok 2: $(cat out.tap)"
"$ruvex" --test --option -s print.sed >out.tap 2>err.txt
[ $? -eq 1 ] || fail "--option -s stands for the stored -n: $(cat out.tap)"
grep -q '^not ok 1 - print.sed: once$' out.tap || fail "not the case that fails: $(cat out.tap)"
"$ruvex" --test --option -n --option -s -l SED print.sed >out.tap 2>err.txt || fail "--test --option -n: $(cat out.tap err.txt)"
"$ruvex" --test --option >out.tap 2>err.txt
[ $? -eq 2 ] || fail "--option without a word is a usage error"

cmp -s cfg.before "$prog/Ruvex.cfg" || fail "Ruvex.cfg was written"
cmp -s cf4.before "$prog/Ruvex.cf4" || fail "Ruvex.cf4 was written"
echo "e2e options: ok"
