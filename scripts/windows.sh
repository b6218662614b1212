#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows release, built and tested on Linux: MinGW-w64 cross-build against a Qt for Windows
# built once from Debian's qt6-base source, tests under Wine, and the zip and the installer for
# Windows users in build/windows/.
#   scripts/windows.sh                 everything: qt, build, test, package, window, installer,
#                                      installed
#   scripts/windows.sh build test ...  only the steps named
# QUORVANE_CACHE_DIR (default ~/.cache/quorvane) keeps the Windows Qt and GoogleTest between runs;
# they are rebuilt when the Qt version, their options or the toolchain change.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

cache=${QUORVANE_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvane}
build=$root/build/windows
toolchain=$root/cmake/mingw-w64.cmake
jobs=${JOBS:-$(nproc)}
((jobs > 8)) && jobs=8

steps=("$@")
[ ${#steps[@]} -gt 0 ] || steps=(qt build test package window installer installed)

scripts/setup.sh g++-mingw-w64-x86-64-posix wine wine64 dpkg-dev xvfb xdotool xclip x11-utils zip \
  unzip imagemagick icoutils nsis

log() { echo "=== windows: $*"; }

# What the cached builds depend on besides their own options: the toolchain and its compiler.
toolchain_key() {
  grep -v '^#' "$toolchain"
  x86_64-w64-mingw32-g++-posix -dumpfullversion
}

# --- Qt for Windows --------------------------------------------------------------------------

# The host's Qt supplies moc, rcc and uic, so the Windows Qt is the very same version.
qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
qt_options=(
  -DCMAKE_BUILD_TYPE=Release -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  # -Os: a form needs no faster Qt, and the zip and the installer come out a quarter smaller.
  -DFEATURE_optimize_size=ON
)
# Only what the window links (Core, Gui, Widgets, the windows platform plugin, the Windows Vista
# style); the tests under Wine link no Qt at all. Off: the other modules (Qt Test among them),
# plugins (direct2d1_1 is the Direct2D platform plugin, freetype the offscreen one and FreeType
# itself), image formats, and widgets and text formats the window has none of. tabletevent needs
# wintab, which the Debian source lacks. opengl stays on, the windows platform plugin needs it,
# and so does direct2d, the DirectWrite font engine of Qt Gui.
for feature in sql network dbus printsupport concurrent xml vulkan zstd tabletevent testlib \
  jpeg gif ico direct2d1_1 freetype pdf textodfwriter textmarkdownreader textmarkdownwriter movie \
  systemtrayicon sessionmanager graphicsview mdiarea calendarwidget undoview columnview wizard \
  fontdialog colordialog dial lcdnumber keysequenceedit datawidgetmapper splashscreen \
  commandlinkbutton toolbox fontcombobox; do
  qt_options+=("-DFEATURE_$feature=OFF")
done
qt_key=$({ printf '%s\n' "${qt_options[@]}"; toolchain_key; } | sha256sum | cut -c1-12)
qt_prefix=$cache/qt-$qt_version-mingw-$qt_key

gtest_version=$(dpkg-query -W -f='${Version}' libgtest-dev)
gtest_key=$(toolchain_key | sha256sum | cut -c1-12)
gtest_prefix=$cache/googletest-$gtest_version-mingw-$gtest_key

# Downloads the qt6-base source package through a private apt configuration whose deb-src
# entries are the machine's own apt sources: the system's configuration stays as it is.
fetch_qt_source() {
  local dir=$1 apt=$cache/apt
  ls "$dir"/qt6-base_*.dsc > /dev/null 2>&1 && return
  rm -rf "$apt"
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache" "$dir"
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list > "$apt/sources.list"
  fi
  for f in /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" > "$apt/sources.list.d/${f##*/}"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" > "$apt/sources.list.d/${f##*/}"
  done
  local options=(
    -o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=root"
  )
  log "fetching the qt6-base $qt_version source"
  apt-get "${options[@]}" -q update > "$apt/update.log" || { cat "$apt/update.log"; exit 1; }
  (cd "$dir" && apt-get "${options[@]}" -q source --download-only "qt6-base=$qt_version") \
    > "$apt/source.log" 2>&1 || { cat "$apt/source.log"; exit 1; }
  rm -rf "$apt"
}

build_qt() {
  [ -f "$qt_prefix/.complete" ] && { log "Qt for Windows from the cache: $qt_prefix"; return; }
  local source_dir=$cache/src/qt6-base-$qt_version work=$cache/work-qt-$qt_key
  fetch_qt_source "$source_dir"
  log "building Qt $qt_version for Windows into $qt_prefix (once; later runs reuse it)"
  rm -rf "$work" "$qt_prefix"
  mkdir -p "$work"
  dpkg-source --no-check -x "$source_dir"/qt6-base_*.dsc "$work/src" > "$work/unpack.log" 2>&1
  cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$qt_prefix" "${qt_options[@]}" > "$work/configure.log" 2>&1 \
    || { tail -50 "$work/configure.log"; exit 1; }
  cmake --build "$work/build" -j "$jobs" > "$work/build.log" 2>&1 || { tail -50 "$work/build.log"; exit 1; }
  cmake --install "$work/build" > /dev/null
  touch "$qt_prefix/.complete"
  rm -rf "$work"
}

build_gtest() {
  [ -f "$gtest_prefix/.complete" ] && return
  local work=$cache/work-googletest-$gtest_key
  log "building GoogleTest $gtest_version for Windows"
  rm -rf "$work" "$gtest_prefix"
  cmake -S /usr/src/googletest -B "$work" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest_prefix" > /dev/null
  cmake --build "$work" -j "$jobs" > /dev/null
  cmake --install "$work" > /dev/null
  touch "$gtest_prefix/.complete"
  rm -rf "$work"
}

step_qt() {
  mkdir -p "$cache"
  # One build at a time per cache, so that parallel runs wait for it instead of racing.
  exec 9> "$cache/.lock"
  flock 9
  build_qt
  build_gtest
  flock -u 9
}

# --- Wine -------------------------------------------------------------------------------------

# Starts the prefix's Wine processes on no streams at all: they keep the streams of the call that
# started them, and a later call whose output is piped would not end before they do.
# The server keeps running until stop_wines ends it when this script ends.
start_wine() {
  wineserver -p < /dev/null > /dev/null 2>&1 || true  # fails when it is running already
  wineboot < /dev/null > /dev/null 2>&1
  started_prefixes+=("$WINEPREFIX")
}
started_prefixes=()
stop_wines() {
  for prefix in "${started_prefixes[@]}"; do
    WINEPREFIX=$prefix wineserver -k 2> /dev/null || true
  done
}
trap stop_wines EXIT

# A Wine prefix with COM1 mapped to $1/quorvane-com1 (a link the tests point at the emulator's
# pseudo-terminal), and windows left to the program: without a window manager, Wine's managed
# windows make a closed dialog return two seconds late.
make_wine_prefix() {
  export WINEPREFIX=$1 WINEDEBUG=-all QUORVANE_COM1_LINK=$1/quorvane-com1
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  start_wine
  wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /t REG_SZ /d "$QUORVANE_COM1_LINK" /f \
    < /dev/null > /dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
    < /dev/null > /dev/null 2>&1
  wineserver -k  # the mapping takes effect when the prefix starts again
  wineserver -w
  start_wine
}

use_wine_prefix() {
  if [ -f "$1/system.reg" ]; then
    export WINEPREFIX=$1 WINEDEBUG=-all QUORVANE_COM1_LINK=$1/quorvane-com1
    start_wine
  else
    make_wine_prefix "$1"
  fi
}

# --- the project -----------------------------------------------------------------------------

step_build() {
  [ -f "$qt_prefix/.complete" ] && [ -f "$gtest_prefix/.complete" ] || step_qt
  log "building the emulator for this machine (the serial tests under Wine talk to it)"
  cmake -S . -B "$build/host" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVANE_BUILD_UI=OFF -DQUORVANE_BUILD_TESTS=OFF > /dev/null
  cmake --build "$build/host" -j "$jobs" --target quorvane-emulator > /dev/null
  # CLI11 is headers and a CMake file alone: the host's copy serves Windows as it is, from a
  # prefix of its own, since the cross build takes no package from the host's /usr.
  local cli11=$build/cli11
  rm -rf "$cli11"
  mkdir -p "$cli11/include" "$cli11/share/cmake"
  cp -r /usr/include/CLI "$cli11/include/"
  cp -r /usr/share/cmake/CLI11 "$cli11/share/cmake/"
  # toml++ (the fleet file) is headers alone too; the build finds them in the same prefix.
  cp -r /usr/include/toml++ "$cli11/include/"
  # Test discovery runs the test programs under Wine.
  use_wine_prefix "$build/wine"
  log "cross-building for Windows"
  cmake -S . -B "$build/cross" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_FIND_ROOT_PATH="$qt_prefix;$gtest_prefix;$cli11" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQUORVANE_HOST_EMULATOR="$build/host/tools/emulator/quorvane-emulator" \
    -DQUORVANE_WERROR="${QUORVANE_WERROR:-OFF}" > "$build/cross.configure.log" || { cat "$build/cross.configure.log"; exit 1; }
  cmake --build "$build/cross" -j "$jobs"
}

step_test() {
  use_wine_prefix "$build/wine"
  log "tests under Wine"
  (cd "$build/cross" && ctest --output-on-failure -j "$jobs")
}

# --- the zip ---------------------------------------------------------------------------------

version() { sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/cross/CMakeCache.txt"; }
zip_name() { echo "quorvane-$(version)-windows-x64"; }

# Where the DLLs we ship come from: the Windows Qt and the MinGW runtime. Everything else a
# program imports is Windows' own.
dll_dirs() {
  echo "$qt_prefix/bin"
  for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=$dll)"
  done
}

# Copies $1 to $2 (a folder), stripped, with every DLL of ours it needs beside the program.
add_with_dlls() {
  local file=$1 into=$2 dll dir
  mkdir -p "$into"
  x86_64-w64-mingw32-strip --strip-unneeded -o "$into/${file##*/}" "$file"
  for dll in $(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
    [ -f "$stage/$dll" ] && continue
    for dir in $(dll_dirs); do
      if [ -f "$dir/$dll" ]; then
        add_with_dlls "$dir/$dll" "$stage"
        break
      fi
    done
  done
}

# A text file for Windows users: CR LF line ends.
add_text() { sed 's/\r$//; s/$/\r/' "$1" > "$2"; }

# The Debian package a file of this machine comes from, and its version.
package_of() { dpkg -S "$(readlink -f "$1")" | cut -d: -f1 | head -1; }
package_version() { dpkg-query -W -f='${Version}' "$1"; }

# Our license, and the notices and licenses of what the release carries besides our programs.
add_licenses() {
  local into=$1 gcc_package mingw_package options
  gcc_package=$(package_of "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
  mingw_package=$(package_of "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")
  options=$(printf '    %s\n' -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake "${qt_options[@]}")
  mkdir -p "$into/licenses"
  add_text LICENSE "$into/LICENSE.txt"
  add_text /usr/share/common-licenses/LGPL-3 "$into/licenses/LGPL-3.0.txt"
  add_text "/usr/share/doc/$gcc_package/copyright" "$into/licenses/gcc-runtime.txt"
  add_text "/usr/share/doc/$mingw_package/copyright" "$into/licenses/mingw-w64.txt"
  OPTIONS=$options awk -v version="$(version)" -v qt="$qt_version" -v qt_upstream="${qt_version%%+*}" \
    -v gcc="$(package_version "$gcc_package")" -v gcc_package="$gcc_package" \
    -v mingw="$(package_version "$mingw_package")" -v mingw_package="$mingw_package" '
    $0 == "@QT_OPTIONS@" { printf "%s", ENVIRON["OPTIONS"]; next }
    { gsub("@VERSION@", version); gsub("@QT_VERSION@", qt); gsub("@QT_VERSION_UPSTREAM@", qt_upstream)
      gsub("@GCC_VERSION@", gcc); gsub("@GCC_PACKAGE@", gcc_package)
      gsub("@MINGW_VERSION@", mingw); gsub("@MINGW_PACKAGE@", mingw_package); print }
  ' windows/NOTICES.txt > "$build/NOTICES.txt"
  if grep -n '@[A-Z_]*@' "$build/NOTICES.txt"; then
    echo "NOTICES.txt: a placeholder was left unfilled" >&2
    exit 1
  fi
  add_text "$build/NOTICES.txt" "$into/NOTICES.txt"
}

step_package() {
  local name
  name=$(zip_name)
  stage=$build/package/$name
  log "packing $name.zip"
  rm -rf "$build/package" "$build/$name.zip"
  add_with_dlls "$build/cross/ui/quorvane.exe" "$stage"
  add_with_dlls "$build/cross/cli/quorvane-cli.exe" "$stage"
  # Plugins are loaded, not imported: the platform (the window itself) and the native style.
  add_with_dlls "$qt_prefix/plugins/platforms/qwindows.dll" "$stage/platforms"
  add_with_dlls "$qt_prefix/plugins/styles/qwindowsvistastyle.dll" "$stage/styles"
  add_text windows/README.txt "$stage/README.txt"
  add_licenses "$stage"
  (cd "$build/package" && zip -q -r -9 "$build/$name.zip" "$name")
  local bytes
  bytes=$(stat -c %s "$build/$name.zip")
  log "$build/$name.zip: $((bytes / 1000)) kB"
  if ((bytes >= 12000000)); then
    echo "the zip has grown to 12 MB or more: check what went in" >&2
    unzip -l "$build/$name.zip" >&2
    exit 1
  fi
}

# The zip as a user gets it: unpacked into a clean Wine prefix with nothing else installed, the
# window on a virtual screen, driven through its menu against the emulator.
step_window() {
  local name work
  name=$(zip_name)
  work=$build/window-test
  rm -rf "$work"
  mkdir -p "$work"
  unzip -q "$build/$name.zip" -d "$work"
  make_wine_prefix "$work/prefix"
  log "the window from the zip, in a clean Wine prefix"
  tests/windows/with-emulator.sh "$build/host/tools/emulator/quorvane-emulator" -- \
    tests/windows/window-test.sh "$work/$name/quorvane.exe" "$build/window-under-wine.png"
  log "the window from the zip, Com 1 at a remote site (rfc2217:// through ser2net)"
  tests/windows/with-emulator.sh "$build/host/tools/emulator/quorvane-emulator" --require-line -- \
    tests/windows/with-ser2net.sh rfc2217 -- \
    tests/windows/window-test.sh "$work/$name/quorvane.exe" "$build/window-remote-under-wine.png"
}

# --- the installer ---------------------------------------------------------------------------

installer_name() { echo "quorvane-$(version)-windows-x64-setup.exe"; }

# A folder of the stage as the installer names it below $INSTDIR: "./platforms" is "\platforms".
below_instdir() { local dir=${1#.}; echo "\$INSTDIR${dir//\//\\}"; }

# The NSIS macros InstallFiles and RemoveFiles: the stage's files one by one.
nsis_files() {
  local stage=$1 dir file
  echo '!macro InstallFiles'
  while read -r dir; do
    echo "  SetOutPath \"$(below_instdir "$dir")\""
    while read -r file; do
      echo "  File \"$stage/${file#./}\""
    done < <(cd "$stage" && find "$dir" -mindepth 1 -maxdepth 1 -type f | sort)
  done < <(cd "$stage" && find . -type d | sort)
  echo '!macroend'
  echo '!macro RemoveFiles'
  while read -r file; do
    echo "  Delete \"$(below_instdir "$file")\""
  done < <(cd "$stage" && find . -type f | sort)
  while read -r dir; do
    echo "  RMDir \"$(below_instdir "$dir")\""
  done < <(cd "$stage" && find . -mindepth 1 -type d | sort -r)
  echo '!macroend'
}

# The per-user installer, from the same files as the zip.
step_installer() {
  local name stage bytes
  name=$(installer_name)
  stage=$build/package/$(zip_name)
  [ -d "$stage" ] || step_package
  log "building $name"
  nsis_files "$stage" > "$build/installer-files.nsh"
  makensis -V2 -DVERSION="$(version)" -DSTAGE="$stage" -DFILES="$build/installer-files.nsh" \
    -DICON="$build/cross/windows/quorvane.ico" -DOUTFILE="$build/$name" windows/quorvane.nsi
  bytes=$(stat -c %s "$build/$name")
  log "$build/$name: $((bytes / 1000)) kB"
  if ((bytes > 9000000)); then
    echo "the installer has grown above 9 MB: check what went in" >&2
    exit 1
  fi
}

# The installer as a user runs it: a silent install into a clean Wine prefix, the programs
# started from where it put them, a silent uninstall.
step_installed() {
  local work=$build/install-test
  [ -f "$build/$(installer_name)" ] || step_installer
  rm -rf "$work"
  mkdir -p "$work"
  make_wine_prefix "$work/prefix"
  log "the installer in a clean Wine prefix"
  tests/windows/install-test.sh "$build/$(installer_name)" \
    "$build/host/tools/emulator/quorvane-emulator" "$work"
}

for step in "${steps[@]}"; do
  case $step in
    qt) step_qt ;;
    build) step_build ;;
    test) step_test ;;
    package) step_package ;;
    window) step_window ;;
    installer) step_installer ;;
    installed) step_installed ;;
    *)
      echo "unknown step: $step (qt, build, test, package, window, installer, installed)" >&2
      exit 2
      ;;
  esac
done
