#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window as a screen reader sees it: under Xvfb, in a D-Bus session of its own with the
# accessibility bus, wired to the controller emulator on a pseudo-terminal. check.py reads the
# tree through AT-SPI, listens to its events and works the window with the keyboard alone;
# HighContrastTest looks at the window in high contrast; orca_speech.py hears what Orca 43 says.
# Usage: tests/ui/accessibility/run.sh [BUILD_DIR]   (default build/normal)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../../../build/normal}")

if [ -z "${QUORVANE_A11Y_SESSION:-}" ]; then
  export QUORVANE_A11Y_SESSION=1
  # The accessibility bus puts its socket below XDG_RUNTIME_DIR, else in ~/.cache/at-spi: a folder
  # of its own, so that two runs at once (two checkouts, one user) do not share or remove it.
  runtime=$(mktemp -d)
  status=0
  XDG_RUNTIME_DIR=$runtime dbus-run-session -- "$0" "$build" || status=$?
  rm -rf "$runtime"
  exit $status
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
  exit "$status"
fi

# High contrast with Fusion at 200 % on the X display, light on dark and dark on light: the
# controls' pixels stand out from the window, the focus shows on each kind of control.
QT_SCALE_FACTOR=2 QUORVANE_HISTORY=off "$build/tests/ui/HighContrastTest" -silent \
  >"$work/contrast.out" 2>&1 || {
  cat "$work/contrast.out" >&2
  exit 1
}

# What Orca says: a second window wired to the emulator at the wire's pace, COM2 naming a port
# that is not there, and Orca with a speech server that speaks nothing (orca_launcher.py).
if ! [ -x /usr/bin/orca ]; then
  echo "Orca is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi
"$build/tools/emulator/quorvane-emulator" --paced >"$work/paced.out" 2>"$work/paced.log" &
pids+=($!)
wait_for_line "$work/paced.out" '^QUORVANE_COM1='
export "$(grep '^QUORVANE_COM1=' "$work/paced.out")"
export QUORVANE_COM2="$work/no-such-port" QUORVANE_HISTORY=off
"$build/ui/quorvane" >"$work/window2.out" 2>"$work/window2.err" &
window=$!
pids+=($window)
/usr/bin/python3 "$here/orca_launcher.py" "$work/orca.log" "$work/orca-prefs" \
  >"$work/orca.out" 2>&1 &
orca=$!
pids+=($orca)
for _ in $(seq 100); do
  grep -q "SPEECH OUTPUT" "$work/orca.log" 2>/dev/null && break
  kill -0 "$orca" 2>/dev/null || break
  sleep 0.1
done
if ! kill -0 "$orca" 2>/dev/null; then
  code=0
  wait "$orca" || code=$?
  if [ "$code" -eq 77 ]; then
    echo "SKIP: what Orca says: $(cat "$work/orca.out")" >&2
    exit 0
  fi
  echo "Orca did not start ($code):" >&2
  cat "$work/orca.out" >&2
  exit 1
fi
/usr/bin/python3 "$here/orca_speech.py" "$work/orca.log" || status=$?
# QUORVANE_A11Y_KEEP=FILE keeps Orca's log there.
[ -n "${QUORVANE_A11Y_KEEP:-}" ] && cp "$work/orca.log" "$QUORVANE_A11Y_KEEP"
if [ "$status" -ne 0 ]; then
  echo "--- Orca's log: ${QUORVANE_A11Y_KEEP:-set QUORVANE_A11Y_KEEP=FILE to keep it}" >&2
fi
exit "$status"
