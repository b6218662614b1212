#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes a help2man include section that describes each subcommand of PROGRAM from the
# subcommand's own --help, as CLI11 lays it out: a summary line, "Usage: ...", then headings
# ("Positionals:", "Options:") over entries whose text stands on the same line or below.
set -euo pipefail
program=$1

echo "[SUBCOMMANDS]"
"$program" --help | awk '/^Subcommands:/ { on = 1; next } on && /^  [a-z]/ { print $1 }' |
while read -r subcommand; do
  "$program" "$subcommand" --help | awk '
    function roff(text) {
      gsub(/\\/, "\\e", text)
      gsub(/-/, "\\-", text)
      if (text ~ /^[.'"'"']/) text = "\\&" text
      return text
    }
    NR == 1 { summary = $0; next }
    /^Usage: / { usage = substr($0, 8); next }
    /^  [^ ]/ {
      line = substr($0, 3)
      description = ""
      if (match(line, /   */)) {
        description = substr(line, RSTART + RLENGTH)
        line = substr(line, 1, RSTART - 1)
      }
      skip = line ~ /^-h,--help/  # the same in every subcommand
      if (!skip) { terms[++n] = line; texts[n] = description }
      next
    }
    /^      / {
      if (!skip) { sub(/^ +/, ""); texts[n] = texts[n] (texts[n] == "" ? "" : " ") $0 }
    }
    END {
      print ".SS \"" roff(usage) "\""
      print roff(summary)
      for (i = 1; i <= n; ++i) {
        name = terms[i]; rest = ""
        if (match(name, / /)) { rest = substr(name, RSTART); name = substr(name, 1, RSTART - 1) }
        print ".TP"
        print "\\fB" roff(name) "\\fR" roff(rest)
        print roff(texts[i])
      }
    }'
done
