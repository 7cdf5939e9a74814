#!/usr/bin/env bash
# Proves a rasteriser change leaves every pixel as it was: captures 100 s of the show on the
# stand-in data in both screen formats, every frame raw, and compares each frame's checksum
# (and frames.csv's) with a reference made the same way.
#
#   scripts/check-frames.sh record REFERENCE BIN_DIR       writes the reference into REFERENCE
#   scripts/check-frames.sh check REFERENCE BIN_DIR...     compares each build's frames with it
#
# BIN_DIR holds vesk-capture and vesk-makedata (build/bin, or build-portable/bin for the
# portable span routines, -DVESK_RASTER_AVX2=OFF). The first differing frame is named and the
# status is 1 on any difference. SECONDS_SHOWN overrides the 100 s.
set -euo pipefail

usage() {
  echo "usage: $0 record REFERENCE BIN_DIR | check REFERENCE BIN_DIR..." >&2
  exit 2
}
[ $# -ge 3 ] || usage
mode=$1 reference=$2
shift 2
case "$mode" in record) [ $# -eq 1 ] || usage ;; check) ;; *) usage ;; esac
seconds=${SECONDS_SHOWN:-100}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vesk-check-frames.XXXXXX")
trap 'rm -rf -- "$scratch"' EXIT
"$1/vesk-makedata" "$scratch/data" >/dev/null

# Checksums of one build's frames in one format, one line a file, into $3.
sums() {
  local bin=$1 format=$2 out=$3
  rm -rf -- "$scratch/capture"
  "$bin/vesk-capture" --data "$scratch/data" --out "$scratch/capture" --seconds "$seconds" --format "$format" \
    --raw --every 1 >/dev/null 2>&1 || { echo "$bin/vesk-capture failed (--format $format)" >&2; exit 1; }
  (cd "$scratch/capture" && find . -type f -printf '%P\n' | LC_ALL=C sort | xargs -d '\n' sha256sum) >"$out"
}

status=0
for format in 565 555; do
  if [ "$mode" = record ]; then
    mkdir -p -- "$reference"
    sums "$1" "$format" "$reference/frames-$format.sha256"
    echo "recorded $(wc -l <"$reference/frames-$format.sha256") files for --format $format in $reference"
    continue
  fi
  for bin in "$@"; do
    sums "$bin" "$format" "$scratch/sums"
    if cmp -s "$reference/frames-$format.sha256" "$scratch/sums"; then
      echo "same: $bin --format $format ($(wc -l <"$scratch/sums") files)"
    else
      first=$(diff "$reference/frames-$format.sha256" "$scratch/sums" | grep -m1 '^[<>]' || true)
      echo "DIFFERENT: $bin --format $format, first at: ${first:-?}" >&2
      status=1
    fi
  done
done
exit $status
