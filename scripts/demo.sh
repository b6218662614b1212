#!/usr/bin/env bash
# Sets the machine up, builds Quorvane, starts the controller emulator on a pseudo-terminal and
# opens the window with Com 1 wired to it. With a real board, set QUORVANE_COM1 (for example
# QUORVANE_COM1=/dev/ttyUSB0) and run build/normal/ui/quorvane instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

cmake -S . -B build/normal -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build/normal -j "$(nproc)" --target quorvane quorvane-emulator

log=$(mktemp)
build/normal/tools/emulator/quorvane-emulator "$@" > "$log" 2> "${log}.commands" &
emulator=$!
trap 'kill $emulator 2>/dev/null; rm -f "$log" "${log}.commands"' EXIT

for _ in $(seq 50); do
  grep -q '^QUORVANE_COM1=' "$log" && break
  sleep 0.1
done
line=$(grep '^QUORVANE_COM1=' "$log") || { echo "the emulator did not start" >&2; exit 1; }
export "${line?}"
echo "Controller emulator on ${QUORVANE_COM1}; its commands are logged in ${log}.commands"
build/normal/ui/quorvane
