#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows window under Wine on a virtual X screen, driven as a user drives it: the start-up
# title and icon, Serial > Receive through the menu against the emulator on COM1 (the form fills,
# the title shows the board's version), File > Save as through Windows' own dialog, Escape ends
# the program with exit code 0. Run it through with-emulator.sh, in a Wine prefix whose COM1 that
# script points at the emulator:
#   with-emulator.sh EMULATOR -- window-test.sh QUORVANE_EXE SCREENSHOT
set -euo pipefail
exe=$1
screenshot=$2
: "${WINEPREFIX:?}"

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "window test: $*" >&2
  [ -f "$work/stdout" ] && cat "$work/stdout" >&2
  import -window root "$screenshot" 2> /dev/null && echo "screen at $screenshot" >&2
  exit 1
}

# Polls a command for up to 30 s until it succeeds.
eventually() {
  for _ in $(seq 300); do
    "$@" > /dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" 2> /dev/null &
pids+=($!)
eventually test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=:$(cat "$work/display")
# Wine's desktop process picks the display when the prefix starts: start it again on this one.
wineserver -k 2> /dev/null || true
wineserver -w
wineserver -p < /dev/null > /dev/null 2>&1
wineboot < /dev/null > /dev/null 2>&1

title() { xdotool getwindowname "$window"; }
title_is() { [ "$(title)" = "$1" ]; }
# The focused field's text, through the clipboard that Wine shares with X.
focused_text() {
  printf '' | xclip -selection clipboard
  xdotool key --clearmodifiers ctrl+a ctrl+c
  sleep 0.3
  xclip -o -selection clipboard 2> /dev/null
}
text_is() { [ "$(focused_text)" = "$1" ]; }

# Wine draws no QLineEdit text with Qt's default Windows font engine; Windows needs no option.
wine "$exe" -platform windows:fontengine=freetype > "$work/stdout" 2>&1 &
program=$!
pids+=($program)

startup="Quorvane for AVR-SW-Version  2.2.0, 2.2.1, 2.2.2, 2.2.3, 2.3.0, 2.3.1"
eventually xdotool search --name "^Quorvane" || fail "no window appeared"
window=$(xdotool search --name "^Quorvane" | head -1)
eventually title_is "$startup" || fail "start-up title is \"$(title)\""
# The window shows the program's icon (Wine hands it to X): the controller box's green, 0xff3fae8c
# as ARGB, is in it; Windows' default program icon has none.
shows_icon() {
  xprop -id "$window" -f _NET_WM_ICON 32c -notype _NET_WM_ICON | tr ',' '\n' | grep -qx ' *4282363532'
}
eventually shows_icon || fail "the window does not show the program's icon"
xdotool windowactivate --sync "$window" 2> /dev/null || xdotool windowfocus --sync "$window"
sleep 1

# The first edit field in the focus order (after the StatusLine) shows 0 until a Receive.
xdotool key Tab
eventually text_is 0 || fail "first field shows \"$(focused_text)\" at start-up"

# Serial > Receive through the menu bar: Alt, over to Serial, open it, its first item.
for key in alt Right Down Return; do
  xdotool key --clearmodifiers "$key"
  sleep 0.3
done
eventually title_is "Quorvane VERSION 2.3.1" || fail "title after Receive is \"$(title)\""
# The emulator's block has the time-out 1800 (bytes 1 and 2), shown in the first field.
eventually text_is 1800 || fail "first field shows \"$(focused_text)\" after Receive"
import -window root "$screenshot"

# File > Save as through Windows' own dialog, the name typed into its name field: "settings" is
# written as "settings", "settings.eep" as "settings.eep".
saved=$work/saved
mkdir -p "$saved"
dialog_is_open() { xdotool search --onlyvisible --name '^(Save( As)?)?$' > /dev/null; }
save_as() {
  for key in alt Down Down Return; do
    xdotool key --clearmodifiers "$key"
    sleep 0.3
  done
  eventually dialog_is_open || fail "File > Save as opened no dialog"
  sleep 1
}
# Wine's name field takes no Ctrl+A: its text is selected from its end.
clear_name() { xdotool key --clearmodifiers End shift+Home Delete; }
save_as
clear_name
xdotool type --delay 20 "$(winepath -w "$saved/settings" 2> /dev/null)"
xdotool key Return
eventually test -f "$saved/settings" || fail "Save as \"settings\" wrote: $(ls "$saved")"
# The second dialog starts in that folder with that name: accepted as it is, it writes it again.
rm "$saved/settings"
save_as
xdotool key Return
eventually test -f "$saved/settings" || fail "Save as from the last name wrote: $(ls "$saved")"
save_as
clear_name
xdotool type --delay 20 "$(winepath -w "$saved/settings.eep" 2> /dev/null)"
xdotool key Return
eventually test -f "$saved/settings.eep" || fail "Save as \"settings.eep\" wrote: $(ls "$saved")"
[ "$(ls "$saved" | xargs)" = "settings settings.eep" ] || fail "Save as wrote: $(ls "$saved")"
cmp -s "$saved/settings" "$saved/settings.eep" || fail "the two saved files differ"

xdotool key Escape
for _ in $(seq 100); do
  kill -0 "$program" 2> /dev/null || break
  sleep 0.1
done
kill -0 "$program" 2> /dev/null && fail "the program is still running 10 s after Escape"
status=0
wait "$program" || status=$?
[ "$status" -eq 0 ] || { cat "$work/stdout" >&2; fail "exit code $status after Escape"; }
echo "window test: start-up title, Receive through the menu, form filled, Save as, Escape exits 0"
