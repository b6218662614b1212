#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the Debian package as a user gets it: lintian finds no error, the menu entry and the
# AppStream file are valid, every program has its manual page, the fleet check's systemd user
# units are valid, and the programs start from the unpacked package. Takes the .deb; without one it builds it first (scripts/package.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -eq 0 ]; then
  scripts/package.sh > /dev/null
  set -- build/package/quorvane_*_amd64.deb
fi
deb=$1
echo "=== package check: $deb"

lintian --fail-on error --allow-root --tag-display-limit 0 "$deb"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
fail() { echo "package check: $*" >&2; exit 1; }

programs=(quorvane quorvane-emulator)
[ -d cli ] && programs+=(quorvane-cli)  # the source has it, so the package must
for program in "${programs[@]}"; do
  [ -x "$root/usr/bin/$program" ] || fail "no /usr/bin/$program"
  [ -s "$root/usr/share/man/man1/$program.1.gz" ] || fail "no manual page for $program"
done

# The license: the copyright file and the AppStream file both say GPL-3.0-or-later.
grep -qx 'License: GPL-3.0-or-later' "$root/usr/share/doc/quorvane/copyright" \
  || fail "the copyright file does not give GPL-3.0-or-later"

app=org.quorvane.quorvane
desktop=$root/usr/share/applications/$app.desktop
desktop-file-validate "$desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app.metainfo.xml"
grep -q '<project_license>GPL-3.0-or-later</project_license>' \
  "$root/usr/share/metainfo/$app.metainfo.xml" || fail "the AppStream file names another license"
[ "$(sed -n 's/^Exec=//p' "$desktop")" = quorvane ] || fail "the menu entry does not start quorvane"
[ "$(sed -n 's/^Icon=//p' "$desktop")" = $app ] || fail "the menu entry names another icon"
for size in 16 22 24 32 48 64 128 256; do
  icon=$root/usr/share/icons/hicolor/${size}x$size/apps/$app.png
  file "$icon" | grep -q "PNG image data, $size x $size" || fail "no $size px icon"
done

help=$("$root/usr/bin/quorvane-emulator" --help) || fail "quorvane-emulator --help failed"
[[ $help == "Usage: quorvane-emulator"* ]] || fail "quorvane-emulator --help: $help"
if [ -x "$root/usr/bin/quorvane-cli" ]; then
  version=$("$root/usr/bin/quorvane-cli" --version) || fail "quorvane-cli --version failed"
  [[ $version == *"$(dpkg-deb -f "$deb" Version)"* ]] || fail "quorvane-cli --version: $version"
fi
# The daily fleet check: both user units valid to systemd, the timer off until the user enables
# it (no link in the package), the example fleet file beside them. systemd checks that the
# service's program exists, so a copy of the units names the unpacked one.
if [ -x "$root/usr/bin/quorvane-cli" ]; then
  units=$root/usr/lib/systemd/user
  for unit in quorvane-fleet.service quorvane-fleet.timer; do
    [ -s "$units/$unit" ] || fail "no user unit $unit"
  done
  [ -s "$root/usr/share/doc/quorvane/examples/fleet.toml" ] || fail "no example fleet file"
  [ -z "$(find "$root" -path '*.wants/*')" ] || fail "the package enables a unit by itself"
  grep -qx 'ExecStart=/usr/bin/quorvane-cli fleet check --timeout 120 %h/.config/quorvane/fleet.toml' \
    "$units/quorvane-fleet.service" || fail "the service runs another command"
  grep -qx 'TimeoutStartSec=30min' "$units/quorvane-fleet.service" || fail "the check has no time limit"
  notify=$root/usr/share/doc/quorvane/examples/quorvane-fleet-notify.service
  [ -s "$notify" ] || fail "no example notify unit"
  verify=$root/verify
  mkdir -p "$verify/units" "$verify/runtime"
  chmod 700 "$verify/runtime"
  sed "s|=/usr/bin/|=$root/usr/bin/|" "$units/quorvane-fleet.service" > "$verify/units/quorvane-fleet.service"
  cp "$units/quorvane-fleet.timer" "$notify" "$verify/units/"
  # Unknown keys are only warned of: any word from it fails the check.
  said=$(XDG_RUNTIME_DIR=$verify/runtime systemd-analyze --user --man=no verify \
    "$verify/units/quorvane-fleet.service" "$verify/units/quorvane-fleet.timer" \
    "$verify/units/quorvane-fleet-notify.service" 2>&1) \
    || fail "systemd-analyze verify: $said"
  [ -z "$said" ] || fail "systemd-analyze verify: $said"
fi
# The window runs until closed; still up after two seconds means it started.
status=0
QT_QPA_PLATFORM=offscreen timeout 2 "$root/usr/bin/quorvane" > "$root/window.log" 2>&1 || status=$?
if [ $status -ne 124 ]; then
  cat "$root/window.log"
  fail "quorvane ended at once with status $status"
fi
echo "package check: all passed"
