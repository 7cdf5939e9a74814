#!/usr/bin/env bash
# Cross-builds the show for 64-bit Windows into build-windows and packs
# build-windows/VeskViewer-<version>-win64.zip: the programs (linked statically, no DLLs),
# the stand-in data, LICENSE.txt and README.txt. The libraries are built once into a cache
# outside the clone (scripts/web-deps.sh windows).
#   scripts/windows.sh [--test]   --test runs the Windows tests under Wine too
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
run_tests=0
case "${1:-}" in
  "") ;;
  --test) run_tests=1 ;;
  *) echo "usage: scripts/windows.sh [--test]" >&2; exit 2 ;;
esac
scripts/install-deps.sh windows
jobs="${VESK_JOBS:-$(nproc)}"
version="$(sed -n 's/^project(VeskViewer VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
# The native tools make the stand-in data (the files are the same on every system) and are
# what the Windows programs are compared with.
VESK_HOST_BIN="$(scripts/host-tools.sh)"
prefix="$(scripts/web-deps.sh windows)"
# Only the libraries built for Windows, never this machine's.
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
# Built against other libraries (a newer set in the cache): CMake keeps what it found, so
# the folders start afresh.
if [ "$(cat build-windows/libraries 2>/dev/null)" != "$prefix" ]; then
  rm -rf build-windows build-windows-portable
fi
data="$root/build-windows/data"
windows_cmake=(cmake -S . -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_CROSSCOMPILING_EMULATOR=wine)
"${windows_cmake[@]}" -B build-windows -DVESK_NATIVE_BIN="$VESK_HOST_BIN" -DVESK_NATIVE_DATA="$data" >/dev/null
echo "$prefix" >build-windows/libraries
cmake --build build-windows -j"$jobs"
[ -f "$data/datas.pac" ] || "$VESK_HOST_BIN/vesk-makedata" "$data" >/dev/null

name="VeskViewer-$version-win64"
stage="build-windows/$name"
rm -rf "$stage" "build-windows/$name.zip"
mkdir -p "$stage"
cp build-windows/bin/veskviewer.exe build-windows/bin/vesk-capture.exe build-windows/bin/vesk-scene.exe "$stage/"
x86_64-w64-mingw32-strip "$stage"/*.exe
cp "$data"/* "$stage/"
# Text files as Windows opens them: named .txt, lines ending in CR LF.
sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
sed "s/@VERSION@/$version/" packaging/windows/README.txt | sed 's/$/\r/' >"$stage/README.txt"
(cd build-windows && zip -qrX "$name.zip" "$name")
echo "$root/build-windows/$name.zip"
[ "$run_tests" -eq 1 ] || exit 0

# Wine keeps its Windows folder outside the clone too; the first start makes it.
export WINEPREFIX="${VESK_WINE_PREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/veskviewer-wine}"
export WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "setting up Wine in $WINEPREFIX" >&2
  mkdir -p "$WINEPREFIX"
  wineboot --init >/dev/null 2>&1
fi
ctest --test-dir build-windows --output-on-failure
# The device again with only its portable span routines, which AVX2 machines never pick.
"${windows_cmake[@]}" -B build-windows-portable -DVESK_RASTER_AVX2=OFF >/dev/null
cmake --build build-windows-portable -j"$jobs" --target d3d_device_tests
wine build-windows-portable/bin/d3d_device_tests.exe --gtest_brief=1
