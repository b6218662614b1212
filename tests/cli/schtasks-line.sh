#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Task Scheduler lines of docs/fleets.md as cmd.exe reads them, under Wine: the schtasks line
# reaches schtasks whole (a stand-in that notes its arguments), and the task's batch line runs the
# program (a stand-in that prints its arguments) with both of its streams in the log.
# Usage: schtasks-line.sh DOCS_PAGE WORK_FOLDER
set -euo pipefail
page=$1
work=$(mkdir -p "$2" && cd "$2" && pwd)
command -v wine > /dev/null || { echo "no wine: skipped"; exit 77; }
command -v x86_64-w64-mingw32-gcc > /dev/null || { echo "no MinGW compiler: skipped"; exit 77; }

export WINEPREFIX=$work/prefix WINEDEBUG=-all
mkdir -p "$work"
drive=$WINEPREFIX/drive_c
scratch=$drive/quorvane-test
rm -rf "$scratch"
# The first run makes the prefix (some seconds); later runs find it.
wine cmd /c exit > /dev/null 2>&1 || true
mkdir -p "$scratch/user profile/Local/Programs/Quorvane" "$scratch/user profile/Local/Quorvane" \
  "$scratch/user profile/Roaming/Quorvane"

schtasks_line=$(grep -m1 '^schtasks /Create ' "$page" | tr -d '\r')
batch_line=$(grep -m1 '^@"%LOCALAPPDATA%' "$page" | tr -d '\r')
[ -n "$schtasks_line" ] && [ -n "$batch_line" ] || { echo "the lines are not in $page"; exit 1; }

# A user folder with a blank in it, as many have.
{
  printf '@set "LOCALAPPDATA=C:\\quorvane-test\\user profile\\Local"\r\n'
  printf '@set "APPDATA=C:\\quorvane-test\\user profile\\Roaming"\r\n'
  printf '@cd /d C:\\quorvane-test\r\n'
  printf '@%s\r\n' "$schtasks_line"
} > "$scratch/create.cmd"
printf '@echo off\r\necho [%%*]> "%%~dp0schtasks-arguments.txt"\r\n' > "$scratch/schtasks.cmd"
printf '%s\r\n' "$batch_line" > "$scratch/user profile/Local/Quorvane/fleet-check.cmd"
cat > "$work/stand-in.c" << 'C'
#include <stdio.h>
int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) printf("[%s]", argv[i]);
  printf("\n");
  fprintf(stderr, "a line on standard error\n");
  return 2;
}
C
x86_64-w64-mingw32-gcc -o "$scratch/user profile/Local/Programs/Quorvane/quorvane-cli.exe" \
  "$work/stand-in.c"

out=$(cd "$scratch" && wine cmd /c create.cmd 2>&1 | tr -d '\r')
got=$(tr -d '\r' < "$scratch/schtasks-arguments.txt" 2> /dev/null || true)
want='[/Create /SC DAILY /ST 06:00 /TN "Quorvane fleet check" /TR "\"C:\quorvane-test\user profile\Local\Quorvane\fleet-check.cmd\""]'
[ "$got" = "$want" ] || { echo "schtasks got: $got"; echo "want:         $want"; echo "cmd said: $out"; exit 1; }

# The task runs the batch file as cmd does, with the same folders.
{
  printf '@set "LOCALAPPDATA=C:\\quorvane-test\\user profile\\Local"\r\n'
  printf '@set "APPDATA=C:\\quorvane-test\\user profile\\Roaming"\r\n'
  # Without call: control passes to the task's batch file, whose end is this run's end.
  printf '@"%%LOCALAPPDATA%%\\Quorvane\\fleet-check.cmd"\r\n'
} > "$scratch/task.cmd"
status=0
(cd "$scratch" && wine cmd /c task.cmd > /dev/null 2>&1) || status=$?
log=$(tr -d '\r' < "$scratch/user profile/Local/Quorvane/fleet-check.log" 2> /dev/null || true)
want_log='[fleet][check][--timeout][120][C:\quorvane-test\user profile\Roaming\Quorvane\fleet.toml]
a line on standard error'
[ "$log" = "$want_log" ] || { echo "log: $log"; echo "want: $want_log"; exit 1; }
[ "$status" = 2 ] || { echo "the task's exit code: $status, not the program's 2"; exit 1; }
echo "schtasks line and task batch line pass under Wine's cmd.exe"
