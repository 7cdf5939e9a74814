#!/usr/bin/env bash
# Names outside ASCII on the command line of the Windows programs: vesk-capture reads --data
# from such a folder and writes --out, --wav and --sheet under such names, vesk-scene reads
# --pack from one, each exactly as the native programs do with the same names.
#   tests/cross/non_ascii_names.sh NATIVE_BIN_DIR TARGET_BIN_DIR DATA_DIR [RUNNER ...]
set -euo pipefail
native="$(cd "$1" && pwd)"
target="$(cd "$2" && pwd)"
data="$(cd "$3" && pwd)"
shift 3
scratch="$(mktemp -d "${TMPDIR:-/tmp}/non-ascii-names.XXXXXX")"
kept=0
trap '[ "$kept" -eq 1 ] || rm -rf "$scratch"' EXIT
fail() {
  echo "non_ascii_names: $* (files in $scratch)" >&2
  kept=1
  exit 1
}

# Latin, CJK, Greek, a single accented letter, and a character beyond UTF-16's first plane.
for name in "Jürgen" "山田" "Ωmega" "é" "🎵"; do
  for side in native target; do
    work="$scratch/$side"
    mkdir -p "$work/$name"
    cp "$data"/* "$work/$name/"
    program=("$native/vesk-capture")
    scene=("$native/vesk-scene")
    if [ "$side" = target ]; then
      program=("$@" "$target/vesk-capture.exe")
      scene=("$@" "$target/vesk-scene.exe")
    fi
    (cd "$work" && "${program[@]}" --data "$name" --out "$name/out" --wav "$name/Ü山.wav" --sheet "$name/シート.png" \
      --seconds 0.5 --every 10 >"$work/capture.log" 2>&1) || fail "$side vesk-capture with '$name': $(cat "$work/capture.log")"
    (cd "$work" && "${scene[@]}" --pack "$name/datas.pac" --list >"$work/$name/entries.txt" 2>"$work/scene.log") ||
      fail "$side vesk-scene --pack with '$name': $(cat "$work/scene.log")"
  done
  for file in "out/frames.csv" "out/frame-000001.png" "Ü山.wav" "シート.png"; do
    [ -f "$scratch/target/$name/$file" ] || fail "no $name/$file from the Windows capture: $(ls "$scratch/target/$name")"
    cmp -s "$scratch/native/$name/$file" "$scratch/target/$name/$file" || fail "$name/$file differs"
  done
  [ -s "$scratch/target/$name/entries.txt" ] || fail "vesk-scene listed nothing in '$name'"
  diff <(tr -d '\r' <"$scratch/target/$name/entries.txt") "$scratch/native/$name/entries.txt" >&2 ||
    fail "vesk-scene lists another pack in '$name'"
done
echo "non_ascii_names: --data, --out, --wav, --sheet and --pack as on Linux with five names"
