#!/usr/bin/env bash
# Makes docs/show.png, the README's contact sheet: sixteen moments of the show on the
# stand-in data, from every segment, each labelled with its show time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
frames="$(mktemp -d)"
trap 'rm -rf "$frames"' EXIT
"$root/scripts/capture.sh" --out "$frames" --seconds 60 --sheet "$frames/sheet.png" \
  --at 0.5,5,9,11,14,18,23,27,31,36,40,42.5,45,49,53,59
# vesk-capture deflates at a fast level; ImageMagick compresses the pixels harder for the
# repository, which keeps the file the same as long as they are. Every
# setting that could differ between runs or machines is given: no time or date chunks, 8-bit
# RGB without a palette chosen from the colours found, one filter and one deflate strategy.
mkdir -p "$root/docs"
convert "$frames/sheet.png" -strip -define png:exclude-chunks=date,time -depth 8 \
  -define png:compression-level=9 -define png:compression-filter=5 -define png:compression-strategy=1 \
  "PNG24:$root/docs/show.png"
echo "wrote docs/show.png"
