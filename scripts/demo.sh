#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets the machine up, builds Quorvane, starts the controller emulator on a pseudo-terminal and
# opens the window with Com 1 wired to it. Options go to the emulator (--help lists them); its
# command log is kept in build/normal/emulator-commands.log. With a real board, set
# QUORVANE_COM1 (for example QUORVANE_COM1=/dev/ttyUSB0) and run build/normal/ui/quorvane instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

cmake -S . -B build/normal -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build/normal -j "$(nproc)" --target quorvane quorvane-emulator

out=$(mktemp)
commands=build/normal/emulator-commands.log
build/normal/tools/emulator/quorvane-emulator "$@" > "$out" 2> "$commands" &
emulator=$!
trap 'kill $emulator 2> /dev/null || true; rm -f "$out"' EXIT

# Wait for its device line. An emulator that ends first (--help, a wrong option) has said why:
# pass its output on and end with its status.
line=""
for _ in $(seq 50); do
  line=$(grep '^QUORVANE_COM1=' "$out" || true)
  [ -n "$line" ] && break
  if ! kill -0 "$emulator" 2>/dev/null; then
    status=0
    wait "$emulator" || status=$?
    cat "$out"
    cat "$commands" >&2
    exit "$status"
  fi
  sleep 0.1
done
[ -n "$line" ] || { cat "$out" "$commands"; echo "the emulator did not start" >&2; exit 1; }
export "${line?}"
echo "Controller emulator on ${QUORVANE_COM1}; its commands are logged in $(realpath "$commands")"
# The emulator's board is kept in a history of the demo's own, not among the user's boards.
export QUORVANE_HISTORY_DIR=${QUORVANE_HISTORY_DIR:-$PWD/build/normal/demo-history}
echo "Board history of the demo in $QUORVANE_HISTORY_DIR"
build/normal/ui/quorvane
