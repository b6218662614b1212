#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds in release mode and runs the benchmarks: the device link against the controller
# emulator (quorvane-cli's receive, send and fleet check among them), then the window's start-up.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANE_BUILD_BENCH=ON \
  -DQUORVANE_BUILD_TESTS=OFF > /dev/null
cmake --build build/bench -j "$(nproc)" --target quorvane_bench quorvane_bench_ui
build/bench/bench/quorvane_bench "$@"
# The window's start-up, on the offscreen platform unless QT_QPA_PLATFORM names another.
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} build/bench/bench/quorvane_bench_ui "$@"
