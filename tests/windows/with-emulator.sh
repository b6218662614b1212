#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command while the host's controller emulator serves on a pseudo-terminal that the Wine
# prefix sees as COM1: $QUORVANE_COM1_LINK, the path the prefix maps COM1 to, is pointed at it.
# The command finds the emulator's traffic log at $QUORVANE_EMULATOR_LOG (a path Wine opens).
#   with-emulator.sh EMULATOR [EMULATOR OPTIONS] -- COMMAND [ARGUMENTS]
set -uo pipefail
emulator=$1
shift
options=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  options+=("$1")
  shift
done
shift
: "${QUORVANE_COM1_LINK:?set it to the path COM1 is mapped to in the Wine prefix}"

work=$(mktemp -d)
"$emulator" "${options[@]}" > "$work/emulator.out" 2> "$work/traffic.log" &
emulator_pid=$!
trap 'kill $emulator_pid 2> /dev/null; wait $emulator_pid; rm -rf "$work"' EXIT

for _ in $(seq 200); do
  device=$(sed -n 's/^QUORVANE_COM1=//p' "$work/emulator.out")
  [ -n "$device" ] && break
  kill -0 $emulator_pid 2> /dev/null || { echo "the emulator did not start" >&2; exit 1; }
  sleep 0.05
done
[ -n "$device" ] || { echo "the emulator printed no device" >&2; exit 1; }
ln -sfn "$device" "$QUORVANE_COM1_LINK"

# Wine's drive Z: is the host's root.
QUORVANE_EMULATOR_LOG="Z:$work/traffic.log" "$@"
status=$?
[ $status -eq 0 ] || { echo "--- emulator traffic"; cat "$work/traffic.log"; } >&2
exit $status
