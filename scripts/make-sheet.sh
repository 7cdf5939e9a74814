#!/usr/bin/env bash
# Makes docs/show.png, the README's contact sheet: sixteen moments of the show on the
# stand-in data, from every segment, each labelled with its show time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target vesk-capture vesk-makedata
[ -f build/data/datas.pac ] || build/bin/vesk-makedata build/data
frames="$(mktemp -d)"
trap 'rm -rf "$frames"' EXIT
build/bin/vesk-capture --data build/data --out "$frames" --seconds 60 --sheet "$frames/sheet.png" \
  --at 0.5,5,9,11,14,18,23,27,31,36,40,42.5,45,49,53,59
# vesk-capture writes stored PNG blocks; ImageMagick deflates them for the repository.
mkdir -p docs
convert "$frames/sheet.png" -strip -define png:compression-level=9 docs/show.png
echo "wrote docs/show.png"
