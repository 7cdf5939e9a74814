#!/usr/bin/env bash
# Builds everything (normal, sanitizer, browser and Windows builds) and runs every test; the
# device tests run once more on the portable span routines.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
# The device again with only its portable span routines, which AVX2 machines never pick.
cmake -S . -B build-portable -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_RASTER_AVX2=OFF -DVESK_BENCH=OFF >/dev/null
cmake --build build-portable -j"$jobs" --target d3d_device_tests
build-portable/bin/d3d_device_tests --gtest_brief=1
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
