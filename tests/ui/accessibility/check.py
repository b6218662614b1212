#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads the running window through AT-SPI as a screen reader does, then does a whole job with
the keyboard alone: Serial > Receive, a changed field, Serial > Send (Update), Escape
and the question it asks (edit_guard.py).

Checks: every input control has a role and a name, the names and descriptions agree with the
parameter table as `quorvane-cli show --keys` prints it, the High/Low pairs are radio buttons in
named groups, the check boxes sit in the Feature Control group, the StatusLine is the status bar,
Tab reaches the controls in their order and no field it leaves reports its selection, the focus
stays in the menus while they are open, a transfer shows the status bar's notification at most
five times (start, three quarters, result) with the result last and no text change of its own,
and a pair set by Space reports both buttons' states. What each announcement says is heard by
orca_speech.py."""

import argparse
import re
import subprocess
import sys
import time
import traceback

import pyatspi
from gi.repository import GLib

import edit_guard

# The readouts are not in the table: their labels and units on screen.
READOUTS = {
    "RogerBeep Frequenz": "Hz",
    "RogerBeep Dauer": "ms",
    "Morse-Punkt Frequenz": "Hz",
    "Morse-Punkt Dauer": "ms",
}

# Tab from the StatusLine: the edit fields top to bottom, the pairs row by row (High before Low),
# then the checkboxes; the readouts are left out.
TAB_ORDER = [
    "Status",
    "Timeout (1/10 s)", "Ansagewiderholzeit (1/10 s)", "Ansagesteuerzeit (1/10 s)",
    "Ansagezeit (1/10 s)", "Zeit bis Ansage (1/10 s)", "Ereignisse bis Ansage",
    "Zeit bis Rogerbeep (1/10 s)", "PTT Abfallverzögerung (1/10 s)",
    "Dauer einer RogerBeep-Halbperiode", "RogerBeep-Control", "Anzahl der RogerBeep-Halbperioden",
    "Startverzögerung (1/10 s)", "Squelch Offen ohne Verzögerung (1/10 s)",
    "Mindestzeit Squelch offen (1/10 s)", "DTMF-Pin-Code", "DTMF Timeout Zeichen",
    "DTMF Timeout Fehleingabe", "Portaktivierung PB3-PB5", "Morsekennung",
    "Zeit bis Morsekennung", "Morsezeit bis PTT aus", "Dauer einer Morsebeep-Halbperiode",
    "MorseBeep Control", "Morse-Punktdauer einer Halbperiode", "Quarzfrequenz",
    "Squelch High", "Squelch Low", "Ansage High", "Ansage Low", "PTT High", "PTT Low",
    "1750 Hz High", "1750 Hz Low",
    "1750 Hz", "Ansage", "Bakenkennung", "DTMF", "CW", "Ansage bei PTT-Abfall",
]

INPUT_ROLES = {"text", "status bar", "radio button", "check box"}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


class Failed(Exception):
    pass


def states(obj):
    return {pyatspi.stateToString(s) for s in obj.getState().getStates()}


def text_of(obj):
    return obj.queryText().getText(0, -1)


def find_application(name, limit=20):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name and app.childCount > 0:
                return app
        time.sleep(0.1)
    raise Failed("no application %r on the accessibility bus" % name)


def form_objects(dialog):
    """Every object of the dialog outside its menu bar, with its parent."""
    out = []

    def walk(obj, parent):
        if obj.getRoleName() == "menu bar":
            return
        out.append((obj, parent))
        for child in obj:
            walk(child, obj)

    walk(dialog, None)
    return out


def read_table(cli):
    """key, allowed values and label of each row, as quorvane-cli shows them."""
    rows = []
    listing = subprocess.run([cli, "show", "--keys"], check=True, capture_output=True,
                             text=True).stdout
    for line in listing.splitlines():
        key, allowed, label = re.split(r"\s{2,}", line.strip())
        rows.append((key, allowed, label))
    check(len(rows) == 35, "the table has %d rows, not 35" % len(rows))
    return rows


def check_tree(app, table):
    dialog = app[0]
    objects = form_objects(dialog)
    inputs = [(o, p) for o, p in objects if o.getRoleName() in INPUT_ROLES]
    named = [o for o, _ in inputs if o.name]
    print("Named input controls: %d of %d" % (len(named), len(inputs)))
    check(len(inputs) == 44, "%d input controls, not 44" % len(inputs))
    check(len(named) == len(inputs), "nameless: %s" %
          [o.getRoleName() for o, _ in inputs if not o.name])

    def one(role, name):
        found = [(o, p) for o, p in objects if o.getRoleName() == role and o.name == name]
        if not check(len(found) == 1, "%d %s named %r, not 1" % (len(found), role, name)):
            return None, None
        return found[0]

    for key, allowed, label in table:
        if allowed == "High|Low":
            group, _ = one("panel", label)
            if group is None:
                continue
            caption = label.removeprefix("Aktivpegel ")
            buttons = [(c.getRoleName(), c.name) for c in group]
            check(buttons == [("radio button", caption + " High"), ("radio button", caption + " Low")],
                  "group %r holds %s" % (label, buttons))
        elif allowed == "on|off":
            box, parent = one("check box", label.removeprefix("Feature Control "))
            if box is not None:
                check(parent.getRoleName() == "panel" and parent.name == "Feature Control",
                      "check box %r sits in %s %r" % (box.name, parent.getRoleName(), parent.name))
        else:
            field, _ = one("text", label)
            if field is None:
                continue
            characters = re.fullmatch(r"text of 0 to (\d+) characters", allowed)
            if characters:
                expected = "up to %s characters" % characters.group(1)
                check(field.description == expected,
                      "%r: description %r, not %r" % (label, field.description, expected))
            else:
                check(re.fullmatch(r"(.+, )?" + re.escape(allowed), field.description),
                      "%r: description %r does not end in %r" % (label, field.description, allowed))
            s = states(field)
            check("focusable" in s and "read only" not in s, "%r: states %s" % (label, s))

    for label, unit in READOUTS.items():
        readout, _ = one("text", label)
        if readout is None:
            continue
        s = states(readout)
        check(readout.description == unit, "%r: description %r" % (label, readout.description))
        check("read only" in s and "focusable" not in s, "readout %r: states %s" % (label, s))

    # The main window, as Orca's status-bar command needs it, and the status bar in it with its
    # notification of the last text announced.
    check(dialog.getRoleName() == "frame", "the window's role is %s" % dialog.getRoleName())
    status, _ = one("status bar", "Status")
    if status is not None:
        check("read only" in states(status), "the StatusLine is not read-only")
        notices = [(c.getRoleName(), c.name) for c in status]
        check(notices == [("notification", text_of(status))],
              "the status bar holds %s, not its text's notification" % notices)
    return status


def print_examples(app, status):
    """What the tree shows, for the report."""
    objects = form_objects(app[0])
    for name in ["Timeout (1/10 s)", "Morsekennung", "Quarzfrequenz", "RogerBeep Frequenz"]:
        obj = next(o for o, _ in objects if o.name == name and o.getRoleName() == "text")
        print("  %s %r, description %r, value %r" % (obj.getRoleName(), obj.name, obj.description,
                                                     text_of(obj)))
    group = next(o for o, _ in objects if o.name == "Aktivpegel Squelch")
    print("  %s %r:" % (group.getRoleName(), group.name))
    for button in group:
        print("    %s %r%s" % (button.getRoleName(), button.name,
                               ", checked" if "checked" in states(button) else ""))
    print("  %s %r, text %r" % (status.getRoleName(), status.name, text_of(status)))


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "40", *keys], check=True)


def walk(app, status, emulator_log, focus, announced, checked, notices, field_changes,
         left_selections):
    """The keyboard walk as a generator: each yield is (condition, seconds, what it waits for)."""
    def focused_is(name):
        return lambda: focus and focus[-1][1] == name

    def reached(name):
        # Menus: the window takes the focus back for a moment while one popup replaces another.
        start = len(focus)
        return lambda: name in [n for _, n in focus[start:]]

    def status_is(text):
        return lambda: text_of(status) == text

    # The StatusLine holds the focus at start; Tab goes round the form and back to it.
    yield (lambda: "focused" in states(status), 10, "the StatusLine's focus at start")
    order = ["Status"]
    for expected in TAB_ORDER[1:] + ["Status"]:
        key("Tab")
        yield (focused_is(expected), 5, "Tab to %r (so far %s)" % (expected, order))
        order.append(focus[-1][1])
    check(order == TAB_ORDER + ["Status"], "Tab order %s" % order)
    # A field the focus leaves drops its selection without a word ("Text unselected." in Orca).
    check(not left_selections, "fields left by Tab reported their selection: %s"
          % sorted(set(left_selections)))

    # Serial > Receive by keys: F10 opens File, Right goes on to Serial, Receive is its first item.
    # While the menus are open the focus stays in them: none goes back to the form's control.
    del announced[:], notices[:], field_changes[:]
    start = len(focus)
    menu = reached("File")
    key("F10")
    yield (menu, 5, "F10 to the File menu")
    item = reached("Receive")
    key("Right")
    yield (item, 5, "Right to Serial > Receive")
    in_menus = [f for f in focus[start:]]
    check(all(role in ("menu item", "menu", "menu bar", "popup menu") for role, _ in in_menus),
          "the focus left the menus while they were open: %s" % in_menus)
    key("Return")
    yield (status_is("Receiving from AVR successful!"), 20, "the Receive's result")
    notice = status[0]
    yield (lambda: notice.name == "Receiving from AVR successful!", 5, "the result announced")
    check_announcement_count("Receive", notices)
    # The StatusLine's own text changes say nothing: the announcements tell the listener; the
    # form's own fill says nothing either, or it would flood the screen reader.
    check(not announced, "the status bar reported %d text changes" % len(announced))
    check(not field_changes, "the Receive's form fill announced %d field changes: %s"
          % (len(field_changes), sorted(set(field_changes))))

    # A changed field: Tab puts the focus on the Timeout field with its text selected.
    key("Tab")
    yield (focused_is("Timeout (1/10 s)"), 5, "Tab to the Timeout field")
    field = next(o for o, _ in form_objects(app[0])
                 if o.name == "Timeout (1/10 s)" and o.getRoleName() == "text")
    check(text_of(field) == "1800", "Timeout after the Receive: %r" % text_of(field))
    key("ctrl+a", "1", "2", "0", "0")
    yield (lambda: text_of(field) == "1200", 5, "1200 typed into the Timeout field")

    # Serial > Send (Update): the third item of Serial; only the two bytes of Timeout go out.
    # Each key waits for the menu or item the one before it opened.
    del notices[:]
    for press, name in [("F10", "File"), ("Right", "Receive"), ("Down", "Send (All)"),
                        ("Down", "Send (Update)")]:
        item = reached(name)
        key(press)
        yield (item, 5, "%s to %r on the way to Serial > Send (Update)" % (press, name))
    key("Return")
    yield (status_is("Reset executed"), 20, "the send and the reset after it")
    both = "Sending to AVR successful! Reset executed"
    yield (lambda: notice.name == both, 5, "the success and the reset announced")
    check_announcement_count("Send (Update)", notices)
    with open(emulator_log, encoding="latin-1") as log:
        writes = re.findall(r"!([0-9A-F]{2}=[0-9A-F]{2})", log.read())
    check(writes == ["01=B0", "02=04"], "Send (Update) wrote %s, not 01=B0 and 02=04" % writes)

    # A pair by keys: Space on Squelch Low sets it and clears Squelch High, and the screen reader
    # hears of both.
    for _ in range(len(TAB_ORDER)):
        if focus[-1][1] == "Squelch Low":
            break
        before = len(focus)
        key("Tab")
        yield (lambda: len(focus) > before, 5, "Tab towards Squelch Low")
    del checked[:]
    key("space")
    yield (lambda: ("Squelch Low", 1) in checked and ("Squelch High", 0) in checked, 5,
           "Squelch Low checked and Squelch High cleared, announced")
    group = next(o for o, _ in form_objects(app[0]) if o.name == "Aktivpegel Squelch")
    check([("checked" in states(b)) for b in group] == [False, True],
          "after Space on Squelch Low: %s" % [(b.name, sorted(states(b))) for b in group])

    # The pair's change is sent nowhere: the quit asks first.
    yield from edit_guard.walk_quit(app, focus, key, check)


def check_announcement_count(job, notices):
    """At most the start, three quarters and the result."""
    print("%s: %d announcements" % (job, len(notices)))
    check(1 <= len(notices) <= 5, "%s: %d announcements" % (job, len(notices)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--emulator-log", required=True)
    args = parser.parse_args()

    app = find_application("quorvane")
    table = read_table(args.cli)
    status = check_tree(app, table)
    if status is None:
        raise Failed("no StatusLine")
    print_examples(app, status)

    focus = []
    announced = []
    checked = []
    notices = []  # the StatusLine's notification shown anew
    field_changes = []  # text changes of edit fields without the focus
    left_selections = []  # selection changes of edit fields without the focus

    def on_event(event):
        if event.host_application is None or event.host_application.name != "quorvane":
            return
        if event.type.startswith("object:state-changed:focused") and event.detail1 == 1:
            focus.append((event.source.getRoleName(), event.source.name))
        elif event.type.startswith("object:state-changed:checked"):
            checked.append((event.source.name, event.detail1))
        elif event.type.startswith("object:state-changed:showing") and event.detail1 == 1:
            # Each announcement renames the status bar's notification and shows it anew. Its
            # name is read when the event is handled, by then maybe renamed again: what each
            # announcement said is the speech test's to hear (orca_speech.py).
            if event.source.getRoleName() == "notification" \
                    and event.source.parent.getRoleName() == "status bar":
                notices.append(event.source.name)
        elif event.type.startswith("object:text-selection-changed"):
            # "Text unselected.": a field without the focus that lost its selection.
            source = event.source
            if source.getRoleName() == "text" and "focused" not in states(source) \
                    and source.queryText().getNSelections() == 0:
                left_selections.append(source.name)
        elif event.type.startswith("object:text-changed:insert"):
            role = event.source.getRoleName()
            if role == "status bar":
                announced.append(event.any_data)
            elif role == "text" and "focused" not in states(event.source):
                field_changes.append(event.source.name)

    pyatspi.Registry.registerEventListener(on_event, "object:state-changed:focused",
                                           "object:state-changed:checked",
                                           "object:state-changed:showing",
                                           "object:text-changed:insert",
                                           "object:text-selection-changed",
                                           # keeps the names pyatspi holds of objects fresh
                                           "object:property-change:accessible-name")
    steps = walk(app, status, args.emulator_log, focus, announced, checked, notices,
                 field_changes, left_selections)
    waiting = {"until": None}

    def tick():
        try:
            if waiting["until"] is not None:
                condition, deadline, what = waiting["until"]
                if not condition():
                    if time.monotonic() > deadline:
                        raise Failed("timed out waiting for %s; focus went to %s" % (what, focus[-3:]))
                    return True
            condition, seconds, what = next(steps)
            waiting["until"] = (condition, time.monotonic() + seconds, what)
            return True
        except StopIteration:
            pass
        except Exception as error:  # a failed wait or a broken connection ends the walk
            failures.append("%s: %s" % (type(error).__name__, error))
            traceback.print_exc()
        pyatspi.Registry.stop()
        return False

    GLib.timeout_add(20, tick)
    pyatspi.Registry.start()

    for failure in failures:
        print("FAIL: " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failed as error:
        print("FAIL: %s" % error, file=sys.stderr)
        sys.exit(1)
