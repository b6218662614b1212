#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The build as a part of another project: an outer CMakeLists.txt that add_subdirectory()s the
# source is configured, and a dry run of its whole build must find the input of every rule, the
# packaging's included. The package must keep this project's name and version, not the outer's.
#
#   subproject-build.sh SOURCE WORKDIR VERSION CMAKE
set -euo pipefail
source=$1 work=$2 version=$3 cmake=$4

rm -rf "$work"
mkdir -p "$work/outer"
cat > "$work/outer/CMakeLists.txt" <<OUTER
cmake_minimum_required(VERSION 3.25)
project(Outer VERSION 9.8.7 LANGUAGES CXX)
add_subdirectory("$source" quorvane)
OUTER

"$cmake" -S "$work/outer" -B "$work/build" -G Ninja -DQUORVANE_BUILD_TESTS=OFF \
  > "$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
"$cmake" --build "$work/build" -- -n > "$work/dry-run.log" 2>&1 || { cat "$work/dry-run.log"; exit 1; }

config=$work/build/CPackConfig.cmake
for setting in "CPACK_PACKAGE_NAME \"quorvane\"" "CPACK_PACKAGE_VERSION \"$version\""; do
  grep -qF "set($setting)" "$config" || { echo "$config lacks set($setting)"; exit 1; }
done
echo "subproject build: configured, every rule's inputs found, package quorvane $version"
