#!/usr/bin/env bash
# Makes docs/render-scale.png, the README's picture of the render scale: the same moment of
# Segment 4 on the stand-in data at render scale 1 (its pixels blown up) and at 4, side by
# side, cropped to the logo.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
frames="$(mktemp -d)"
trap 'rm -rf "$frames"' EXIT
for scale in 1 4; do
  "$root/scripts/capture.sh" --out "$frames/x$scale" --seconds 56 --at 55 --render-scale "$scale" >/dev/null
done
# A 160x120 crop of the 1x frame, each pixel a 4x4 block, beside the same crop at 4x; written
# as scripts/make-sheet.sh writes docs/show.png, the same bytes on every run.
mkdir -p "$root/docs"
convert \( "$(echo "$frames"/x1/frame-*.png)" -crop 160x120+80+10 +repage -filter point -resize 400% \) \
  \( "$(echo "$frames"/x4/frame-*.png)" -crop 640x480+320+40 +repage \) +append \
  -strip -define png:exclude-chunks=date,time -depth 8 \
  -define png:compression-level=9 -define png:compression-filter=5 -define png:compression-strategy=1 \
  "PNG24:$root/docs/render-scale.png"
echo "wrote docs/render-scale.png"
