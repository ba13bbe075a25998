#!/usr/bin/python3
# A page tab of the panel as the accessibility bus tells it, the first whose name starts with
# PREFIX: "where" prints its middle on the screen, "X Y", for xdotool to click; "selected" waits
# until it is the current tab; "name" prints its name.
#   atspi_tab.py PID PREFIX where|selected|name
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

from atspi_app import find_app  # noqa: E402

warnings.simplefilter("ignore", DeprecationWarning)

pid = int(sys.argv[1])
prefix = sys.argv[2]
mode = sys.argv[3]


def tab(node, depth=0):
    if node is None or depth > 25:
        return None
    try:
        if node.get_role_name() == "page tab" and (node.get_name() or "").startswith(prefix):
            return node
        for i in range(node.get_child_count()):
            found = tab(node.get_child_at_index(i), depth + 1)
            if found is not None:
                return found
    except GLib.Error:
        pass
    return None


end = time.monotonic() + 10
while time.monotonic() < end:
    found = tab(find_app(pid))
    if found is not None and mode == "name":
        print(found.get_name())
        sys.exit(0)
    if found is not None and mode == "selected":
        # Qt's bridge tells the current tab as the focused one.
        if found.get_state_set().contains(Atspi.StateType.FOCUSED):
            sys.exit(0)
    if found is not None and mode == "where":
        box = found.get_extents(Atspi.CoordType.SCREEN)
        if box.width > 0 and box.height > 0:
            print(box.x + box.width // 2, box.y + box.height // 2)
            sys.exit(0)
    time.sleep(0.1)
print("FAIL: no page tab named " + prefix + "... (" + mode + ")", file=sys.stderr)
sys.exit(1)
