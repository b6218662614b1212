#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows window under Wine on a virtual X screen, driven as a user drives it: the start-up
# title and icon, Serial > Receive through the menu against the emulator on COM1 (the form fills,
# the title shows the board's version), File > Save as through Windows' own dialog, Escape ends
# the program with exit code 0. Every key waits for what the key before it showed: the menu's
# window, the dialog with the keyboard focus, the window with it again. Run it through
# with-emulator.sh, in a Wine prefix whose COM1 that script points at the emulator:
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
  local end=$((SECONDS + 30))
  while ((SECONDS < end)); do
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
# The clipboard that Wine shares with X, emptied; then the keys that copy a text into it, and the
# text once it is there (nothing after 3 s).
copied_text() {
  printf '' | xclip -selection clipboard
  xdotool key --clearmodifiers "$@"
  local text
  for _ in $(seq 30); do
    text=$(xclip -o -selection clipboard 2> /dev/null) && [ -n "$text" ] && break
    sleep 0.1
  done
  printf '%s' "$text"
}
# The focused field's text.
focused_text() { copied_text ctrl+a ctrl+c; }
text_is() { [ "$(focused_text)" = "$1" ]; }

# The program's windows shown besides its main window, one id a line: under Wine each open menu
# and each dialog is a window of its own.
others_shown() { xdotool search --onlyvisible --pid "$program" 2> /dev/null | grep -vx "$window"; }
describe_shown() {
  local id
  for id in $(others_shown); do printf '%s "%s"; ' "$id" "$(xdotool getwindowname "$id")"; done
  echo "keyboard focus on $(xdotool getwindowfocus 2> /dev/null)"
}
# Exactly one window besides the main one, other than $1: the menu or the dialog a key opened.
shows_one_new() {
  local shown
  shown=$(others_shown) || return 1
  [ "$(wc -l <<< "$shown")" -eq 1 ] && [ "$shown" != "${1:-}" ] && opened=$shown
}
only_window_shown() { ! others_shown > /dev/null; }
has_focus() { [ "$(xdotool getwindowfocus 2> /dev/null)" = "$1" ]; }
# The main window alone, with the keyboard focus: where a menu key goes.
window_ready() { only_window_shown && has_focus "$window"; }
# Presses a key and waits for the state it leads to.
press() {
  local key=$1 what=$2
  shift 2
  xdotool key --clearmodifiers "$key"
  eventually "$@" || fail "$key showed no $what: $(describe_shown)"
}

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
eventually window_ready || fail "the window did not take the keyboard focus: $(describe_shown)"

# The first edit field in the focus order (after the StatusLine) shows 0 until a Receive.
xdotool key Tab
eventually text_is 0 || fail "first field shows \"$(focused_text)\" at start-up"

# Serial > Receive through the menu bar: F10 opens File, Right goes on to Serial with its first
# item active, Return picks it.
opened=
press F10 "File menu" shows_one_new
press Right "Serial menu in the File menu's place" shows_one_new "$opened"
press Return "end of the menu" only_window_shown
eventually title_is "Quorvane VERSION 2.3.1" || fail "title after Receive is \"$(title)\""
# The emulator's block has the time-out 1800 (bytes 1 and 2), shown in the first field.
eventually text_is 1800 || fail "first field shows \"$(focused_text)\" after Receive"
import -window root "$screenshot"

# File > Save as through Windows' own dialog, the name typed into its name field: "settings" is
# written as "settings", "settings.eep" as "settings.eep".
saved=$work/saved
mkdir -p "$saved"
# The Save as dialog (Windows' own: "Save As", Wine's: "Save"; Open's has no title) with the
# keyboard focus.
save_dialog_ready() {
  [[ "$(xdotool getwindowname "$opened")" =~ ^Save( As)?$ ]] && has_focus "$opened"
}
# File > Save as the other way into the menu: Alt marks File in the menu bar (nothing to see),
# Down opens it with Open active, Down to Save as, Return.
save_as() {
  eventually window_ready || fail "the window did not come back after a dialog: $(describe_shown)"
  opened=
  xdotool key --clearmodifiers alt
  press Down "File menu after Alt" shows_one_new
  xdotool key --clearmodifiers Down
  press Return "Save as dialog in the menu's place" shows_one_new "$opened"
  eventually save_dialog_ready || fail "File > Save as opened no Save dialog: $(describe_shown)"
}
# Wine's name field takes no Ctrl+A: its text is selected from its end.
name_text() { copied_text End shift+Home ctrl+c; }
# Types a name into the dialog's name field and waits until the field holds it, all of it.
type_name() {
  local name
  name=$(winepath -w "$1" 2> /dev/null)
  xdotool key --clearmodifiers End shift+Home Delete
  xdotool type --delay 20 "$name"
  [ "$(name_text)" = "$name" ] || fail "the name field holds \"$(name_text)\", not \"$name\""
}
# Return in the dialog, and the file written.
accept_save() {
  xdotool key --clearmodifiers Return
  eventually test -f "$1" || fail "Save as \"${1##*/}\" wrote: $(ls "$saved")"
}
save_as
type_name "$saved/settings"
accept_save "$saved/settings"
# The second dialog starts in that folder with that name: accepted as it is, it writes it again.
rm "$saved/settings"
save_as
accept_save "$saved/settings"
save_as
type_name "$saved/settings.eep"
accept_save "$saved/settings.eep"
[ "$(ls "$saved" | xargs)" = "settings settings.eep" ] || fail "Save as wrote: $(ls "$saved")"
cmp -s "$saved/settings" "$saved/settings.eep" || fail "the two saved files differ"

eventually window_ready || fail "the window did not come back after Save as: $(describe_shown)"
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
