#!/usr/bin/python3
# Reads the panel's text areas through the accessibility bus as a screen reader does, types
# through xdotool and checks what the bus tells and answers after it.
#   atspi_text.py PID SCRIPT_WINDOW EXPECTED_SCRIPT_FILE EXPECTED_OBJECT_FILE
# Offsets are UTF-16 units, as Qt gives them: the expected texts here hold characters of four
# bytes only where the test counts them as two.
import subprocess
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

from atspi_app import find_app  # noqa: E402

warnings.simplefilter("ignore", DeprecationWarning)

pid = int(sys.argv[1])
script_win = sys.argv[2]
script = open(sys.argv[3], "rb").read().decode("utf-8")
obj = open(sys.argv[4], "rb").read().decode("utf-8")


def fail(what):
    print("FAIL: " + what, file=sys.stderr)
    sys.exit(1)


def units(s):
    return len(s.encode("utf-16-le")) // 2


def pump(seconds, until=lambda: False):
    """Lets the bus's messages in until the condition holds or the time is over."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        if until():
            return True
        time.sleep(0.02)
    return until()


def texts(node, out, depth=0):
    if node is None or depth > 25:
        return
    try:
        if node.get_role_name() == "text":
            out.append(node)
        for i in range(node.get_child_count()):
            texts(node.get_child_at_index(i), out, depth + 1)
    except GLib.Error:
        pass


def area(name):
    app = find_app(pid)
    found = []
    texts(app, found)
    for node in found:
        if node.get_name() == name:
            return node
    return None


heard = []


def on_event(event):
    heard.append((event.type, event.detail1, event.detail2, event.any_data))


listener = Atspi.EventListener.new(on_event)
listener.register("object:text-changed")
listener.register("object:text-caret-moved")

if not pump(30, lambda: area("スクリプト") is not None):
    names = []
    found = []
    texts(find_app(pid), found)
    for node in found:
        names.append(node.get_name())
    fail("no text area named スクリプト among %r (application found: %s)" % (names, find_app(pid) is not None))

s = area("スクリプト")
for name in ("オブジェクト", "結果"):
    if area(name) is None:
        fail("no text area named " + name)


def text_of(node):
    return Atspi.Text.get_text(node, 0, -1)


def count_of(node):
    return Atspi.Text.get_character_count(node)


if not pump(20, lambda: text_of(s) == script):
    fail("the script area reads %r, not %r" % (text_of(s), script))
if count_of(s) != units(script):
    fail("the script's character count %d, not %d" % (count_of(s), units(script)))

# The object: a long line shown in pieces, read in the text's terms.
o = area("オブジェクト")
if not pump(30, lambda: count_of(o) == units(obj)):
    fail("the object's character count %d, not %d" % (count_of(o), units(obj)))
mid = units(obj) // 2
got = Atspi.Text.get_text(o, mid, mid + 50)
if got != obj[mid:mid + 50]:
    fail("the object's text at %d: %r, not %r" % (mid, got, obj[mid:mid + 50]))


def key(*keys):
    subprocess.run(["xdotool", "key", "--window", script_win] + list(keys), check=True)


def caret():
    return Atspi.Text.get_caret_offset(s)


def selection():
    r = Atspi.Text.get_selection(s, 0)
    return (r.start_offset, r.end_offset)


# The caret to the end, then a selection of the last two characters (one of four bytes: two
# units) from the keyboard.
subprocess.run(["xdotool", "windowfocus", "--sync", script_win], check=True)
Atspi.Component.grab_focus(s)
end = units(script)
for _ in range(5):
    key("ctrl+End")
    if pump(3, lambda: caret() == end):
        break
if caret() != end:
    fail("the caret after Ctrl+End is at %d, not %d" % (caret(), end))
key("shift+Left", "shift+Left")
last = script[-2:]
want = (end - units(last), end)
if not pump(10, lambda: selection() == want):
    fail("the selection is %r, not %r" % (selection(), want))
# Qt 6.4 answers the older call only (GetTextAtOffset).
line = Atspi.Text.get_text_at_offset(s, end - 1, Atspi.TextBoundaryType.LINE_START)
line_start = script.rfind("\n") + 1
if (line.content, line.start_offset) != (script[line_start:], units(script[:line_start])):  # noqa: E501
    fail("the last line reads %r at %d" % (line.content, line.start_offset))

# A typed key: the text, the count, the caret, and the change told at its offset.
key("End")
pump(10, lambda: caret() == end and selection()[0] == selection()[1])
del heard[:]
key("Z")
if not pump(10, lambda: text_of(s) == script + "Z"):
    fail("after the key the script reads %r" % text_of(s))
if count_of(s) != end + 1 or not pump(5, lambda: caret() == end + 1):
    fail("after the key: count %d, caret %d" % (count_of(s), caret()))
inserted = lambda: [e for e in heard if e[0].startswith("object:text-changed:insert")]  # noqa: E731
if not pump(10, lambda: inserted() and any(e[0] == "object:text-caret-moved" and e[1] == end + 1 for e in heard)):
    fail("the bus told %r" % heard)
e = inserted()[0]
if (e[1], e[2], e[3]) != (end, 1, "Z"):
    fail("the insert was told as %r, not at %d" % (e, end))
del heard[:]
key("BackSpace")
removed = lambda: [e for e in heard if e[0].startswith("object:text-changed:delete")]  # noqa: E731
if not pump(10, lambda: removed() and text_of(s) == script):
    fail("after Backspace the script reads %r, the bus told %r" % (text_of(s), heard))
if (removed()[0][1], removed()[0][3]) != (end, "Z"):
    fail("the removal was told as %r" % (removed()[0],))
print("read through the bus: ok")
