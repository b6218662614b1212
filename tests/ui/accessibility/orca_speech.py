#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What Orca says of the window, read from its debug log (orca_launcher.py runs it with a silent
speech server, so the log's "SPEECH OUTPUT" lines are what it would speak). Works the window by
keys (xdotool) and checks:
- after a Receive, Tab through the edit fields: each speaks its name and its whole value;
- F10, Right, Down: "Serial", "Receive", "Send (All)";
- a Receive at 4800 baud: at most 6 announcements, the result last and whole;
- the start-up line once; Tab: at most three utterances a field, its name first;
- a failed Send (Update) on a missing port: the failure heard once;
- Send (Update): its start, no percentage, the success and the reset in one, once;
- a Receive that changes the focused field: its text whole or not at all;
- Save as: the window and its field heard again when the dialog closes, and where it saved;
- Open with a typed name: no trap, its result heard, Exit reachable; a broken file's error;
- no "unselected" anywhere.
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


RECEIVED = "Receiving from AVR successful!"


def receive(speech, quiet):
    """Serial > Receive by keys; what Orca said until quiet seconds after the result."""
    speech.mark()
    key("F10", "Right", "Return")
    speech.wait_for(lambda new: said(new, RECEIVED), 30, "the Receive's result")
    return speech.settle(quiet=quiet)


def tab_through_fields(speech):
    """After a Receive, Tab through the edit fields: each says its name first, then its whole
    value, in at most three utterances (name, value, description)."""
    for name, value in fields_in_tab_order():
        speech.mark()
        key("Tab")
        speech.wait_for(lambda new: said(new, name + " text"), 5, "Tab to %r" % name)
        new = speech.settle(quiet=0.3)
        if name == "Timeout (1/10 s)":
            print("Tab to %s: %s" % (name, new))
        if not check(new and new[0] == name + " text.", "Tab to %r: %s" % (name, new)):
            continue
        check(len(new) <= 3, "Tab to %r said %d things: %s" % (name, len(new), new))
        after = new[1] if len(new) > 1 else ""
        check(after in (value + " selected.", value + "."),
              "%r with %r speaks %r after its name" % (name, value, after))


def failed_send_on_missing_port(speech):
    """Com 2 names no device: a Send (Update) there says its failure once, whole, last."""
    speech.mark()
    key("F10", "Right", "Down", "Down", "Return")
    speech.wait_for(lambda new: any(u.startswith("Error opening COM2") for u in new), 20,
                    "the failed open")
    heard = speech.settle(quiet=1.5)
    print("Failed send: %s" % heard)
    failures_heard = [u for u in heard if u.startswith("Error opening COM2")]
    check(len(failures_heard) == 1, "the failure heard %d times: %s" % (len(failures_heard), heard))
    check(heard and heard[-1].startswith("Error opening COM2"),
          "the failure is not last: %s" % heard)
    check(not any(u.startswith("Sending to AVR") for u in heard),
          "a send that never opened its port said more: %s" % heard)


def send_update_once(speech):
    """Send (Update) of a few bytes: its start, no percentage, its result and the reset once;
    nothing of the failed job before it."""
    speech.mark()
    key("F10", "Right", "Down", "Down", "Return")
    both = "Sending to AVR successful! Reset executed"
    speech.wait_for(lambda new: said(new, both), 20, "the send's success and reset")
    heard = speech.settle(quiet=1.5)
    print("Send (Update): %s" % heard)
    check(heard and heard[-1].rstrip(".") == both, "the send's result is not last: %s" % heard)
    check([u.rstrip(".") for u in heard].count(both) == 1, "the result twice: %s" % heard)
    check([u.rstrip(".") for u in heard].count("Sending to AVR") == 1,
          "the start not heard once: %s" % heard)
    check(not any(u.endswith("%") for u in heard), "a short send said percentages: %s" % heard)
    check(not any("Error" in u for u in heard), "the failure before spoken again: %s" % heard)


def refresh_of_the_focused_field(speech):
    """A Receive while the focus is in a field whose text it changes (7 to 77, where a change
    told in steps is the one 7 added): the new text is heard whole or not at all, never a part
    of it, nor its selection on its own."""
    key("ctrl+a", "7")
    speech.settle(quiet=0.3)
    heard = receive(speech, 1.5)
    print("Refresh of the focused field: %s" % heard)
    start = next((i for i, u in enumerate(heard) if u.rstrip(".") == "Receiving from AVR"), None)
    if not check(start is not None, "the Receive's start not heard: %s" % heard):
        return
    for u in heard[start + 1:]:
        spoken = u.rstrip(".").removesuffix(" selected").strip()
        check(spoken == "77" or spoken not in "77" or not spoken,
              "a part of the refreshed text spoken: %r in %s" % (u, heard))
        check(u.rstrip(".") != "selected", "the selection spoken on its own: %s" % heard)
    check([u.rstrip(".") for u in heard].count(RECEIVED) == 1, "the result not once: %s" % heard)


def open_by_typed_name(speech, saved, folder):
    """File > Open with a typed name, confirmed by Return: the dialog leaves no trap, the result
    is heard as the StatusLine shows it, Exit is reachable by the keyboard. Then a file that
    cannot be read: its error heard once."""
    broken = os.path.join(folder, "broken.eep")
    with open(broken, "w") as f:
        f.write("no records here\n")
    for path, expected in ((saved, "VERSION 2.3.1"), (broken, "Error on open of file")):
        speech.mark()
        key("F10", "Down", "Return")
        speech.wait_for(lambda new: any(u.startswith("Open File dialog") or u.startswith("Open")
                                        and "dialog" in u for u in new), 10, "the open dialog")
        speech.settle(quiet=0.3)
        key("ctrl+a")
        subprocess.run(["xdotool", "type", "--delay", "40", path], check=True)
        speech.settle(quiet=0.5)
        speech.mark()
        key("Return")
        speech.wait_for(lambda new: said(new, expected), 10, "Open's result %r" % expected)
        heard = speech.settle(quiet=1.0)
        print("Open %s: %s" % (os.path.basename(path), heard))
        check([u.rstrip(".") for u in heard].count(expected) == 1,
              "Open's result %r not heard once: %s" % (expected, heard))
        check(any(u.endswith(" text.") for u in heard), "no field has the focus: %s" % heard)
        # Tab reaches the form's next control; F10 and the arrows reach Exit.
        speech.mark()
        key("Tab")
        check(speech.wait_for(lambda new: len(new) > 0, 5, "Tab after Open") is not None,
              "Tab said nothing after Open")
        speech.settle(quiet=0.3)
        key("shift+Tab")
        speech.settle(quiet=0.3)
        speech.mark()
        key("F10", "Up")
        check(speech.wait_for(lambda new: said(new, "Exit"), 5, "Exit after Open") is not None,
              "Exit not reached after Open")
        key("Escape", "Escape")
        speech.settle(quiet=0.3)


def main():
    speech = Speech(sys.argv[1])
    speech.wait_for(lambda new: said(new, "Status statusbar"), 20, "Orca reading the window")
    heard = speech.settle()
    print("Start: %s" % heard)
    credit = [u for u in heard if u.startswith("Created by")]
    check(len(credit) == 1, "the start-up line spoken %d times: %s" % (len(credit), heard))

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
    heard = receive(speech, 1.0)
    result = RECEIVED
    print("Receive: %s" % heard)
    announced = [u for u in heard if u in ("Receiving from AVR", "25 %", "50 %", "75 %", result)
                 or u.startswith("Connection") or u.startswith("VERSION")]
    check(len(announced) <= 6, "the Receive announced %d texts: %s" % (len(announced), announced))
    check(not any(u.startswith("Connection") for u in heard), "progress texts spoken: %s" % heard)
    check(heard and heard[-1] == result, "the Receive's result is not last: %s" % heard)

    tab_through_fields(speech)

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
    failed_send_on_missing_port(speech)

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
    send_update_once(speech)
    refresh_of_the_focused_field(speech)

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
        speech.wait_for(lambda new: said(new, "Saved to " + target), 10, "where Save as saved")
        heard = speech.settle()
        print("Save as: %s" % heard)
        check(os.path.exists(target), "Save as wrote no %s" % target)
        check([u.rstrip(".") for u in heard].count("Saved to " + target) == 1,
              "Save as told %s" % heard)
        open_by_typed_name(speech, target, folder)

    check(not any("unselected" in u for u in speech.all()),
          "a selection dropped was spoken: %s" % [u for u in speech.all() if "unselected" in u])
    edit_guard.hear_refusal(speech, key, check)
    edit_guard.hear_quit(speech, key, check)
    for failure in failures:
        print("FAIL: " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
