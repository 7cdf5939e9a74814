#!/usr/bin/env bash
# Builds vesk-capture in build-play/, makes the stand-in data there on first use and runs the
# capture on it from the current folder with the given options, for instance
# `scripts/capture.sh --video show.mp4`. A --data DIR among the options captures DIR instead.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
(
  cd "$root"
  scripts/install-deps.sh capture
  cmake -S . -B build-play -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_TESTS=OFF -DVESK_BENCH=OFF -DVESK_PACKAGING=OFF >/dev/null
  cmake --build build-play -j"$(nproc)" --target vesk-capture vesk-makedata >/dev/null
  [ -f build-play/data/datas.pac ] || build-play/bin/vesk-makedata build-play/data
)
exec "$root/build-play/bin/vesk-capture" --data "$root/build-play/data" "$@"
