#!/usr/bin/env bash
# The cross build's capture gives the native build's bytes: frames.csv, raw frames at chosen
# times in every segment in both screen formats, and a 20-second WAV.
#   tests/cross/capture_matches.sh NATIVE_BIN_DIR TARGET_BIN_DIR DATA_DIR [RUNNER ...]
# runs NATIVE_BIN_DIR/vesk-capture and RUNNER... TARGET_BIN_DIR/vesk-capture (.exe when the
# plain name is missing) on DATA_DIR, prints the first differing file and byte and exits
# non-zero on any difference.
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "usage: tests/cross/capture_matches.sh NATIVE_BIN_DIR TARGET_BIN_DIR DATA_DIR [RUNNER ...]" >&2
  exit 2
fi
native="$1/vesk-capture"
target="$2/vesk-capture"
data="$3"
shift 3
[ -e "$target" ] || target="$target.exe"
for program in "$native" "$target"; do
  if [ ! -x "$program" ]; then
    echo "capture_matches: no program $program" >&2
    exit 2
  fi
done
scratch="$(mktemp -d "${TMPDIR:-/tmp}/capture-matches.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

# Two times in each segment (0-10, 10-19, 19-42 and 42 s on), near their ends too.
times=0.5,9.9,10.5,18.5,19.5,30,41.9,42.5,55,69
capture() {  # name, program and runner...
  local name="$1"
  shift
  for format in 565 555; do
    "$@" --data "$data" --out "$scratch/$name/$format" --seconds 70 --format "$format" --at "$times" --raw \
      >"$scratch/$name-$format.log" 2>&1 || { cat "$scratch/$name-$format.log" >&2; return 1; }
  done
  "$@" --data "$data" --out "$scratch/$name/sound" --seconds 20 --wav "$scratch/$name/sound/show.wav" \
    >"$scratch/$name-sound.log" 2>&1 || { cat "$scratch/$name-sound.log" >&2; return 1; }
}
capture native "$native"
capture target "$@" "$target"

(cd "$scratch/native" && find . -type f | sort) >"$scratch/native.list"
(cd "$scratch/target" && find . -type f | sort) >"$scratch/target.list"
if ! diff -u "$scratch/native.list" "$scratch/target.list" >&2; then
  echo "capture_matches: the two captures wrote different files" >&2
  exit 1
fi
while read -r file; do
  if ! cmp "$scratch/native/$file" "$scratch/target/$file" >&2; then
    echo "capture_matches: ${file#./} differs" >&2
    exit 1
  fi
done <"$scratch/native.list"
echo "capture_matches: $(wc -l <"$scratch/native.list") files identical"
