#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds a release with Debian's hardening flags and packs it with CPack:
# build/package/quorvane_<version>_amd64.deb. JOBS sets the build's parallel jobs.
#   scripts/package.sh                   build/release, without the tests: built and packed
#   scripts/package.sh build DIR ARGS... DIR configured as that release, ARGS added, and built
#   scripts/package.sh pack DIR          DIR, built as above, packed
# The last two let the tests' own build be the one that is packed (scripts/test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=${JOBS:-$(nproc)}
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# The manual pages carry the date of the last commit, not of the build.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s)
export SOURCE_DATE_EPOCH

build_release() {  # build directory, cmake arguments...
  local dir=$1; shift
  mkdir -p "$dir"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANE_PACKAGE=ON \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" "$@" > "$dir.configure.log" \
    || { cat "$dir.configure.log" >&2; exit 1; }
  cmake --build "$dir" -j "$jobs"
}

pack() {  # build directory
  rm -f build/package/quorvane_*.deb build/package.log
  local root=$PWD
  (cd "$1" && cpack -G DEB -B "$root/build/package" > "$root/build/package.log" 2>&1) \
    || { cat build/package.log >&2; exit 1; }
  ls build/package/quorvane_*.deb
}

case ${1:-} in
  build) shift; build_release "$@" ;;
  pack) pack "$2" ;;
  "")
    build_release build/release -DQUORVANE_BUILD_TESTS=OFF
    pack build/release
    ;;
  *) echo "usage: scripts/package.sh [build DIR ARGS... | pack DIR]" >&2; exit 2 ;;
esac
