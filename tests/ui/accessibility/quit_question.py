# SPDX-License-Identifier: GPL-3.0-or-later
"""The question before a quit would lose edits, as a screen reader meets it: check.py's walk ends
on it through AT-SPI, orca_speech.py hears it through Orca."""

import pyatspi

QUESTION = "Discard the changes not sent to the board?"


def find_question(app):
    """The question's dialog and its buttons by name, or None while it is not shown."""
    for window in app:
        if window is None or window.getRoleName() not in ("alert", "dialog"):
            continue
        texts, buttons = [], {}

        def walk(obj):
            if obj.getRoleName() == "push button":
                buttons[obj.name] = obj
            elif obj.getRoleName() == "label":
                texts.append(obj.name)
            for child in obj:
                walk(child)

        walk(window)
        if QUESTION in texts or window.description == QUESTION:
            return window, texts, buttons
    return None


def walk_quit(app, focus, key, check):
    """Escape with an edit unsent: the question, focus on Keep; Escape keeps the window and its
    edit; Escape again, then Discard by keys, ends it. A generator of check.py's waits."""
    start = len(focus)
    key("Escape")
    yield (lambda: ("push button", "Keep") in focus[start:], 5, "the question's Keep button")
    shown = find_question(app)
    if not check(shown is not None, "no dialog with %r" % QUESTION):
        return
    window, texts, buttons = shown
    print("Quit question: %s %r, texts %s, buttons %s" % (window.getRoleName(), window.name,
                                                           texts, sorted(buttons)))
    check(sorted(buttons) == ["Discard", "Keep"], "the question's buttons: %s" % sorted(buttons))
    check(window.getState().contains(pyatspi.STATE_MODAL) or window.getRoleName() == "alert",
          "the question is neither modal nor an alert")
    start = len(focus)
    key("Escape")
    yield (lambda: find_question(app) is None, 5, "the question closed by Escape")
    print("  after Keep: %s" % focus[start:])
    start = len(focus)
    key("Escape")
    yield (lambda: ("push button", "Keep") in focus[start:], 5, "the question once more")
    start = len(focus)
    key("shift+Tab")
    yield (lambda: ("push button", "Discard") in focus[start:], 5, "shift+Tab to Discard")
    key("Return")


def hear_quit(speech, key, check):
    """Through Orca: a digit typed, Escape; the question and its Keep button heard; Escape keeps
    it; Escape, shift+Tab to Discard and Return end the window."""
    speech.mark()
    key("1")
    speech.settle(quiet=0.3)
    speech.mark()
    key("Escape")
    new = speech.wait_for(lambda new: any(QUESTION in u for u in new), 10, "the quit question")
    heard = speech.settle(quiet=0.6)
    print("Quit question: %s" % heard)
    check(new is not None and any(u.startswith("Keep push button") for u in heard),
          "the focus on Keep not heard: %s" % heard)
    speech.mark()
    key("Escape")
    heard = speech.settle(quiet=0.6)
    print("  Keep: %s" % heard)
    check(not any(QUESTION in u for u in heard), "the question again after Keep: %s" % heard)
    speech.mark()
    key("Escape")
    # Orca may say only the button the second time.
    speech.wait_for(lambda new: any(QUESTION in u or u.startswith("Keep push button") for u in new),
                    10, "the quit question again")
    speech.settle(quiet=0.3)
    speech.mark()
    key("shift+Tab")
    heard = speech.settle(quiet=0.3)
    check(any(u.startswith("Discard push button") for u in heard),
          "shift+Tab to Discard not heard: %s" % heard)
    key("Return")
