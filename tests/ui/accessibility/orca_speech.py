#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What Orca says of the window, read from its debug log (orca_launcher.py runs it with a silent
speech server, so the log's "SPEECH OUTPUT" lines are what it would speak). Works the window by
keys (xdotool) and checks:
- after a Receive, Tab through the edit fields: each speaks its name and its whole value;
- F10, Right, Down: "Serial", "Receive", "Send (All)";
- a Receive at 4800 baud: at most 6 announcements, the result last and whole;
- a failed open: the failure text heard;
- Send (Update): the success and the reset heard in one;
- Save as: the window and its field heard again when the dialog closes;
- a value the field cannot hold: Send (Update) refused, the refusal and the field heard;
- Escape with an edit unsent: the question and its Keep button (edit_guard.py).
Also: the feature check boxes' group named as the focus enters it.
Usage: orca_speech.py ORCA_LOG"""

import os
import re
import subprocess
import sys
import tempfile
import time

import pyatspi

import edit_guard

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


class Speech:
    """The utterances in Orca's log, read as they come."""

    def __init__(self, path):
        self.path = path
        self.seen = 0

    def all(self):
        # After the quoted text Orca logs the voice: " voice=..." and a dictionary.
        line = re.compile(r"SPEECH OUTPUT: '(.*?)'(?: voice=\S+)?(?:\[?\{'established'.*)?$")
        with open(self.path, encoding="utf-8", errors="replace") as log:
            return [m.group(1) for m in map(line.search, log) if m]

    def wait_for(self, predicate, limit, what):
        """Waits until predicate holds for the utterances since the last mark."""
        end = time.monotonic() + limit
        while time.monotonic() < end:
            new = self.all()[self.seen:]
            if predicate(new):
                return new
            time.sleep(0.05)
        failures.append("timed out waiting for %s; Orca said %s" % (what, self.all()[self.seen:]))
        return None

    def settle(self, quiet=0.6, limit=15):
        """Waits until Orca has said nothing new for quiet seconds; returns what it said."""
        end = time.monotonic() + limit
        count, since = len(self.all()), time.monotonic()
        while time.monotonic() < end:
            time.sleep(0.05)
            now = len(self.all())
            if now != count:
                count, since = now, time.monotonic()
            elif time.monotonic() - since >= quiet:
                break
        return self.all()[self.seen:]

    def mark(self):
        self.seen = len(self.all())


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "80", *keys], check=True)


def said(new, text):
    return any(u.rstrip() == text or u.rstrip() == text + "." for u in new)


def fields_in_tab_order():
    """Each edit field's name and text, as AT-SPI shows them, in the form's order."""
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "quorvane":
            break
    else:
        raise SystemExit("no quorvane on the accessibility bus")
    out = []

    def walk(obj):
        if obj.getRoleName() == "menu bar":
            return
        s = obj.getState()
        if obj.getRoleName() == "text" and s.contains(pyatspi.STATE_FOCUSABLE):
            out.append((obj.name, obj.queryText().getText(0, -1)))
        for child in obj:
            walk(child)

    walk(app[0])
    return out


def main():
    speech = Speech(sys.argv[1])
    speech.wait_for(lambda new: said(new, "Status statusbar"), 20, "Orca reading the window")
    speech.settle()

    # Shift+Tab from the StatusLine to the last check box: entering its box, Orca names the box.
    speech.mark()
    key("shift+Tab")
    new = speech.wait_for(lambda new: said(new, "Ansage bei PTT-Abfall check box not checked"),
                          5, "the last check box")
    print("Shift+Tab to the last check box: %s" % new)
    check(new is not None and any(u.startswith("Feature Control") for u in new),
          "the check box's group not named: %s" % new)
    key("Tab")
    speech.settle()

    # Serial > Receive at 4800 baud: the start, at most one percentage a quarter, the result last.
    speech.mark()
    key("F10", "Right", "Return")
    result = "Receiving from AVR successful!"
    speech.wait_for(lambda new: said(new, result), 30, "the Receive's result")
    heard = speech.settle(quiet=1.0)
    print("Receive: %s" % heard)
    announced = [u for u in heard if u in ("Receiving from AVR", "25 %", "50 %", "75 %", result)
                 or u.startswith("Connection") or u.startswith("VERSION")]
    check(len(announced) <= 6, "the Receive announced %d texts: %s" % (len(announced), announced))
    check(not any(u.startswith("Connection") for u in heard), "progress texts spoken: %s" % heard)
    check(heard and heard[-1] == result, "the Receive's result is not last: %s" % heard)

    # Tab through the edit fields: each speaks its name, then its whole value.
    fields = fields_in_tab_order()
    for name, value in fields:
        speech.mark()
        key("Tab")
        new = speech.wait_for(lambda new: said(new, name + " text"), 5, "Tab to %r" % name)
        new = speech.settle(quiet=0.3)
        if new is None or name + " text." not in new:
            continue
        after = new[new.index(name + " text.") + 1] if new.index(name + " text.") + 1 < len(new) else ""
        check(after in (value + " selected.", value + "."),
              "%r with %r speaks %r after its name" % (name, value, after))
        if name == "Timeout (1/10 s)":
            print("Tab to %s: %s" % (name, new))

    # F10, Right, Down: each key speaks the menu or item it reached.
    walk = []
    # Right says the next menu's name, then its highlighted item, never the form's control
    # behind the menus.
    for k, expected in (("F10", ["File"]), ("Right", ["Serial", "Receive"]),
                        ("Down", ["Send (All)"])):
        speech.mark()
        key(k)
        speech.wait_for(lambda new: said(new, expected[-1]), 5, "%s to %s" % (k, expected))
        new = speech.settle(quiet=0.3)
        walk.append((k, new))
        for text in expected:
            check(said(new, text), "%s: %r not heard, only %s" % (k, text, new))
        spoken = [u.rstrip(".") for u in new or []]
        at = [spoken.index(text) for text in expected if text in spoken]
        check(at == sorted(at), "%s: not in the order %s: %s" % (k, expected, new))
        check(not any(u.endswith(" text.") for u in new), "%s: a field read: %s" % (k, new))
    print("Menu walk: %s" % walk)
    key("Escape")
    key("Escape")
    speech.settle()

    # A port that does not open: Com 2 names no device; its failure is heard whole, last. (The
    # Receive before closed COM1; a command job would leave it open, and a port chosen then
    # takes effect only after the next transfer.)
    for k in ("F10", "Right", "Down", "Down", "Down", "Right", "Down"):
        speech.mark()
        key(k)
        print("  %s: %s" % (k, speech.settle(quiet=0.3)))
    key("Return")
    speech.settle()
    speech.mark()
    key("F10", "Right", "Return")
    speech.wait_for(lambda new: any(u.startswith("Error opening COM2") for u in new), 20,
                    "the failed open")
    heard = speech.settle(quiet=1.0)
    print("Failed open: %s" % heard)
    check(heard and heard[-1].startswith("Error opening COM2"),
          "the failure is not last: %s" % heard)

    # Back to Com 1.
    for k in ("F10", "Right", "Down", "Down", "Down", "Right"):
        speech.mark()
        key(k)
        speech.settle(quiet=0.3)
    key("Return")
    speech.settle()

    # Send (Update) of a changed field (the last, Quarzfrequenz): the success and the reset
    # heard, in one.
    speech.mark()
    key("7", "7")
    speech.settle(quiet=0.3)
    speech.mark()
    key("F10", "Right", "Down", "Down", "Return")
    both = "Sending to AVR successful! Reset executed"
    speech.wait_for(lambda new: said(new, both), 20, "the send's success and reset")
    heard = speech.settle(quiet=1.0)
    print("Send (Update): %s" % heard)
    check(heard and heard[-1].rstrip(".") == both, "the send's result is not last: %s" % heard)

    # File > Save as: once the dialog closes, the window and the field with the focus are heard
    # again (the window takes the keyboard back from the dialog).
    with tempfile.TemporaryDirectory() as folder:
        target = os.path.join(folder, "saved.eep")
        speech.mark()
        key("F10", "Down", "Down", "Return")
        speech.wait_for(lambda new: any(u.startswith("Save As dialog") for u in new), 10,
                        "the save dialog")
        speech.settle(quiet=0.3)
        key("ctrl+a")
        subprocess.run(["xdotool", "type", "--delay", "40", target], check=True)
        speech.settle(quiet=0.3)
        speech.mark()
        key("Return")
        speech.wait_for(lambda new: said(new, "Quarzfrequenz text"), 10, "the field after Save as")
        heard = speech.settle()
        print("Save as: %s" % heard)
        check(os.path.exists(target), "Save as wrote no %s" % target)

    edit_guard.hear_refusal(speech, key, check)
    edit_guard.hear_quit(speech, key, check)
    for failure in failures:
        print("FAIL: " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
