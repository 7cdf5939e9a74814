#!/usr/bin/env bash
# Whether a cross build draws and plays exactly what the native build does: both builds'
# vesk-capture run on the same data with the same arguments, and every file they write is
# compared byte for byte: frames in every segment, every frame of Segment 4's first 20 s in
# both screen formats, the same with each scene of tests/data/3ds as the show's scene, and the
# sound.
#   tests/cross/capture_matches.sh NATIVE_BIN_DIR TARGET_BIN_DIR DATA_DIR [RUNNER ...]
# RUNNER runs the target's program on this machine (for instance `qemu-aarch64 -L
# /usr/aarch64-linux-gnu` or `wine`). Prints the first differing file and byte and exits with
# 1 on any difference.
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "usage: tests/cross/capture_matches.sh NATIVE_BIN_DIR TARGET_BIN_DIR DATA_DIR [RUNNER ...]" >&2
  exit 2
fi
native=$(realpath -m "$1/vesk-capture")
target=$(realpath -m "$2/vesk-capture")
data=$(realpath -m "$3")
shift 3
[ -e "$target" ] || target=$target.exe
for program in "$native" "$target"; do
  if [ ! -x "$program" ]; then
    echo "capture_matches: no program $program; build vesk-capture first" >&2
    exit 2
  fi
done
if [ ! -f "$data/datas.pac" ]; then
  echo "capture_matches: no datas.pac in $data; make the stand-in data with vesk-makedata $data" >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/capture_matches.XXXXXX")
# Removed when the outputs agree, kept for a look when they do not.
trap 'status=$?; if [ $status -eq 0 ]; then rm -rf "$work"; else echo "capture_matches: outputs kept in $work" >&2; fi' EXIT

# Frames in every segment: the test card held and fading, the picture under the dirt, the
# slides with the sprite and later the dirt overlay, the 3D scene with credits and flashes;
# some of them again at render scale 2.
times=5,9.5,12.5,17,25,30,36,41,45,49.5,53,58,63,68
# Every frame of 42-62 s, where the scene's poses, camera and lights are computed afresh each
# frame: kept as one checksum a frame (frames.sha256), not 1,200 files.
segment4="--from 42 --seconds 62 --every 1 --raw"
# Each run is a name, its data (stand-in, or the scene's name) and vesk-capture's arguments;
# it writes into its own folder, as run/NAME, and the WAV is named relative to it.
runs=(
  "565 stand-in --format 565 --seconds 70 --at $times --raw"
  "555 stand-in --format 555 --seconds 70 --at $times --raw"
  "wav stand-in --seconds 20 --wav show.wav"
  "png stand-in --seconds 36 --at 0.5,20,35 --png --sheet sheet.png"
  "segment4-565 stand-in --format 565 $segment4"
  "segment4-555 stand-in --format 555 $segment4"
  "x2 stand-in --render-scale 2 --seconds 54 --at 9.5,12.5,25,36,45,53 --raw"
)
# The scenes of tests/data/3ds, each in a copy of the data as the pack's scene entry: its row
# of the pack's built-in directory starts at byte 1397178 with the entry's size, and holds
# 23905 bytes before the next row.
scene_row=1397178 scene_room=23905
# The size as 4 little-endian bytes.
le32() {
  printf "$(printf '\\%03o' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)))"
}
for scene in "$(dirname "$0")"/../data/3ds/*; do
  name=$(basename "$scene")
  case "${name,,}" in *.3ds) ;; *) continue ;; esac
  size=$(stat -c %s "$scene")
  if [ "$size" -gt "$scene_room" ]; then
    echo "capture_matches: $scene is larger than the pack's scene entry ($scene_room bytes)" >&2
    exit 2
  fi
  scene_data=$work/data/$name
  mkdir -p "$scene_data"
  cp "$data"/* "$scene_data/"
  dd if=/dev/zero of="$scene_data/datas.pac" bs=1 seek="$scene_row" count=$((scene_room + 4)) conv=notrunc status=none
  le32 "$size" | dd of="$scene_data/datas.pac" bs=1 seek="$scene_row" conv=notrunc status=none
  dd if="$scene" of="$scene_data/datas.pac" bs=1 seek=$((scene_row + 4)) conv=notrunc status=none
  runs+=("scene-$name $name --format 565 $segment4")
done

capture() {  # side name data arguments...
  local side=$1 name=$2 run_data=$data
  [ "$3" = stand-in ] || run_data=$work/data/$3
  shift 3
  local out=$work/$side/$name
  mkdir -p "$out"
  local program=("$native")
  [ "$side" = native ] || program=("${runner[@]}" "$target")
  # Relative names land in the run's folder.
  local log=$work/logs/$side-$name.txt
  mkdir -p "$work/logs"
  (cd "$out" && "${program[@]}" --data "$run_data" --out . "$@" >"$log" 2>&1) || {
    cat "$log" >&2
    echo "capture_matches: the $side vesk-capture failed on '$name'" >&2
    exit 1
  }
  if [[ " $* " == *" --every 1 "* ]]; then
    (cd "$out" && find . -name 'frame-*' -printf '%P\n' | LC_ALL=C sort | xargs -d '\n' sha256sum >frames.sha256 &&
      find . -name 'frame-*' -delete)
  fi
}
runner=("$@")
for run in "${runs[@]}"; do
  read -r -a args <<<"$run"
  capture native "${args[@]}"
  capture target "${args[@]}"
done

files=$(cd "$work/native" && find . -type f -printf "%P\n" | sort)
if [ "$files" != "$(cd "$work/target" && find . -type f -printf "%P\n" | sort)" ]; then
  echo "capture_matches: the builds wrote different files:" >&2
  diff <(echo "$files") <(cd "$work/target" && find . -type f -printf "%P\n" | sort) >&2 || true
  exit 1
fi
count=0
while read -r file; do
  if ! cmp "$work/native/$file" "$work/target/$file" >&2; then
    [[ "$file" != *.sha256 ]] || diff "$work/native/$file" "$work/target/$file" | grep -m2 '^[<>]' >&2
    echo "capture_matches: $file differs" >&2
    exit 1
  fi
  count=$((count + 1))
done <<<"$files"
echo "capture_matches: $count files identical"
