#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installer in a clean Wine prefix ($WINEPREFIX, COM1 mapped as with-emulator.sh expects):
# a silent install, the Start menu entry and the registration, the installed window (Receive,
# Save as through the platform's dialog) and quorvane-cli.exe against the emulator, then a silent
# uninstall that leaves the user's files and nothing else.
#   install-test.sh INSTALLER EMULATOR WORK_FOLDER
set -euo pipefail
installer=$1
emulator=$2
work=$3
: "${WINEPREFIX:?}"
here=$(dirname "$0")
data=$here/../cli/data
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane'

fail() { echo "install test: $*" >&2; exit 1; }
# A folder of Windows' own, as a host path.
windows_folder() {
  winepath -u "$(wine cmd /c "echo $1" < /dev/null 2> /dev/null | tr -d '\r')" 2> /dev/null
}
# One value of the uninstall registration, or nothing.
registered() {
  wine reg query "$key" /v "$1" < /dev/null 2> /dev/null | tr -d '\r' |
    sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}
# Waits up to 60 s for a command to succeed.
eventually() {
  for _ in $(seq 600); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

instdir=$(windows_folder '%LOCALAPPDATA%')/Programs/Quorvane
menu=$(windows_folder '%APPDATA%')/Microsoft/Windows/Start\ Menu/Programs
history=$(windows_folder '%LOCALAPPDATA%')/Quorvane/history

wine "$installer" /S < /dev/null > /dev/null 2>&1 || fail "the silent install failed"
for file in quorvane.exe quorvane-cli.exe uninstall.exe LICENSE.txt NOTICES.txt \
  licenses/LGPL-3.0.txt platforms/qwindows.dll; do
  [ -f "$instdir/$file" ] || fail "no $file in $instdir"
done
[ -f "$menu/Quorvane.lnk" ] || fail "no Start menu entry Quorvane"
# A shortcut names its target in UTF-16.
iconv -f UTF-16LE -t UTF-8 -c "$menu/Quorvane.lnk" | grep -aq 'Programs\\Quorvane\\quorvane.exe' \
  || fail "the Start menu entry does not start the installed quorvane.exe"
[ "$(registered DisplayName)" = Quorvane ] || fail "registered as \"$(registered DisplayName)\""
[ "$(registered DisplayVersion)" = 2.3.1 ] || fail "registered version $(registered DisplayVersion)"
[ "$(registered Publisher)" = "The Quorvane developers" ] || fail "publisher $(registered Publisher)"
size=$(registered EstimatedSize)
kilobytes=$(du -sk "$instdir" | cut -f1)
# Settings > Apps shows the size in kB; Windows counts it within a few per cent of du.
((size > kilobytes * 9 / 10 && size < kilobytes * 11 / 10)) \
  || fail "registered size $size kB, installed $kilobytes kB"
echo "install test: installed, Start menu entry and registration in place"

"$here/with-emulator.sh" "$emulator" -- \
  "$here/window-test.sh" "$instdir/quorvane.exe" "$work/installed-window.png"
for case in receive console; do
  "$here/with-emulator.sh" "$emulator" -- "$here/cli-test.sh" $case "$instdir/quorvane-cli.exe" \
    "$data"
done

# The user's own files: the board history, and a file saved into the program's folder.
mkdir -p "$history"
echo kept > "$history/board.txt"
echo kept > "$instdir/mine.eep"
uninstaller=$(winepath -w "$instdir/uninstall.exe" 2> /dev/null)
wine "$uninstaller" /S < /dev/null > /dev/null 2>&1 || fail "the silent uninstall failed"
# The uninstaller runs on from a copy of itself: wait for its work to show.
gone() { [ ! -e "$instdir/uninstall.exe" ] && [ -z "$(registered DisplayName)" ]; }
eventually gone || fail "the uninstaller did not finish within 60 s"
left=$(cd "$instdir" 2> /dev/null && find . -mindepth 1 | sort | xargs)
[ "$left" = ./mine.eep ] || fail "left in $instdir: ${left:-nothing, not even mine.eep}"
[ ! -e "$menu/Quorvane.lnk" ] || fail "the Start menu entry is still there"
wine reg query "$key" < /dev/null > /dev/null 2>&1 && fail "the registration is still there"
[ "$(cat "$history/board.txt")" = kept ] || fail "the uninstaller touched the board history"
echo "install test: uninstalled, the user's files kept"
