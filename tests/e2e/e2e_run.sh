#!/usr/bin/env bash
# The built executable in a fresh program folder under Xvfb, driven through the X server.
# First start: a workspace naming a script, an object and a result file; runs the script (F5):
# the result is tied to no file (the title names none, Ctrl+S writes nothing over the file an
# earlier result was saved to); saves it through Save As (F12) and quits (Ctrl+Q). Checks the work
# files, the saved result against sed's own output, the rewritten workspace, and that the program
# ended.
# Second start: Ruvex.cfg offers only "cat obj > res". Each awkward file (CR LF, lone CR, mixed
# line ends, no final line end, invalid UTF-8, NUL bytes, empty) is opened in the object window
# through the file dialog and saved (Ctrl+S) over itself: the file must come back byte for byte.
# Then a run of cat over the mixed file, whose saved result must be that file byte for byte.
# Third start: F5 and Ctrl+Shift+F5 pressed in the object and result windows run the script, the
# selection being the object window's.
set -uo pipefail
. "$(dirname "$0")/common.sh"
exe=$1

e2e_workplace "$exe" "program folder"
files="$work/files"
mkdir -p "$files"
[ -d "$(dirname "$exe")/help" ] && cp -r "$(dirname "$exe")/help" "$prog/"

start_xvfb

focused_name_is() { [ "$(xdotool getwindowname "$(xdotool getwindowfocus)" 2>/dev/null)" = "$1" ]; }
dialog_gone() { ! xdotool search --onlyvisible --pid "$app_pid" --name "" | grep -qx "$dialog_win"; }

start_panel() {
    start_app
    result_win=$(find_window "リザルトファイル") || true
    [ -n "$result_win" ] || fail "result window not found"
}

# The result window comes up once a run is over; input during the run is dropped.
wait_result_window() {
    wait_for 100 focused_is "$result_win" || fail "the result window did not come up after the run"
}

rects='6060,1245,10320,6600\n165,2445,15240,7335\n3060,5445,10440,7335\n'

# --- First start: sed over a small object.
printf 's/cat/dog/g\n' >"$files/edit.sed"
printf 'a cat\nno\ncat, cat\n日本語 cat\n' >"$files/in.txt"
result="$files/out.txt"
{
    printf '%s\n%s\n%s\n' "$files/edit.sed" "$files/in.txt" "$result"
    printf "$rects"'3,4,0\n'
} >"$prog/Ruvex.cf2"

printf 'an earlier result\n' >"$result"
start_panel
grep -qx ' ' "$prog/Result.\$\$\$" || fail "Result.\$\$\$ not reset at start"

xdotool windowfocus --sync "$script_win"
xdotool key F5
expected=$(sed -f "$files/edit.sed" "$files/in.txt")
result_holds_expected() { [ "$(cat "$prog/Result.\$\$\$" 2>/dev/null)" = "$expected" ]; }
wait_for 100 result_holds_expected || fail "Result.\$\$\$ does not hold sed's output"
[ "$(cat "$prog/temp.bat")" = "sed -f 'Script.\$\$\$' 'Object.\$\$\$' > 'Result.\$\$\$'" ] ||
    fail "temp.bat: $(cat "$prog/temp.bat")"
cmp -s "$prog/Script.\$\$\$" "$files/edit.sed" || fail "Script.\$\$\$ differs from the script"
cmp -s "$prog/Object.\$\$\$" "$files/in.txt" || fail "Object.\$\$\$ differs from the object text"

wait_result_window
title_is() { [ "$(xdotool getwindowname "$1" 2>/dev/null)" = "$2" ]; }
wait_for 50 title_is "$result_win" "Ruvex リザルトファイル *" ||
    fail "a run's result is shown as $(xdotool getwindowname "$result_win")"
xdotool windowfocus --sync "$result_win"
xdotool key ctrl+s
# The dialog comes after Ctrl+S was handled: by then it has written nothing.
earlier_kept() { [ "$(cat "$result")" = "an earlier result" ]; }
save_as_dialog "$result_win" "$result" earlier_kept
saved_as_sed() { sed -f "$files/edit.sed" "$files/in.txt" | cmp -s - "$result"; }
wait_for 50 saved_as_sed || fail "saved result not byte-exact"
wait_for 50 title_is "$result_win" "Ruvex リザルトファイル - out.txt" ||
    fail "the saved result is shown as $(xdotool getwindowname "$result_win")"

quit_app
mapfile -t ws <"$prog/Ruvex.cf2"
[ "${#ws[@]}" -eq 7 ] || fail "workspace has ${#ws[@]} lines"
[ "${ws[0]}" = "$files/edit.sed" ] || fail "workspace line 1: ${ws[0]}"
[ "${ws[1]}" = "$files/in.txt" ] || fail "workspace line 2: ${ws[1]}"
[ "${ws[2]}" = "$result" ] || fail "workspace line 3: ${ws[2]}"
[[ "${ws[6]}" =~ ^3,4,0$ ]] || fail "workspace line 7: ${ws[6]}"
echo "sed run: ok"

# --- Second start: awkward files through Open and Save, and cat over one of them.
awkward="$files/awkward"
kept="$work/kept" # the files as they were made, for comparison
mkdir -p "$awkward" "$kept"
printf 'one\r\ntwo\r\n' >"$kept/crlf.txt"
printf 'one\rtwo\r' >"$kept/lonecr.txt"
printf 'CR LF\r\nLF\nCR\rLF CR\n\r日本語\r\nend' >"$kept/mixed.txt"
printf 'first\nlast line without end' >"$kept/nofinal.txt"
printf '\xff\xfe ok \xe3\x81 \xed\xa0\x80 \xc0\x80\n' >"$kept/invalid.txt"
printf 'a\0b\0\n\0' >"$kept/nul.txt"
: >"$kept/empty.txt"
cp "$kept"/* "$awkward/"

printf 'CAT,cat obj > res,txt\n' >"$prog/Ruvex.cfg"
catResult="$files/cat result.txt"
{
    printf '%s\n%s\n%s\n' "$files/edit.sed" "$files/in.txt" "$catResult"
    printf "$rects"'3,4,0\n'
} >"$prog/Ruvex.cf2"
start_panel

inode() { stat -c %i "$1"; }
replaced() { [ "$(inode "$file")" != "$before" ]; }
# Opens the file in the object window through the file dialog, typing its path there.
open_object() {
    xdotool windowfocus --sync "$object_win"
    xdotool key ctrl+o
    wait_for 100 focused_name_is "開く" || fail "no open dialog for $1"
    dialog_win=$(xdotool getwindowfocus)
    # The name box may hold the last file's name: typing replaces it.
    xdotool key ctrl+a
    xdotool type --delay 5 "$1"
    xdotool key Return
    # Without a window manager the focus goes to the root window once the dialog is gone.
    wait_for 100 dialog_gone || fail "the open dialog did not close for $1"
}

for name in crlf lonecr mixed nofinal invalid nul empty; do
    file="$awkward/$name.txt"
    open_object "$file"
    before=$(inode "$file")
    # Save replaces the file by a new one (its inode changes) once the new one is complete.
    # Without a window manager the panel may take the focus only after a key that came with it
    # (a window shortcut needs an active window): Save is pressed again until it has been done.
    for _ in 1 2 3; do
        xdotool windowfocus --sync "$object_win"
        wait_for 100 focused_is "$object_win" || fail "the object window did not take the focus"
        xdotool key ctrl+s
        wait_for 30 replaced && break
    done
    replaced || fail "$name.txt was not saved (object window: $(xdotool getwindowname "$object_win"))"
    cmp "$kept/$name.txt" "$file" || fail "$name.txt changed through Open and Save"
done
echo "Open and Save of the awkward files: ok"

open_object "$awkward/mixed.txt"
# As with Save above: F5 again while the key came before the panel took the focus.
for _ in 1 2 3; do
    xdotool windowfocus --sync "$script_win"
    wait_for 100 focused_is "$script_win" || fail "the script window did not take the focus"
    xdotool key F5
    wait_for 30 focused_is "$result_win" && break
done
wait_result_window
[ "$(cat "$prog/temp.bat")" = "cat 'Object.\$\$\$' > 'Result.\$\$\$'" ] ||
    fail "temp.bat: $(cat "$prog/temp.bat")"
cmp "$prog/Object.\$\$\$" "$kept/mixed.txt" || fail "Object.\$\$\$ differs from the object"
cmp "$prog/Result.\$\$\$" "$kept/mixed.txt" || fail "Result.\$\$\$ differs from the object"
save_as_dialog "$result_win" "$catResult"
wait_for 50 test -f "$catResult" || fail "the cat result was not saved"
cmp "$catResult" "$kept/mixed.txt" || fail "the saved cat result differs from the object"

quit_app
mapfile -t ws <"$prog/Ruvex.cf2"
[ "${ws[1]}" = "$awkward/mixed.txt" ] || fail "workspace line 2: ${ws[1]}"
[ "${ws[2]}" = "$catResult" ] || fail "workspace line 3: ${ws[2]}"
echo "cat run: ok"

# --- Third start: F5 and Ctrl+Shift+F5 from the object and result windows.
printf 'SED,sed -f scr obj > res,sed\n' >"$prog/Ruvex.cfg"
printf 's/^/>/\n' >"$files/mark.sed"
printf 'one\ntwo\nthree\n' >"$files/three.txt"
{
    printf '%s\n%s\n\n' "$files/mark.sed" "$files/three.txt"
    printf "$rects"'3,4,0\n'
} >"$prog/Ruvex.cf2"
start_panel
result_is() { [ "$(cat "$prog/Result.\$\$\$" 2>/dev/null)" = "$1" ]; }
for _ in 1 2 3; do
    xdotool windowfocus --sync "$object_win"
    wait_for 100 focused_is "$object_win" || fail "the object window did not take the focus"
    xdotool key F5
    wait_for 30 result_is "$(printf '>one\n>two\n>three')" && break
done
result_is "$(printf '>one\n>two\n>three')" || fail "F5 in the object window ran nothing"
wait_result_window
# The object's first line selected, then the selection run from the result window.
xdotool windowfocus --sync "$object_win"
wait_for 100 focused_is "$object_win" || fail "the object window did not take the focus"
xdotool key ctrl+Home shift+Down
for _ in 1 2 3; do
    xdotool windowfocus --sync "$result_win"
    wait_for 100 focused_is "$result_win" || fail "the result window did not take the focus"
    xdotool key ctrl+shift+F5
    wait_for 30 result_is ">one" && break
done
result_is ">one" || fail "Ctrl+Shift+F5 in the result window: $(cat "$prog/Result.\$\$\$")"
[ "$(cat "$prog/Object.\$\$\$")" = "one" ] || fail "Object.\$\$\$: $(cat "$prog/Object.\$\$\$")"
quit_app
echo "F5 and Ctrl+Shift+F5 from the object and result windows: ok"
echo "end-to-end run: ok"
