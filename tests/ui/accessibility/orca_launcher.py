#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs Orca with the silent speech server and a line-buffered debug log, so that the log's
"SPEECH OUTPUT" lines are there at once and survive Orca being killed.
Usage: orca_launcher.py DEBUG_FILE PREFS_DIR
Exits with 77 when another Orca of this user runs: Orca would wait for it."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))


def other_orcas():
    found = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"], capture_output=True,
                           text=True).stdout.split()
    return [int(pid) for pid in found if int(pid) != os.getpid()]


def main():
    debug_file, prefs = sys.argv[1], sys.argv[2]
    if other_orcas():
        print("another Orca of this user runs (pid %s); Orca would wait for it"
              % other_orcas(), file=sys.stderr)
        return 77
    from orca import debug
    debug.debugLevel = debug.LEVEL_INFO
    debug.eventDebugLevel = debug.LEVEL_OFF
    debug.debugFile = open(debug_file, "w", buffering=1, encoding="utf-8")
    from orca import orca
    manager = orca.getSettingsManager()
    manager.activate(prefs, {"speechServerFactory": "silent_speech",
                             "speechServerInfo": None, "enableSpeech": True,
                             "enableBraille": False, "enableSound": False})
    return orca.main()


if __name__ == "__main__":
    sys.exit(main())
