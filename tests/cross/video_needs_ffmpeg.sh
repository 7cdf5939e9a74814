#!/usr/bin/env bash
# Without ffmpeg on PATH, vesk-capture --video says what it needs, writes nothing and ends
# with status 1.
#   tests/cross/video_needs_ffmpeg.sh TARGET_BIN_DIR DATA_DIR [RUNNER ...]
set -euo pipefail
capture="$1/vesk-capture"
[ -e "$capture" ] || capture="$capture.exe"
data="$2"
shift 2
scratch="$(mktemp -d "${TMPDIR:-/tmp}/video-needs-ffmpeg.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
status=0
"$@" "$capture" --data "$data" --out "$scratch/out" --seconds 1 --video "$scratch/show.mkv" >"$scratch/log" 2>&1 ||
  status=$?
if [ "$status" -ne 1 ] || ! grep -q "ffmpeg was not found on PATH" "$scratch/log" || [ -e "$scratch/show.mkv" ]; then
  echo "video_needs_ffmpeg: status $status, output:" >&2
  cat "$scratch/log" >&2
  exit 1
fi
