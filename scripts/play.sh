#!/usr/bin/env bash
# Builds everything and plays the show: on the files in DIR when given (the original data,
# for instance), else on the stand-in data, made on first use.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
data="${1:-$root/build/data}"
if [ $# -eq 0 ] && [ ! -f "$data/datas.pac" ]; then
  build/bin/vesk-makedata "$data"
fi
cd "$data"
exec "$root/build/bin/veskviewer"
