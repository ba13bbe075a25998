#!/usr/bin/env bash
# ruvex --explain on the real executable, with no display at all: a sed script with an address
# range and s with flags and groups, a gawk program and a grep pattern file, each line of the
# output checked; the language by -l and by the file's extension from the program folder's
# Ruvex.cfg (a sed -E language there reads the other dialect, and so does -E kept for a language
# in Ruvex.cf4); a refused script exits 1 with its place, as the tool refuses it; usage errors
# exit 2.
set -uo pipefail
. "$(dirname "$0")/common.sh"
exe=$1

e2e_workplace "$exe" prog
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export LC_ALL=C.UTF-8
printf 'SED,sed -f scr obj > res,sed\nSEDE,sed -E -f scr obj > res,esed\nGREP,grep -f scr obj > res,grep\nGAWK,gawk -f scr obj > res,awk\nCAT,cat obj > res,txt\nSEDLINE,sed com obj > res,lsed\n' >"$prog/Ruvex.cfg"
cd "$work" || fail "no work folder"

# One expected line: the part's place, text and explanation, tab-separated.
expect_line() { # output-file line
    grep -qxF -- "$2" "$1" || { cat "$1" >&2; fail "no line: $2"; }
}
tab=$'\t'

# sed: a range of regex addresses, s with groups, \U and flags g and p; the place of each part.
printf '/^start/,/^end/ s/\\([a-z]\\+\\)-\\([0-9]\\{2\\}\\)/\\U\\2:\\1/gp\n3,+1d # gone\n' >"$work/edit.sed"
"$prog/ruvex" --explain "$work/edit.sed" >"$work/sed.out" 2>"$work/sed.err"
[ $? -eq 0 ] || fail "sed script: status $? $(cat "$work/sed.err")"
expect_line "$work/sed.out" "1:1-1${tab}/${tab}アドレス: 正規表現に合う行（ここから正規表現）"
expect_line "$work/sed.out" "1:2-2${tab}^${tab}行頭"
expect_line "$work/sed.out" "1:3-7${tab}start${tab}文字列「start」そのもの"
expect_line "$work/sed.out" "1:9-9${tab},${tab}範囲: 左のアドレスの行から右のアドレスの行まで"
expect_line "$work/sed.out" "1:17-17${tab}s${tab}s: 正規表現に合う部分を置換する"
expect_line "$work/sed.out" "1:19-20${tab}\\(${tab}グループ 1 の始まり（後方参照 \\1 で参照できる）"
expect_line "$work/sed.out" "1:26-27${tab}\\+${tab}直前の要素の1回以上の繰り返し（GNU 拡張。拡張正規表現の + にあたる）"
expect_line "$work/sed.out" "1:38-42${tab}\\{2\\}${tab}直前の要素のちょうど 2 回の繰り返し"
expect_line "$work/sed.out" "1:46-47${tab}\\U${tab}\\U: ここから \\L か \\E まで大文字にする"
expect_line "$work/sed.out" "1:48-49${tab}\\2${tab}グループ 2 に合った部分"
expect_line "$work/sed.out" "1:54-54${tab}g${tab}g: 合う部分をすべて置換する"
expect_line "$work/sed.out" "1:55-55${tab}p${tab}p: 置換したらパターンスペースを出力する"
expect_line "$work/sed.out" "2:2-2${tab},${tab}範囲: 左のアドレスの行から右のアドレスの行まで"
expect_line "$work/sed.out" "2:3-4${tab}+1${tab}範囲の終わり: 始まりの行から 1 行あと"
expect_line "$work/sed.out" "2:5-5${tab}d${tab}d: パターンスペースを消して次の行へ（自動出力しない）"
[ "$(wc -l <"$work/sed.out")" -eq 36 ] || { cat "$work/sed.out" >&2; fail "sed: $(wc -l <"$work/sed.out") parts"; }
grep -q 'gone' "$work/sed.out" && fail "a comment was explained"
# Every line is LINE:FIRST-LAST, a tab, a text, a tab, an explanation.
grep -vqE $'^[0-9]+:[0-9]+-[0-9]+\t[^\t]+\t[^\t]+$' "$work/sed.out" && fail "a malformed line"

# The same text as a language of the table whose template says -E: "+" repeats, "\+" does not.
printf 's/a+/b/\n' >"$work/ere.esed"
"$prog/ruvex" --explain "$work/ere.esed" >"$work/ere.out" || fail "sed -E language"
expect_line "$work/ere.out" "1:4-4${tab}+${tab}直前の要素の1回以上の繰り返し"
"$prog/ruvex" --explain -l SED "$work/ere.esed" >"$work/bre.out" || fail "-l SED"
expect_line "$work/bre.out" "1:4-4${tab}+${tab}文字「+」そのもの（基本正規表現では特別な意味を持たない。演算子にするには \\+）"
# The claim is the tool's: sed -E takes "a+" as a repetition, sed without it as "a+" itself.
[ "$(echo aa | sed -E -f "$work/ere.esed")" = b ] || fail "sed -E disagrees"
[ "$(echo aa | sed -f "$work/ere.esed")" = aa ] || fail "sed disagrees"

# The options the switches keep for SED in Ruvex.cf4 are the runs' own: -E stored there reads the
# same script as sed -E does, and --option's words stand in their place.
printf 's/a+/b/\n' >"$work/ere.sed"
printf 'autorun=off\noptions=SED -E\n' >"$prog/Ruvex.cf4"
"$prog/ruvex" --explain "$work/ere.sed" >"$work/stored.out" || fail "stored -E"
expect_line "$work/stored.out" "1:4-4${tab}+${tab}直前の要素の1回以上の繰り返し"
"$prog/ruvex" --explain --option '' "$work/ere.sed" >"$work/none.out" || fail "--option ''"
expect_line "$work/none.out" "1:4-4${tab}+${tab}文字「+」そのもの（基本正規表現では特別な意味を持たない。演算子にするには \\+）"
rm -f "$prog/Ruvex.cf4"

# gawk: rules, a range pattern, a dynamic regex string with its double escaping.
cat >"$work/prog.awk" <<'AWK'
BEGIN { FS = ":" }
NR == 2, /^x/ { print $1 }
$0 ~ "a\\.b" { n++ }
END { print n }
AWK
"$prog/ruvex" --explain "$work/prog.awk" >"$work/awk.out" 2>"$work/awk.err" || fail "gawk: $(cat "$work/awk.err")"
expect_line "$work/awk.out" "1:1-5${tab}BEGIN${tab}BEGIN: 入力を読む前に一度だけ実行するルール"
expect_line "$work/awk.out" "1:9-10${tab}FS${tab}FS: 入力のフィールド区切り（既定は空白の並び）"
expect_line "$work/awk.out" "2:1-2${tab}NR${tab}【範囲パターン: 左のパターンに合うレコードから右のパターンに合うレコードまで】NR: これまでに読んだレコードの数（通しの行番号）"
expect_line "$work/awk.out" "2:8-8${tab},${tab}範囲パターンの区切り: 左のパターンに合うレコードから右のパターンに合うレコードまで"
expect_line "$work/awk.out" "2:23-24${tab}\$1${tab}\$1: 1 番目のフィールド"
expect_line "$work/awk.out" "3:8-10${tab}\\\\.${tab}文字「.」そのもの（文字列の \\\\. が正規表現になったもの）"
expect_line "$work/awk.out" "4:1-3${tab}END${tab}END: すべての入力を読んだあとに一度だけ実行するルール"
[ "$(printf 'a.b\naxb\n' | gawk -f "$work/prog.awk" | tail -1)" = 1 ] || fail "gawk reads \\\\. otherwise"

# grep: a pattern file, a line a pattern.
printf 'ab*c\n^x\\{2\\}$\n' >"$work/pat.grep"
"$prog/ruvex" --explain "$work/pat.grep" >"$work/grep.out" || fail "grep"
expect_line "$work/grep.out" "1:3-3${tab}*${tab}直前の要素の0回以上の繰り返し"
expect_line "$work/grep.out" "2:1-1${tab}^${tab}行頭"
expect_line "$work/grep.out" "2:3-7${tab}\\{2\\}${tab}直前の要素のちょうど 2 回の繰り返し"
expect_line "$work/grep.out" "2:8-8${tab}\$${tab}行末"

# A script the tool refuses: exit 1, its place on standard error, nothing on standard output;
# sed refuses it on the same line.
printf 'p\ns/a/b/x\n' >"$work/bad.sed"
"$prog/ruvex" --explain "$work/bad.sed" >"$work/bad.out" 2>"$work/bad.err"
status=$?
[ $status -eq 1 ] || fail "refused script: status $status"
[ "$(cat "$work/bad.err")" = "2:7: s コマンドの知られていないフラグ" ] || fail "refusal: $(cat "$work/bad.err")"
[ -s "$work/bad.out" ] && fail "a refused script printed parts"
sed_says=$(sed -n -f "$work/bad.sed" </dev/null 2>&1)
[[ $sed_says == *"line 2:"* ]] || fail "sed refuses elsewhere: $sed_says"
printf 'BEGIN { x = "abc\n}\n' >"$work/bad.awk"
"$prog/ruvex" --explain "$work/bad.awk" 2>"$work/badawk.err"
[ $? -eq 1 ] || fail "refused gawk program"
[ "$(cat "$work/badawk.err")" = "1:13: 文字列が閉じていない" ] || fail "gawk refusal: $(cat "$work/badawk.err")"

# Usage errors: exit 2, said on standard error.
usage() { # expected-words args...
    local words=$1
    shift
    "$prog/ruvex" "$@" >"$work/u.out" 2>"$work/u.err"
    local s=$?
    [ $s -eq 2 ] || fail "ruvex $*: status $s"
    grep -q -- "$words" "$work/u.err" || fail "ruvex $*: $(cat "$work/u.err")"
}
usage "needs one SCRIPT-FILE" --explain
usage "needs one SCRIPT-FILE" --explain "$work/edit.sed" "$work/prog.awk"
usage "cannot read the script" --explain "$work/missing.sed"
usage "no language NOPE" --explain -l NOPE "$work/edit.sed"
printf 'x\n' >"$work/notes.md"
usage "give one with -l" --explain "$work/notes.md"
printf 'x\n' >"$work/t.txt"
usage "only sed, grep and gawk" --explain "$work/t.txt"
printf "'s/a/b/'\n" >"$work/line.lsed"
usage "only a sed or gawk script read from its file" --explain "$work/line.lsed"
"$prog/ruvex" --help | grep -q -- '--explain' || fail "--help does not list --explain"
echo "e2e_explain: ok"
