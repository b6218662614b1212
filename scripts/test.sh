#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets the machine up, then builds and runs every test: a normal build (the benchmarks compiled,
# not run), then the window read through AT-SPI and worked by keys alone under Xvfb; one build
# under AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz targets (every seed replayed,
# then 30 s each), and the threaded tests, the window's included, under ThreadSanitizer.
# Warnings are errors. Last, the format check of the sources.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
export QUORVANE_WERROR=ON
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

run_build() {  # name, ctest arguments..., -- cmake arguments...
  local name=$1; shift
  local ctest_args=()
  while [ "$1" != "--" ]; do ctest_args+=("$1"); shift; done
  shift
  echo "=== $name build"
  cmake -S . -B "build/$name" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVANE_WERROR=ON "$@" > "build/$name.configure.log" \
    || { cat "build/$name.configure.log"; exit 1; }
  cmake --build "build/$name" -j "$jobs"
  echo "=== $name tests"
  # A stage that finds no test fails: a renamed label must not pass it empty.
  (cd "build/$name" && ctest --output-on-failure --no-tests=error -j "$jobs" "${ctest_args[@]}")
}

mkdir -p build
run_build normal -- -DQUORVANE_BUILD_BENCH=ON
scripts/check-layers.sh
scripts/check-links.py
echo "=== accessibility: the AT-SPI tree, the keyboard walk and what Orca says"
tests/ui/accessibility/run.sh build/normal
JOBS=$jobs scripts/check-package.sh
run_build asan-ubsan -- -DQUORVANE_SANITIZE=address,undefined
FUZZ_SECONDS=${FUZZ_SECONDS:-30} scripts/fuzz.sh
run_build tsan -L threads -- -DQUORVANE_SANITIZE=thread
scripts/format-check.sh
scripts/windows.sh  # the Windows release: cross-built, tested under Wine, the zip and the installer
