#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own (DEVELOPING.md, Layers).
# A part may include its own part and any part of a lower rank; parts of one rank stay apart.
set -euo pipefail
cd "$(dirname "$0")/.."

rank() {
    case "$1" in
    core) echo 0 ;;
    settings | run | print) echo 1 ;;
    ui) echo 2 ;; # ui/messages.*: the words, below every room
    ui/editor) echo 3 ;;
    ui/views | ui/commands) echo 4 ;;
    ui/windows) echo 5 ;;
    ui/app) echo 6 ;;
    *) echo 99 ;;
    esac
}

# The part a path under src/ belongs to: "ui/editor" for src/ui/editor/x.h, "core" for
# src/core/x.h, "ui" for src/ui/messages.h.
partOf() {
    local rel=${1#src/}
    local dir=${rel%/*}
    [ "$dir" = "$rel" ] && dir=""
    echo "$dir"
}

status=0
while IFS= read -r -d '' file; do
    own=$(partOf "$file")
    ownRank=$(rank "$own")
    while IFS= read -r header; do
        part=$(partOf "src/$header")
        [ "$part" = "$own" ] && continue
        if [ "$(rank "$part")" -ge "$ownRank" ]; then
            echo "layercheck: $file includes \"$header\" ($part is not below $own)" >&2
            status=1
        fi
    done < <(sed -n 's/^#include "\(\(core\|settings\|run\|print\|ui\)\/[^"]*\)".*/\1/p' "$file")
done < <(find src -mindepth 2 \( -name '*.cpp' -o -name '*.h' \) -print0)

# What runs, what it reads and what it keeps know no widget: Qt Core (and Network) only below the
# print and ui layers, so that their logic is tested without a display.
while IFS= read -r -d '' file; do
    if grep -nE '^#include <(QtWidgets/|QtGui/|Q(Widget|Application|MainWindow|Dialog|Action|Label|MessageBox|AbstractButton|PushButton|ToolButton|LineEdit|ComboBox|MenuBar|Menu|StatusBar|Gui(Application)?|Painter|Font|Color|Image|Pixmap|Icon|KeyEvent|Clipboard)\b)|^#include <Qsci/' "$file" >&2; then
        echo "layercheck: $file includes a widget or GUI header (only Qt Core below print and ui)" >&2
        status=1
    fi
done < <(find src/core src/run src/settings \( -name '*.cpp' -o -name '*.h' \) -print0)
# The editing component's own messages speak the buffer's positions, the view's breaks counted:
# only ui/editor sends them; everything above asks a TextArea in the text's terms.
if grep -rn --include='*.cpp' --include='*.h' 'SendScintilla' src | grep -v '^src/ui/editor/' >&2; then
    echo "layercheck: SendScintilla outside src/ui/editor (use the TextArea members)" >&2
    status=1
fi
# Nor does anything above name the component itself (its types, messages, notices or
# constants): a TextArea offers what the views and windows need in its own terms.
if grep -rnE --include='*.cpp' --include='*.h' '\bQsci[A-Z]|<Qsci/|\bSCI_[A-Z]|\bSCN_[A-Z]|\bSC_[A-Z]' src |
    grep -v '^src/ui/editor/' >&2; then
    echo "layercheck: the editing component named outside src/ui/editor (use the TextArea members)" >&2
    status=1
fi
# The editor's headers that bring the component's own (directly or through another of them)
# stay in ui/editor: above it, the compiler knows no component type to call.
bearing=$(grep -l '^#include <Qsci/' src/ui/editor/*.h || true)
while :; do
    more=$bearing
    for h in $bearing; do
        more="$more $(grep -l "^#include \"ui/editor/${h##*/}\"" src/ui/editor/*.h || true)"
    done
    more=$(echo "$more" | tr ' ' '\n' | sed '/^$/d' | sort -u)
    [ "$more" = "$bearing" ] && break
    bearing=$more
done
for h in $bearing; do
    if grep -rn --include='*.cpp' --include='*.h' "^#include \"ui/editor/${h##*/}\"" src |
        grep -v '^src/ui/editor/' >&2; then
        echo "layercheck: ${h#src/} names the editing component: include it only in src/ui/editor" >&2
        status=1
    fi
done
exit $status
