#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that every C++ source and header follows .clang-format and that every source, script and
# build file names its licence in its first two lines; names the files that do not.
# To mend the format: clang-format -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."

if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path ./build -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print)
fi

echo "=== format check ($(clang-format --version))"
unformatted=()
for file in "${files[@]}"; do
  clang-format --dry-run -Werror "$file" > /dev/null 2>&1 || unformatted+=("$file")
done
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "Not formatted as .clang-format says (clang-format -i FILE... mends them):"
  printf '  %s\n' "${unformatted[@]}"
  exit 1
fi
echo "${#files[@]} files formatted"

# The licence line: "// SPDX-License-Identifier: GPL-3.0-or-later" in C++ and resource files,
# with "#" in build files and scripts, below a "#!" line where there is one.
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  mapfile -t sources < <(git ls-files '*.cpp' '*.h' '*.rc' '*.rc.in' '*CMakeLists.txt' '*.cmake' \
    '*.sh' '*.py' '*.supp' '*.nsi' .ci/run)
  unlicensed=()
  for file in "${sources[@]}"; do
    head -n 2 "$file" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later' || unlicensed+=("$file")
  done
  if [ ${#unlicensed[@]} -gt 0 ]; then
    echo "No SPDX-License-Identifier line in the first two lines:"
    printf '  %s\n' "${unlicensed[@]}"
    exit 1
  fi
  echo "${#sources[@]} files name their licence"
fi
