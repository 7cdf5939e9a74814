#!/usr/bin/env bash
# vesk-capture --video feeds the program it finds as ffmpeg every frame on its standard input
# and the whole soundtrack on descriptor 3: a stand-in ffmpeg beside it counts the bytes.
#   tests/cross/video_through_pipes.sh TARGET_BIN_DIR DATA_DIR [RUNNER ...]
set -euo pipefail
bin="$1"
data="$2"
shift 2
scratch="$(mktemp -d "${TMPDIR:-/tmp}/video-through-pipes.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
# Windows looks for a program in the starting program's folder first.
cp "$bin/vesk-capture.exe" "$scratch/"
cp "$bin/fake_ffmpeg.exe" "$scratch/ffmpeg.exe"
"$@" "$scratch/vesk-capture.exe" --data "$data" --out "$scratch/out" --seconds 3 --scale 2 \
  --video "$scratch/show.mkv" --wav "$scratch/show.wav" >"$scratch/log" 2>&1 || {
  cat "$scratch/log" >&2
  exit 1
}
frames=$(($(wc -l <"$scratch/out/frames.csv") - 1))
expected="$((frames * 640 * 480 * 3)) $(($(stat -c %s "$scratch/show.wav") - 44))"
if [ "$(tr -d '\r\n' <"$scratch/show.mkv")" != "$expected" ]; then
  echo "video_through_pipes: ffmpeg got $(cat "$scratch/show.mkv") bytes of video and sound, not $expected" >&2
  exit 1
fi
