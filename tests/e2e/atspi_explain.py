#!/usr/bin/python3
# Reads the 説明 pane through the accessibility bus as a screen reader does, while xdotool types
# a sed script and moves the caret in the script window; then F1 on a construct and the help
# window it opens, its title and its text.
#   atspi_explain.py PID SCRIPT_WINDOW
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


def fail(what):
    print("FAIL: " + what, file=sys.stderr)
    sys.exit(1)


def pump(seconds, until):
    """Lets the bus's messages in until the condition holds or the time is over."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        try:
            if until():
                return True
        except GLib.Error:
            pass
        time.sleep(0.05)
    try:
        return until()
    except GLib.Error:
        return False


def walk(node, out, depth=0):
    if node is None or depth > 30:
        return
    try:
        out.append(node)
        for i in range(node.get_child_count()):
            walk(node.get_child_at_index(i), out, depth + 1)
    except GLib.Error:
        pass


def nodes():
    app = find_app(pid)
    if app is None:
        return []
    # What the bus answers now, not what it answered before.
    app.clear_cache()
    found = []
    walk(app, found)
    return found


def showing(node):
    return node.get_state_set().contains(Atspi.StateType.SHOWING)


def described(description):
    """The showing node with this description."""
    for node in nodes():
        try:
            if node.get_description() == description and showing(node):
                return node
        except GLib.Error:
            pass
    return None


def said(description):
    node = described(description)
    return None if node is None else node.get_name()


def key(*keys):
    # To the focus, as the keyboard gives them (a menu's popup takes them there).
    subprocess.run(["xdotool", "key"] + list(keys), check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "30", text], check=True)


def focus():
    subprocess.run(["xdotool", "windowfocus", "--sync", script_win], check=True)


CURRENT = "カーソルの位置の部分の説明"
ERROR = "スクリプトのエラーの位置と理由"

if not pump(30, lambda: any(n.get_role_name() == "text" and n.get_name() == "スクリプト" for n in nodes())):
    fail("no script area on the bus")

# 実行 > 説明 from the keyboard, until the pane shows.
for _ in range(5):
    focus()
    key("alt+r")
    if not pump(5, lambda: any(n.get_role_name() == "menu item" and n.get_name().startswith("説明") and showing(n) for n in nodes())):
        key("Escape")
        continue
    key("x")
    if pump(5, lambda: described(CURRENT) is not None):
        break
if described(CURRENT) is None:
    fail("the 説明 pane did not show")

focus()
type_text("s/a\\+b/X/")
key("Home")
want = "「s」: s: 正規表現に合う部分を置換する"
if not pump(10, lambda: said(CURRENT) == want):
    fail("at the line's start the pane says %r, not %r" % (said(CURRENT), want))
key("Right", "Right", "Right")
want = "「\\+」: 直前の要素の1回以上の繰り返し（GNU 拡張。拡張正規表現の + にあたる）"
if not pump(10, lambda: said(CURRENT) == want):
    fail("on \\+ the pane says %r, not %r" % (said(CURRENT), want))
if described(ERROR) is not None:
    fail("an error is shown for a script sed takes: %r" % said(ERROR))
print("the pane's explanation at the caret: ok")

# F1 on \+: the help window (no browser here) at the quick reference of sed.
key("F1")


def help_frame():
    for node in nodes():
        if node.get_role_name() == "frame" and node.get_name() == "sed クイックリファレンス":
            return node
    return None


if not pump(20, lambda: help_frame() is not None):
    fail("F1 on \\+ opened no window named sed クイックリファレンス")


def contents():
    found = []
    walk(help_frame(), found)
    out = []
    for n in found:
        try:
            out.append((n.get_role_name(), Atspi.Text.get_text(n, 0, -1)))
        except (GLib.Error, TypeError, AttributeError):
            out.append((n.get_role_name(), None))
    return out


def entry_shown():
    return any(t and "直前の要素を1回以上" in t and "GNU 拡張" in t for _, t in contents())


if not pump(10, entry_shown):
    fail("the help window's text lacks the entry of \\+: %r" % [(r, t and t[:60]) for r, t in contents()])
print("F1 on a construct: the help window at sed's quick reference: ok")

# A script sed refuses: the error, located.
focus()
key("ctrl+a")
type_text("s/\\(a/b/")
want = "エラー 1 行 3 文字目: グループの ( が閉じていない"
if not pump(10, lambda: said(ERROR) == want):
    fail("the refused script shows %r, not %r" % (said(ERROR), want))
print("the refused script's located error: ok")
