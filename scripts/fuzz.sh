#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, address and undefined sanitizers) into
# build-fuzz and runs each for SECONDS (default 60) from its seeds, inputs kept small so that
# each runs fast: the pack reader with the picture and texture decoders, then the 3DS reader.
# Each runs in libFuzzer's fork mode, one worker a processor: each worker is a fresh process
# every few seconds, where one long process slows down as it runs (the 3DS target from 35,000
# inputs a second to 6,000 on average over a minute), so even one worker runs about half as
# many inputs again.
# A finding fails the run; its input is left in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
# The configure step looks for every test dependency, clang among them.
scripts/install-deps.sh test
seconds="${1:-60}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_SANITIZE=ON \
  -DVESK_BENCH=OFF -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build build-fuzz -j"${VESK_JOBS:-$(nproc)}" --target pack_fuzz scene3ds_fuzz

work="$PWD/build-fuzz/runs"
findings="$PWD/build-fuzz/findings"
rm -rf "$work"
mkdir -p "$work/pack" "$work/scene3ds-seeds" "$work/scene3ds" "$findings"
# The pack target rewrites its pack on every input: memory-backed scratch where there is one.
[ -w /dev/shm ] && export TMPDIR=/dev/shm
# The 3DS seeds: the real-world files of a couple of kilobytes.
find tests/data/3ds -iname '*.3ds' -size -2049c -exec cp {} "$work/scene3ds-seeds/" \;

run() {
  local target="$1" max_len="$2"
  shift 2
  echo "fuzzing $target for $seconds s"
  local status=0
  "build-fuzz/bin/$target" -fork="$(nproc)" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -close_fd_mask=2 \
    -artifact_prefix="$findings/$target-" "$@" >"$work/$target.log" 2>&1 || status=$?
  # The last progress line gives the inputs run and the time taken.
  grep -E '^#[0-9]+:' "$work/$target.log" | tail -n 1 |
    sed -E 's/^#([0-9]+):.* time: ([0-9]+)s.*/\1 \2/' | awk '{ printf "%d inputs in %d s, %d a second\n", $1, $2, $1 / $2 }' || true
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$work/$target.log" >&2
    echo "$target: finding, its input in $findings" >&2
    return 1
  fi
}
run pack_fuzz 4096 "$work/pack" tests/assets/fuzz/corpus
run scene3ds_fuzz 1024 "$work/scene3ds" "$work/scene3ds-seeds"
