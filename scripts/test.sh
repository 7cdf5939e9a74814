#!/usr/bin/env bash
# Builds everything (normal, sanitizer, browser and Windows builds) and runs every test; the
# device tests run once more on the portable span routines.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
jobs="${VESK_JOBS:-$(nproc)}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
# The device again with only its portable span routines, which AVX2 machines never pick.
cmake -S . -B build-portable -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_RASTER_AVX2=OFF -DVESK_BENCH=OFF >/dev/null
cmake --build build-portable -j"$jobs" --target d3d_device_tests
build-portable/bin/d3d_device_tests --gtest_brief=1
# The arm64 build, its programs run by qemu-aarch64: the tests of the programs that start no
# other program (those would need the emulator too), the package, and its capture against
# this build's, byte for byte.
scripts/install-deps.sh arm64
arm64_tests=(
  d3d_device_tests d3d_allocation_tests render_tests
  scene3ds_loader_test scene3ds_corpus_test scene3ds_many_nodes_test
  anim_math_test anim_tracks_test anim_evaluate_test display_tests assets_tests texture_tests
  segments_tests segment2_tests packaging_tests maths_test no_libc_maths
)
cmake -S . -B build-arm64 --toolchain cmake/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_BENCH=OFF >/dev/null
cmake --build build-arm64 -j"$jobs"
ctest --test-dir build-arm64 --output-on-failure -j"$jobs" -L "^($(IFS='|'; echo "${arm64_tests[*]}"))\$"
[ -f build-arm64/capture-data/datas.pac ] || build/bin/vesk-makedata build-arm64/capture-data >/dev/null
tests/cross/capture_matches.sh build/bin build-arm64/bin build-arm64/capture-data qemu-aarch64 -L /
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVESK_SANITIZE=ON -DVESK_BENCH=OFF >/dev/null
cmake --build build-sanitize -j"$jobs"
ctest --test-dir build-sanitize --output-on-failure -j"$jobs"
# The browser version, and the page in headless Chromium; its libraries come from a cache
# outside the clone (VESK_WEB_CACHE, else ~/.cache/veskviewer-web), built on first use.
VESK_HOST_BIN="$PWD/build/bin" scripts/web.sh --build-only
ctest --test-dir build-web --output-on-failure
# The Windows version, cross-built and packed, and its tests under Wine; its libraries and
# Wine's folder are cached outside the clone too (VESK_WINDOWS_CACHE, VESK_WINE_PREFIX).
VESK_HOST_BIN="$PWD/build/bin" scripts/windows.sh --test
