#!/usr/bin/env bash
# Builds the given targets of what playing needs (no tests) in build-play/, the build's
# progress on stderr: scripts/build-play.sh TARGET...
set -euo pipefail
cd "$(dirname "$0")/.."
first=
[ -f build-play/CMakeCache.txt ] || first=" (the first build takes a few minutes)"
echo "building $* in build-play$first" >&2
cmake -S . -B build-play -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_TESTS=OFF -DVESK_BENCH=OFF -DVESK_PACKAGING=OFF >/dev/null
# What is built, as it is; the lines for what was already up to date are left out.
cmake --build build-play -j"${VESK_JOBS:-$(nproc)}" --target "$@" |
  { grep --line-buffered -v -E '^\[ *[0-9]+%\] Built target |^Consolidate compiler generated dependencies' || true; } >&2
