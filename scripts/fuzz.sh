#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang, replays every committed seed once (ctest, label fuzz),
# then runs each target for FUZZ_SECONDS (default 30) on a scratch copy of its seed corpus, so
# the corpus in the repository never grows.
# Fails on any crash, leak, hang or sanitizer finding; the input that found it is kept under
# the build directory. Ends with one line per target: exec/s and coverage of the run.
#
#   FUZZ_SECONDS=30 scripts/fuzz.sh
#   FUZZ_BUILD_DIR=build-fuzz scripts/fuzz.sh   # another build directory (default build/fuzz)
#   QUORVANE_WERROR=ON scripts/fuzz.sh          # warnings are errors (scripts/test.sh sets it)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

seconds=${FUZZ_SECONDS:-30}
build=$(realpath -m "${FUZZ_BUILD_DIR:-build/fuzz}")
# target, corpus folder, largest input: a whole file of the reader's limit, a few line steps,
# a record with its side file and index.
targets=(
  "fuzz_eeprom_file eeprom_file 70000"
  "fuzz_line_reader line_reader 512"
  "fuzz_history_record history_record 4096"
)

echo "=== fuzz build ($build)"
mkdir -p "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVANE_BUILD_FUZZ=ON -DQUORVANE_BUILD_UI=OFF -DQUORVANE_BUILD_TESTS=OFF \
  -DQUORVANE_BUILD_BENCH=OFF -DQUORVANE_WERROR="${QUORVANE_WERROR:-OFF}" \
  > "$build/configure.log" || { cat "$build/configure.log"; exit 1; }
names=()
for entry in "${targets[@]}"; do names+=("${entry%% *}"); done
cmake --build "$build" --target "${names[@]}"

echo "=== fuzz seed replay"
(cd "$build" && ctest --output-on-failure --no-tests=error -L fuzz)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
artifacts="$build/fuzz-artifacts"
logs="$build/fuzz-logs"
mkdir -p "$artifacts" "$logs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}

summary=()
failed=0
for entry in "${targets[@]}"; do
  read -r target corpus max_len <<< "$entry"
  mkdir -p "$work/$corpus"
  cp fuzz/corpus/"$corpus"/* "$work/$corpus/"
  log="$logs/$target.log"
  echo "=== $target: ${seconds}s"
  status=0
  # -close_fd_mask=2: the targets' own standard error goes nowhere (the file reader says "Error on
  # open of file" for every input it refuses); libFuzzer, the sanitizers and the targets' checks
  # still report to the log.
  "$build/fuzz/$target" "$work/$corpus" -max_len="$max_len" -max_total_time="$seconds" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -close_fd_mask=2 \
    -artifact_prefix="$artifacts/$target-" > "$log" 2>&1 || status=$?
  last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -n 1 || true)
  cov=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<< "$last")
  ft=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<< "$last")
  rate=$(sed -nE 's/^stat::average_exec_per_sec: *([0-9]+).*/\1/p' "$log" | tail -n 1)
  [ -n "$rate" ] || rate=$(sed -nE 's/.* exec\/s: ([0-9]+).*/\1/p' <<< "$last")
  if [ "$status" -ne 0 ] || grep -qE '^(==[0-9]+==ERROR|SUMMARY: |.*runtime error: )' "$log"; then
    failed=1
    echo "$target: FAILED (exit $status); log: $log"
    grep -E 'ERROR|SUMMARY|runtime error|check failed|Test unit written' "$log" | head -n 20 || true
    summary+=("$target: FAILED, ${rate:-?} exec/s, cov: ${cov:-?}, ft: ${ft:-?}")
  else
    summary+=("$target: ${rate:-?} exec/s, cov: ${cov:-?}, ft: ${ft:-?}")
  fi
done

echo "=== fuzz summary"
printf '%s\n' "${summary[@]}"
exit "$failed"
