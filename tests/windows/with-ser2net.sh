#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command with ser2net on a loopback port in front of the device that COM1 is mapped to
# ($QUORVANE_COM1_LINK, pointed at the emulator by with-emulator.sh), and QUORVANE_COM1 naming
# that port's address, so that the program's COM1 goes over the network.
#   with-ser2net.sh rfc2217|tcp -- COMMAND [ARGUMENTS]
# rfc2217: ser2net's connector is at 9600, so only the program's line settings reach a board
# that needs 4800 8N1 (the emulator's --require-line); tcp: raw, the connector at 4800 8N1.
set -uo pipefail
scheme=$1
shift 2
: "${QUORVANE_COM1_LINK:?set it to the device ser2net is to serve}"

work=$(mktemp -d)
ser2net_pid=
cleanup() {
  [ -n "$ser2net_pid" ] && kill "$ser2net_pid" 2> /dev/null && wait "$ser2net_pid"
  rm -rf "$work"
}
trap cleanup EXIT

# ser2net takes the device itself; COM1's own mapping leads nowhere, so that only the network
# reaches the board.
device=$(readlink -f "$QUORVANE_COM1_LINK")
ln -sfn /nonexistent "$QUORVANE_COM1_LINK"

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
if [ "$scheme" = rfc2217 ]; then
  accepter="telnet(rfc2217),tcp,127.0.0.1,$port"
  line=9600n81
else
  accepter="tcp,127.0.0.1,$port"
  line=4800n81
fi
cat > "$work/ser2net.yaml" << YAML
connection: &board
  accepter: $accepter
  connector: serialdev,$device,$line,local
  options:
    chardelay: false
YAML
ser2net -n -u -c "$work/ser2net.yaml" -P "$work/ser2net.pid" < /dev/null > "$work/ser2net.out" 2>&1 &
ser2net_pid=$!
for _ in $(seq 200); do
  (exec 3<> "/dev/tcp/127.0.0.1/$port") 2> /dev/null && break
  kill -0 $ser2net_pid 2> /dev/null || { echo "ser2net did not start" >&2; cat "$work/ser2net.out" >&2; exit 1; }
  sleep 0.05
done

QUORVANE_COM1="$scheme://127.0.0.1:$port" "$@"
