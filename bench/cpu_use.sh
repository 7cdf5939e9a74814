#!/usr/bin/env bash
# The viewer's processor use: veskviewer plays the stand-in data full screen under Xvfb
# (where vsync holds nothing back) for SECONDS (20 by default); its CPU time, every thread
# of it, is read from /proc and given as a share of one core.
# usage: bench/cpu_use.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
seconds="${2:-20}"
"$root/scripts/install-deps.sh" bench

scratch="$(mktemp -d)"
display=":$((300 + $$ % 400))"
server=
viewer=
finish() {
  [ -n "$viewer" ] && kill "$viewer" 2>/dev/null && wait "$viewer" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$scratch"
}
trap finish EXIT

"$build/bin/vesk-makedata" "$scratch/data" >/dev/null
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
server=$!
for _ in $(seq 100); do
  DISPLAY="$display" xdpyinfo >/dev/null 2>&1 && break
  sleep 0.05
done

DISPLAY="$display" SDL_AUDIODRIVER=dummy "$build/bin/veskviewer" --data "$scratch/data" >/dev/null 2>&1 &
viewer=$!
ticks() { awk '{print $14 + $15}' "/proc/$viewer/stat"; }
# Loading is left out: the figure is the playing show's.
sleep 2
start=$(ticks)
sleep "$seconds"
end=$(ticks)
hz=$(getconf CLK_TCK)
awk -v t=$((end - start)) -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "veskviewer CPU use over %s s: %.1f%% of one core\n", s, 100 * t / hz / s }'
