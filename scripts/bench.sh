#!/usr/bin/env bash
# Builds in release mode and runs the benchmarks against the controller emulator.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANE_BUILD_BENCH=ON \
  -DQUORVANE_BUILD_TESTS=OFF -DQUORVANE_BUILD_UI=OFF > /dev/null
cmake --build build/bench -j "$(nproc)" --target quorvane_bench
build/bench/bench/quorvane_bench "$@"
