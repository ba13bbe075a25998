#!/usr/bin/env bash
# One key at the end of a big object (bench_typing) with an assistive tool listening beside the
# same without one, under Xvfb: a private session bus with the accessibility bus (at-spi2-core),
# its status on as a screen reader sets it, and a listener registered for the text's changes
# and caret moves as one registers them, so that Qt's bridge sends every event. Each run prints
# the panel's CPU per key beside a bare QsciScintilla (with the component's own interface), and
# the memory after the keys over the text loaded. The runs alternate.
#   bench/bench_typing_a11y.sh [bench_typing] [MB] [reps] [turns]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=$(realpath "${1:-build/bin/bench_typing}")
mb=${2:-100}
reps=${3:-5}
turns=${4:-1}
. "$here/../tests/e2e/common.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/ruvex bench.XXXXXX")
xvfb_pid="" app_pid="" bus_pid="" a11y_pid=""
trap e2e_cleanup EXIT
start_xvfb
start_a11y_bus
export QT_QPA_PLATFORM=xcb

listen() {
    /usr/bin/python3 - <<'PY' &
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi
listener = Atspi.EventListener.new(lambda event: None)
for kind in ("object:text-changed", "object:text-caret-moved", "object:text-selection-changed",
             "object:state-changed", "focus:"):
    listener.register(kind)
Atspi.event_main()
PY
    app_pid=$! # ended by the cleanup when the script stops early
}

for turn in $(seq "$turns"); do
    for mode in off on; do
        echo "== accessibility $mode (turn $turn)"
        if [ "$mode" = on ]; then
            a11y_enable true
            listen
            "$bench" --sizes "$mb" --line 0 --reps "$reps" --accessibility
            kill "$app_pid"
            wait "$app_pid" 2>/dev/null
            app_pid=""
        else
            a11y_enable false
            "$bench" --sizes "$mb" --line 0 --reps "$reps"
        fi
    done
done
