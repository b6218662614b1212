#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# quorvane-cli.exe under Wine, one case per run. The board cases run through with-emulator.sh,
# which points COM1 at the emulator:
#   cli-test.sh CASE QUORVANE_CLI_EXE DATA_FOLDER
# Cases: receive, send-one-change, progress, silent-board, fleet; console and refused-file need no
# board.
set -euo pipefail
case_name=$1
cli=$2
data=$3
: "${WINEPREFIX:?}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "cli test $case_name: $*" >&2; exit 1; }

# Runs the program with its streams in $work/out and $work/err (CR LF made LF); its exit code in
# $status. Wine's Z: is the host's root, so host paths work as arguments with Z: before them.
status=0
cli() {
  status=0
  wine "$cli" "$@" > "$work/out.crlf" 2> "$work/err.crlf" < /dev/null || status=$?
  tr -d '\r' < "$work/out.crlf" > "$work/out"
  tr -d '\r' < "$work/err.crlf" > "$work/err"
}
expect_status() {
  [ "$status" -eq "$1" ] || { cat "$work/out" "$work/err" >&2; fail "exit code $status, not $1"; }
}
expect_out() { diff <(printf '%s\n' "$@") "$work/out" >&2 || fail "unexpected standard output"; }
expect_err() { diff <(printf '%s\n' "$@") "$work/err" >&2 || fail "unexpected standard error"; }
# What the program sent the emulator, one command a line.
commands() { sed -n 's/^-> //p' "${QUORVANE_EMULATOR_LOG#Z:}"; }

case $case_name in
  receive)
    # The emulator's realistic board, saved and shown by its labels.
    cli receive --port COM1 -o "Z:$work/board.eep"
    expect_status 0
    expect_out "Receiving from AVR successful!"
    [ ! -s "$work/err" ] || fail "standard error, a file, got: $(cat -v "$work/err")"
    cmp "$work/board.eep" "$data/site-a.eep" || fail "the saved file is not the board's block"
    cli show "Z:$work/board.eep"
    expect_status 0
    diff "$data/site-a.show.txt" "$work/out" >&2 || fail "show lists another configuration"
    ;;
  send-one-change)
    # CW on sets bit 4 of byte 0x17 (2B becomes 3B): the board is read, one byte written, reset.
    cp "$data/site-a.eep" "$work/change.eep"
    cli set "Z:$work/change.eep" cw=on
    expect_status 0
    cli send --port COM1 "Z:$work/change.eep"
    expect_status 0
    expect_out "Sending to AVR successful!" "Reset executed" "Bytes written: 1"
    [ "$(commands | grep '^!')" = "!17=3B" ] || fail "writes were: $(commands | grep '^!' | xargs)"
    ;;
  progress)
    # The bar goes to standard error when that is a console.
    script -qec "wine '$cli' receive --port COM1 -o 'Z:$work/board.eep'" /dev/null < /dev/null \
      > "$work/console"
    grep -q '/52 bytes' "$work/console" || fail "no progress bar in the console: $(cat -v "$work/console")"
    cmp "$work/board.eep" "$data/site-a.eep" || fail "the saved file is not the board's block"
    ;;
  silent-board)
    # The emulator answers VERSION and bytes 0 to 0x1C, then nothing.
    cli receive --port COM1 -o "Z:$work/board.eep"
    expect_status 1
    expect_err "Receiving from AVR failed at Byte 0x1D!"
    [ ! -e "$work/board.eep" ] || fail "a failed receive wrote a file"
    ;;
  fleet)
    # fleet check reads each board in a child process (CreateProcess): the board on COM1 holds
    # its expected file; COM9 has no device behind it.
    cp "$data/site-a.eep" "$work/expected.eep"
    cat > "$work/fleet.toml" << 'EOF'
[[board]]
name = "hill"
port = "COM1"
expect = "expected.eep"

[[board]]
name = "gone"
port = "COM9"
EOF
    cli fleet check "Z:$work/fleet.toml"
    expect_status 2
    [ "$(head -1 "$work/out" | tr -d '\r')" = "QUORVANE CRITICAL - 1 of 2 boards unreachable: gone | ok=1 differs=0 unreachable=1 refused=0" ] \
      || fail "no summary line first: $(cat "$work/out")"
    grep -q '^hill  COM1  ok           VERSION 2.3.1  [0-9.]* s$' "$work/out" \
      || fail "no ok line for hill: $(cat "$work/out")"
    grep -q '^gone  COM9  unreachable  -  ' "$work/out" \
      || fail "no unreachable line for gone: $(cat "$work/out")"
    [ -z "$(commands | grep -v '^VERSION$' | grep -v '^?')" ] || fail "fleet wrote to the board"
    ;;
  console)
    # In a console (Wine makes one of a terminal) the German labels arrive as UTF-8, whatever
    # the console's code page was; into a pipe the same bytes go with CR LF.
    script -qec "wine '$cli' show 'Z:$data/site-a.eep'" /dev/null < /dev/null > "$work/console"
    grep -q "PTT Abfallverzögerung (1/10 s)           30 (1/10) s" "$work/console" \
      || fail "the console shows: $(grep -a 'PTT Abfall' "$work/console" | cat -v)"
    cli show "Z:$data/site-a.eep"
    expect_status 0
    diff "$data/site-a.show.txt" "$work/out" >&2 || fail "show into a pipe differs"
    grep -q $'Verz\xc3\xb6gerung (1/10 s)  50 (1/10) s\r$' "$work/out.crlf" \
      || fail "a pipe gets no UTF-8 with CR LF"
    ;;
  refused-file)
    # A file that cannot be read is told once, by the command line's own line with its path; the
    # reader's "Error on open of file" is a diagnostic, shown only with --diagnostics. (Wine
    # opens a Unix path such as /dev/null as the host's, where Windows finds no such file.)
    missing="Z:$work/missing.eep"
    printf ':10000000\001\002\003\377\r\n:00000001FF\r\n' > "$work/binary.eep"
    for file in "$missing" "Z:$work/binary.eep"; do
      cli show "$file"
      expect_status 3
      [ ! -s "$work/out" ] || fail "standard output, a refused file, got: $(cat -v "$work/out")"
      expect_err "Error on open of file: $file"
    done
    cli set "$missing" timeout=1
    expect_status 3
    expect_err "Error on open of file: $missing"
    cli diff "Z:$data/site-a.eep" "$missing"
    expect_status 3
    [ ! -s "$work/out" ] || fail "diff with a refused file printed: $(cat -v "$work/out")"
    expect_err "Error on open of file: $missing"
    cli --diagnostics show "$missing"
    expect_status 3
    expect_err "Error on open of file" "Error on open of file: $missing"
    ;;
  *) fail "unknown case" ;;
esac
echo "cli test $case_name: passed"
