#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window as a screen reader sees it: under Xvfb, in a D-Bus session of its own with the
# accessibility bus, wired to the controller emulator on a pseudo-terminal. check.py reads the
# tree through AT-SPI, listens to its events and works the window with the keyboard alone.
# Usage: tests/ui/accessibility/run.sh [BUILD_DIR]   (default build/normal)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../../../build/normal}")

if [ -z "${QUORVANE_A11Y_SESSION:-}" ]; then
  export QUORVANE_A11Y_SESSION=1
  exec dbus-run-session -- "$0" "$build"
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to 10 s for a line matching pattern in file.
wait_for_line() {
  for _ in $(seq 100); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "timed out waiting for '$2' in $1" >&2
  cat "$1" >&2
  return 1
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for_line "$work/display" '^[0-9]'
export DISPLAY=":$(head -n1 "$work/display")"

"$build/tools/emulator/quorvane-emulator" >"$work/emulator.out" 2>"$work/emulator.log" &
pids+=($!)
wait_for_line "$work/emulator.out" '^QUORVANE_COM1='
export "$(grep '^QUORVANE_COM1=' "$work/emulator.out")"

export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
unset QT_SCALE_FACTOR
"$build/ui/quorvane" >"$work/window.out" 2>"$work/window.err" &
window=$!
pids+=($window)

status=0
/usr/bin/python3 "$here/check.py" --cli "$build/cli/quorvane-cli" \
  --emulator-log "$work/emulator.log" || status=$?
if [ "$status" -eq 0 ]; then
  # The walk ended with Escape: the window closes by itself, with exit code 0.
  for _ in $(seq 100); do kill -0 "$window" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$window" 2>/dev/null; then
    echo "the window did not close on Escape" >&2
    status=1
  else
    code=0
    wait "$window" || code=$?
    [ "$code" -eq 0 ] || { echo "the window ended with $code" >&2; status=1; }
  fi
fi
if [ "$status" -ne 0 ]; then
  echo "--- window stderr" >&2
  cat "$work/window.err" >&2
fi
exit "$status"
