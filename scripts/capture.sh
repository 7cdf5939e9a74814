#!/usr/bin/env bash
# Builds vesk-capture, makes the stand-in data on first use and runs the capture on it from
# the current folder with the given options, e.g. `scripts/capture.sh --video show.mp4`.
# A --data DIR among the options captures the files in DIR instead.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
(
  cd "$root"
  scripts/install-deps.sh
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j"$(nproc)" --target vesk-capture vesk-makedata >/dev/null
  [ -f build/data/datas.pac ] || build/bin/vesk-makedata build/data
)
exec "$root/build/bin/vesk-capture" --data "$root/build/data" "$@"
