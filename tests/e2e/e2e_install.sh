#!/usr/bin/env bash
# cmake --install into a temporary prefix: the file list, the desktop entry and metadata as their
# validators see them, the icons' sizes, the manual page, the command line. Then the installed
# executable under Xvfb with HOME in a temporary folder: it makes its program folder under the
# data folder, runs grep there (F5) on the files named on its command line, and quits (Ctrl+Q)
# leaving nothing in the installation.
set -uo pipefail
. "$(dirname "$0")/common.sh"
build=$1
version=$2
id=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/ruvex install.XXXXXX")
xvfb_pid=""
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

prefix="$work/pre fix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    fail "cmake --install: $(cat "$work/install.log")"

expected="bin/ruvex
share/applications/$id.desktop
share/icons/hicolor/128x128/apps/$id.png
share/icons/hicolor/16x16/apps/$id.png
share/icons/hicolor/256x256/apps/$id.png
share/icons/hicolor/32x32/apps/$id.png
share/icons/hicolor/48x48/apps/$id.png
share/icons/hicolor/scalable/apps/$id.svg
share/man/man1/ruvex.1
share/metainfo/$id.metainfo.xml
share/ruvex/help/gawk.html
share/ruvex/help/grep.html
share/ruvex/help/index.html
share/ruvex/help/ruvex.png
share/ruvex/help/sed.html
share/ruvex/help/style.css"
listing=$(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$listing" = "$(printf '%s\n' "$expected" | LC_ALL=C sort)" ] || fail "installed files:
$listing"
echo "file list: ok"

desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop entry"
grep -qx "Icon=$id" "$prefix/share/applications/$id.desktop" || fail "desktop entry's icon"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >"$work/as.log" 2>&1 ||
    fail "metadata: $(cat "$work/as.log")"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" \
    "$prefix/share/metainfo/$id.metainfo.xml" || fail "metadata's launchable"
for size in 16 32 48 128 256; do
    file -b "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png" |
        grep -q "^PNG image data, $size x $size," || fail "the ${size}x${size} icon"
done
# groff's own warnings, and the page's head as man shows it.
man_out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/ruvex.1" 2>"$work/man.err")
[ ! -s "$work/man.err" ] || fail "manual page warnings: $(cat "$work/man.err")"
grep -q "ruvex - script panel" <<<"$man_out" || fail "manual page: $man_out"
echo "desktop entry, metadata, icons, manual page: ok"

exe="$prefix/bin/ruvex"
out=$("$exe" --help 2>&1) || fail "--help exit status"
grep -q '^Usage: ruvex \[-s SCRIPT-FILE\] \[OBJECT-FILE\]' <<<"$out" || fail "--help: $out"
[ "$("$exe" --version)" = "ruvex $version" ] || fail "--version: $("$exe" --version)"
for bad in --bogus -x "a b"; do
    # shellcheck disable=SC2086
    "$exe" $bad >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -eq 2 ] || fail "$bad: exit status $status"
    [ ! -s "$work/out" ] || fail "$bad: printed on standard output"
    grep -q '^Usage: ruvex' "$work/err" || fail "$bad: no usage on standard error"
done
echo "command line: ok"

home="$work/home"
files="$work/files"
mkdir -p "$home" "$files"
printf 'cat\n' >"$files/pattern.grep"
printf 'a cat\nno\ncat, cat\n' >"$files/in.txt"
data="$home/.local/share/ruvex"

start_xvfb

# The installed program from the files' folder, as a desktop would start it with a relative name.
(cd "$files" && exec env -u XDG_DATA_HOME HOME="$home" "$exe" -s pattern.grep in.txt) &
app_pid=$!
script_win=$(find_window "スクリプトパネル - pattern.grep") || true
[ -n "$script_win" ] || fail "script window with pattern.grep not found"
object_win=$(find_window "オブジェクトファイル - in.txt") || true
[ -n "$object_win" ] || fail "object window with in.txt not found"
result_win=$(find_window "リザルトファイル") || true
[ -n "$result_win" ] || fail "result window not found"
[ -d "$data" ] || fail "no program folder $data"

xdotool windowfocus --sync "$script_win"
xdotool key F5
expected_result=$(grep cat "$files/in.txt")
result_holds() { [ "$(cat "$data/Result.\$\$\$" 2>/dev/null)" = "$expected_result" ]; }
wait_for 100 result_holds || fail "Result.\$\$\$ in the program folder does not hold grep's output"
wait_for 100 focused_is "$result_win" || fail "the result window did not come up after the run"
xdotool windowfocus --sync "$script_win"
xdotool key ctrl+q
wait_for 100 app_ended || fail "the program did not end after Ctrl+Q"
wait "$app_pid" || fail "the program ended with status $?"
app_pid=""

mapfile -t ws <"$data/Ruvex.cf2"
[ "${ws[0]}" = "$files/pattern.grep" ] || fail "workspace line 1: ${ws[0]}"
[ "${ws[1]}" = "$files/in.txt" ] || fail "workspace line 2: ${ws[1]}"
for f in Script.\$\$\$ Object.\$\$\$ temp.bat Ruvex.cf3; do
    [ -f "$data/$f" ] || fail "no $f in the program folder"
done
after=$(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$after" = "$listing" ] || fail "the run wrote into the installation:
$after"
echo "installed run: ok"
