#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# show, set and diff of files link no socket code and no port:
#   file-commands-link.sh PROBE QUORVANE_CLI DATA_FOLDER
# PROBE is built from the file commands' library alone (no port library on its link line). nm
# finds in it none of the symbols that a port or a socket brings, while quorvane-cli, which has
# them, shows that the search finds them where they are. PROBE then does what quorvane-cli does.
set -euo pipefail
probe=$1
cli=$2
data=$3
fail() { echo "file commands link: $*" >&2; exit 1; }

# The socket calls (as the C library names them) and the port's own classes and backend.
pattern='(^| )(socket|connect|getaddrinfo|WSAStartup)(@|$)|SerialPort::|NetworkPort::|openLocalPort|LineChannel::'
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Symbol names alone, defined and undefined, one a line.
symbols() { nm -C "$1" | sed 's/^[0-9a-f]* *[A-Za-z] //' > "$2"; }
symbols "$probe" "$work/probe.symbols"
symbols "$cli" "$work/cli.symbols"

found=$(grep -E "$pattern" "$work/probe.symbols" || true)
[ -z "$found" ] || fail "the file commands link port or socket code: $(echo "$found" | head -5)"
for want in connect SerialPort:: NetworkPort::; do
  grep -qE "(^| )$want" "$work/cli.symbols" || fail "nm finds no $want in quorvane-cli: the search is blind"
done

# The same words as quorvane-cli's, for a file shown, changed and compared.
"$probe" show "$data/site-a.eep" > "$work/probe.txt"
diff "$data/site-a.show.txt" "$work/probe.txt" >&2 || fail "show lists another configuration"
cp "$data/site-a.eep" "$work/probe.eep"
cp "$data/site-a.eep" "$work/cli.eep"
"$probe" set "$work/probe.eep" timeout=1200 cw=on
"$cli" set "$work/cli.eep" timeout=1200 cw=on
cmp "$work/probe.eep" "$work/cli.eep" || fail "set wrote another file than quorvane-cli"
status=0
"$probe" diff "$data/site-a.eep" "$work/probe.eep" > "$work/diff.txt" || status=$?
[ "$status" -eq 1 ] || fail "diff of two different files exits $status, not 1"
printf '%s\n' "Timeout (1/10 s)                         1800 -> 1200 (1/10) s" \
  "Feature Control CW                       off -> on" | diff - "$work/diff.txt" >&2 \
  || fail "diff shows other differences"
echo "file commands link: no port, no socket; show, set and diff as quorvane-cli"
