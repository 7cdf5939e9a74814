#!/usr/bin/env bash
# Whether a cross build draws and plays exactly what the native build does: both builds'
# vesk-capture run on the same data with the same arguments, and every file they write is
# compared byte for byte.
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
# Each set of arguments writes into its own folder, as run/NAME; the WAV is named relative to it.
runs=(
  "565 --format 565 --seconds 70 --at $times --raw"
  "555 --format 555 --seconds 70 --at $times --raw"
  "wav --seconds 20 --wav show.wav"
  "x2 --render-scale 2 --seconds 54 --at 9.5,12.5,25,36,45,53 --raw"
)
capture() {  # side name arguments...
  local side=$1 name=$2
  shift 2
  local out=$work/$side/$name
  mkdir -p "$out"
  local program=("$native")
  [ "$side" = native ] || program=("${runner[@]}" "$target")
  # Relative names land in the run's folder.
  local log=$work/logs/$side-$name.txt
  mkdir -p "$work/logs"
  (cd "$out" && "${program[@]}" --data "$data" --out . "$@" >"$log" 2>&1) || {
    cat "$log" >&2
    echo "capture_matches: the $side vesk-capture failed on '$name'" >&2
    exit 1
  }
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
    echo "capture_matches: $file differs" >&2
    exit 1
  fi
  count=$((count + 1))
done <<<"$files"
echo "capture_matches: $count files identical"
