#!/usr/bin/env bash
# Makes docs/show.png, the README's contact sheet: sixteen moments of the show on the
# stand-in data, from every segment, each labelled with its show time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
frames="$(mktemp -d)"
trap 'rm -rf "$frames"' EXIT
"$root/scripts/capture.sh" --out "$frames" --seconds 60 --sheet "$frames/sheet.png" \
  --at 0.5,5,9,11,14,18,23,27,31,36,40,42.5,45,49,53,59
# vesk-capture writes stored PNG blocks; ImageMagick deflates them for the repository.
mkdir -p "$root/docs"
convert "$frames/sheet.png" -strip -define png:compression-level=9 "$root/docs/show.png"
echo "wrote docs/show.png"
