#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the layer table of docs/HACKING.md against the includes. Runs the page's own loop, which
# prints each folder's arrows ("link -> port"), and fails naming each arrow that the table lacks,
# each arrow of the table that no include makes, and each arrow of the table that runs up it (to
# a folder whose row is not below). In the table's includes column every path in backticks stands
# for its folder ("image/ParameterBlock.h": image); the row's own folders do not count.
#
#   scripts/check-layers.sh [PAGE]   # default docs/HACKING.md
set -euo pipefail
cd "$(dirname "$0")/.."
page=${1:-docs/HACKING.md}

# The loop: the sh block of the page that starts with "for d in".
loop=$(awk '
  /^```sh$/ { inside = 1; block = ""; next }
  /^```$/ { if (inside && block ~ /^for d in /) printf "%s", block; inside = 0; next }
  inside { block = block $0 "\n" }' "$page")
if [ -z "$loop" ]; then
  echo "$page: no loop that prints the arrows (a sh block starting with \"for d in\")" >&2
  exit 1
fi

# The table of "## Layers", one line per row: its own folders, then "|", then its includes.
rows=$(awk '
  function folders(text,   out, path) {
    out = ""
    while (match(text, /`[^`]*`/)) {
      path = substr(text, RSTART + 1, RLENGTH - 2)
      text = substr(text, RSTART + RLENGTH)
      if (path ~ /\//) { sub(/\/[^\/]*$/, "", path); out = out " " path }
    }
    return out
  }
  /^## / { layers = ($0 == "## Layers"); next }
  layers && /^\| *`/ { split($0, cell, "|"); print folders(cell[2]) " |" folders(cell[4]) }' "$page")

declare -A rank     # folder (and the folders of its row) -> the row's place, bottom up
declare -A own      # "folder arrow" -> 1 for the folders of the folder's own rows
declare -A listed   # "folder arrow" -> 1 for what the table lists
declare -A made     # "folder arrow" -> 1 for what the loop prints
order=()
place=0
while IFS='|' read -r mine theirs; do
  read -ra mine <<< "$mine"
  folder=${mine[0]}
  [ -n "$folder" ] || continue
  if [ -z "${rank[$folder]:-}" ]; then
    place=$((place + 1))
    order+=("$folder")
  fi
  for f in "${mine[@]}"; do
    rank[$f]=${rank[$folder]:-$place}
    own["$folder $f"]=1
  done
  for f in $theirs; do listed["$folder $f"]=1; done
done <<< "$rows"

problems=()
# Where in folder an include reaches target, as the loop reads it ("worker/X.cpp:6").
where() {
  grep -rnoE '#include "[a-z/]+/' "$1" | sed 's/#include "//; s|/$||' \
    | awk -F: -v target="$2" '$3 == target { print $1 ":" $2; exit }'
}

looped=()
while read -r folder arrow targets; do
  [ "$arrow" = "->" ] || continue
  looped+=("$folder")
  if [ -z "${rank[$folder]:-}" ]; then
    problems+=("the loop prints $folder/, which has no row in the layer table")
    continue
  fi
  for target in $targets; do
    [ -z "${own["$folder $target"]:-}" ] || continue
    made["$folder $target"]=1
    [ -z "${listed["$folder $target"]:-}" ] || continue
    if [ -n "${rank[$target]:-}" ] && [ "${rank[$target]}" -ge "${rank[$folder]}" ]; then
      problems+=("$folder -> $target runs up a layer ($(where "$folder" "$target") includes $target/): drop the include, $target/ is not below $folder/")
    else
      problems+=("$folder -> $target is not in the layer table ($(where "$folder" "$target") includes $target/); list it in the row of $folder/, or drop the include if $folder/ must not lean on $target/")
    fi
  done
done < <(bash -c "$loop")

for folder in "${order[@]}"; do
  [[ " ${looped[*]} " == *" $folder "* ]] \
    || problems+=("the layer table has a row for $folder/, which the loop does not print: add it to the loop")
done
for key in "${!listed[@]}"; do
  read -r folder target <<< "$key"
  if [ -z "${made[$key]:-}" ]; then
    problems+=("the layer table lists $folder -> $target, which no include in $folder/ makes: drop it from the row")
  fi
  if [ -z "${rank[$target]:-}" ]; then
    problems+=("the layer table lists $folder -> $target, and $target/ has no row of its own")
  elif [ "${rank[$target]}" -ge "${rank[$folder]}" ]; then
    problems+=("$folder -> $target runs up a layer: $target/ is not below $folder/ in the layer table")
  fi
done

if [ ${#problems[@]} -gt 0 ]; then
  echo "=== layer check: $page" >&2
  printf '%s\n' "${problems[@]}" | sort >&2
  exit 1
fi
echo "=== layer check: ${#made[@]} arrows of ${#order[@]} folders, as $page's table lists them"
