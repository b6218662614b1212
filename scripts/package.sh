#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds a release with Debian's hardening flags and packs it with CPack:
# build/package/quorvane_<version>_amd64.deb. JOBS sets the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=${JOBS:-$(nproc)}
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# The manual pages carry the date of the last commit, not of the build.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s)
export SOURCE_DATE_EPOCH
mkdir -p build
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUORVANE_BUILD_TESTS=OFF -DQUORVANE_PACKAGE=ON \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" > build/release.configure.log \
  || { cat build/release.configure.log; exit 1; }
cmake --build build/release -j "$jobs"
rm -f build/package/quorvane_*.deb
(cd build/release && cpack -G DEB -B "$PWD/../package" > ../package.log 2>&1) \
  || { cat build/package.log; exit 1; }
ls build/package/quorvane_*.deb
