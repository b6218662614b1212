# SPDX-License-Identifier: GPL-3.0-or-later
"""The form's guards as a screen reader meets them: the refusal of what a field cannot hold, heard
through Orca, and the question before a quit would lose edits, which check.py's walk ends on
through AT-SPI and orca_speech.py hears."""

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


def hear_refusal(speech, key, check):
    """In the Quarzfrequenz field: 12a and Send (Update); the refusal heard whole, then the field
    again, its text selected."""
    refusal = "Quarzfrequenz: 12a is not a whole number between -2147483648 and 2147483647!"
    key("ctrl+a", "1", "2", "a")
    speech.settle(quiet=0.3)
    speech.mark()
    key("F10", "Right", "Down", "Down", "Return")
    speech.wait_for(lambda new: any(refusal in u for u in new), 10, "the refusal")
    heard = speech.settle(quiet=1.0)
    print("Refused Send (Update): %s" % heard)
    check(not any(u.startswith("Sending to AVR") for u in heard), "a send was heard: %s" % heard)
    check(heard and any(u.startswith("Quarzfrequenz text") for u in heard),
          "the field's focus not heard: %s" % heard)
    check(heard and refusal in heard[-1], "the refusal is not last: %s" % heard)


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
    check(sum(QUESTION in u for u in heard) == 1, "the question not heard once: %s" % heard)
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
