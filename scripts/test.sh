#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets the machine up, then builds and runs every test, one stage after the other:
#   normal        the release build with Debian's hardening flags, the benchmarks compiled (not
#                 run), and every test
#   accessibility the window read through AT-SPI and worked by keys alone under Xvfb
#   package       that same build packed as a .deb, and the package checked
#   asan-ubsan    the tests under AddressSanitizer and UndefinedBehaviorSanitizer
#   fuzz          the fuzz targets: every seed replayed, then 30 s each
#   tsan          the threaded tests, the window's included, under ThreadSanitizer
#   format        the format check of the sources
#   windows-qt    Qt for Windows, built once into the cache (scripts/windows.sh)
#   windows       the Windows build, its tests under Wine, the zip and the installer
# Each sanitizer stage builds only the test programs it runs, and leaves out the cases of the label
# slow-link (a slow link or a program's bound waited out), which the normal stage runs.
# Warnings are errors. At the end (also after a failure) a table gives each stage's minutes, and a
# warning line says when the run would be past the budget on 2 cores.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
export QUORVANE_WERROR=ON
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
mkdir -p build

# --- the budget -------------------------------------------------------------------------------
# Per stage: wall seconds, the CPU seconds of its processes (user+sys) and the seconds its tests
# took one by one (ctest's own figures). A stage on 2 cores takes at least its CPU time / 2, and its
# tests run two at a time, so the 2-core figure is the largest of wall, CPU / 2 and tests / 2: on
# 2 cores that is the wall time, on more cores an estimate.
budget_minutes=45
stage_names=()
stage_figures=()
stage_test_seconds=0
cpu_file=build/.stage-cpu

children_cpu() {  # the seconds in `times` output's second line: the children's user and sys
  awk 'NR == 2 {
    total = 0
    for (i = 1; i <= 2; i++) { split($i, part, "m"); total += part[1] * 60 + part[2] }
    print total
  }' "$cpu_file"
}

current_stage=""
stage_start=0
stage() {  # name, command...: runs the command as one stage
  local name=$1 start=$SECONDS cpu_before cpu_after
  shift
  echo "=== stage $name"
  current_stage=$name
  stage_start=$start
  stage_test_seconds=0
  times > "$cpu_file"
  cpu_before=$(children_cpu)
  "$@"
  times > "$cpu_file"
  cpu_after=$(children_cpu)
  stage_names+=("$name")
  stage_figures+=("$((SECONDS - start)) $(awk -v a="$cpu_after" -v b="$cpu_before" \
    'BEGIN { print a - b }') $stage_test_seconds")
  current_stage=""
}

report() {
  local status=$? i
  echo "=== minutes per stage on $(nproc) cores (2 cores: the largest of wall, CPU/2, tests/2)"
  for i in "${!stage_names[@]}"; do
    echo "${stage_names[$i]} ${stage_figures[$i]}"
  done | awk -v budget="$budget_minutes" -v cores="$(nproc)" '
    BEGIN { printf "%-14s %7s %7s %7s %7s\n", "stage", "wall", "CPU", "tests", "2 cores" }
    {
      two = $2; if ($3 / 2 > two) two = $3 / 2; if ($4 / 2 > two) two = $4 / 2
      printf "%-14s %7.1f %7.1f %7.1f %7.1f\n", $1, $2 / 60, $3 / 60, $4 / 60, two / 60
      wall += $2; cpu += $3; tests += $4; total += two
    }
    END {
      printf "%-14s %7.1f %7.1f %7.1f %7.1f\n", "total", wall / 60, cpu / 60, tests / 60, total / 60
      if (total / 60 > budget)
        printf "warning: on 2 cores this run would take %.0f minutes, past the budget of %d" \
               " (measured on %d cores)\n", total / 60, budget, cores
    }'
  if [ "$status" -ne 0 ] && [ -n "$current_stage" ]; then
    echo "stage $current_stage failed after $(((SECONDS - stage_start) / 60)) min (not in the table)"
  fi
}
trap report EXIT

# --- the stages -------------------------------------------------------------------------------

configure() {  # name, cmake arguments...
  local name=$1; shift
  cmake -S . -B "build/$name" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVANE_WERROR=ON "$@" > "build/$name.configure.log" \
    || { cat "build/$name.configure.log"; exit 1; }
}

run_tests() {  # name, ctest arguments...
  local name=$1; shift
  echo "=== $name tests"
  # A stage that finds no test fails: a renamed label must not pass it empty.
  (cd "build/$name" && ctest --output-on-failure --no-tests=error -j "$jobs" "$@")
  local log=build/$name/Testing/Temporary/LastTest.log seconds
  seconds=$(awk '/^Test time = / { total += $4 } END { print total + 0 }' "$log")
  stage_test_seconds=$(awk -v a="$stage_test_seconds" -v b="$seconds" 'BEGIN { print a + b }')
}

count_tests() {  # name, ctest arguments...: how many tests ctest has there
  (cd "build/$1" && ctest -N "${@:2}" | sed -n 's/^Total Tests: //p')
}

normal() {
  echo "=== normal build"
  JOBS=$jobs scripts/package.sh build build/normal -DQUORVANE_WERROR=ON -DQUORVANE_BUILD_BENCH=ON
  run_tests normal
}

# The include arrows against docs/HACKING.md's layer table, the docs' links and anchors.
checks() { scripts/check-layers.sh && scripts/check-links.py; }

accessibility() {
  echo "=== accessibility: the AT-SPI tree, the keyboard walk and what Orca says"
  tests/ui/accessibility/run.sh build/normal
}

package() {
  JOBS=$jobs scripts/package.sh pack build/normal > /dev/null
  scripts/check-package.sh build/package/quorvane_*_amd64.deb
}

asan_ubsan() {
  echo "=== asan-ubsan build"
  configure asan-ubsan -DQUORVANE_SANITIZE=address,undefined
  cmake --build build/asan-ubsan -j "$jobs" --target quorvane_tests
  run_tests asan-ubsan -LE slow-link
}

fuzz() { FUZZ_SECONDS=${FUZZ_SECONDS:-30} scripts/fuzz.sh; }

tsan() {
  echo "=== tsan build"
  configure tsan -DQUORVANE_SANITIZE=thread
  cmake --build build/tsan -j "$jobs" --target quorvane_threads_tests
  # A test program of the label that quorvane_threads_tests leaves out would go unseen here.
  local wanted built
  wanted=$(count_tests normal -L threads)
  built=$(count_tests tsan -L threads)
  if [ "$built" != "$wanted" ]; then
    echo "tsan: $built tests of the label threads built, the normal build has $wanted" >&2
    exit 1
  fi
  run_tests tsan -L threads -LE slow-link
}

windows_qt() { scripts/windows.sh qt; }
# The Windows release: cross-built, tested under Wine, the zip and the installer.
windows() { scripts/windows.sh build test package window installer installed; }

stage setup scripts/setup.sh
stage normal normal
stage checks checks
stage accessibility accessibility
stage package package
stage asan-ubsan asan_ubsan
stage fuzz fuzz
stage tsan tsan
stage format scripts/format-check.sh
stage windows-qt windows_qt
stage windows windows
