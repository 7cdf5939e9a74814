#!/usr/bin/env bash
# The viewer's processor use: veskviewer plays the stand-in data under Xvfb (where vsync
# holds nothing back) for SECONDS (20 by default) full screen, then in a window without the
# focus, then hidden; its CPU time, every thread of it, is read from /proc and given as a
# share of one core. Options after SECONDS go to every run of the viewer (e.g. --start 42
# --render-scale 4 for Segment 4 drawn at 4 times the size).
# usage: bench/cpu_use.sh [BUILD_DIR] [SECONDS] [VIEWER OPTION...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
seconds="${2:-20}"
shift $(($# < 2 ? $# : 2))
viewer_options=("$@")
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

ticks() { awk '{print $14 + $15}' "/proc/$viewer/stat"; }
hz=$(getconf CLK_TCK)
# The viewer's share of one core over SECONDS, after `label`.
measure() {
  local start end
  start=$(ticks)
  sleep "$seconds"
  end=$(ticks)
  awk -v t=$((end - start)) -v hz="$hz" -v s="$seconds" -v label="$1" \
    'BEGIN { printf "veskviewer CPU use over %s s, %s: %.1f%% of one core\n", s, label, 100 * t / hz / s }'
}
play() {
  DISPLAY="$display" SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$scratch/config" \
    "$build/bin/veskviewer" --data "$scratch/data" ${viewer_options[@]+"${viewer_options[@]}"} "$@" >/dev/null 2>&1 &
  viewer=$!
  # Loading is left out: the figure is the playing show's.
  sleep 2
}
stop() { kill "$viewer"; wait "$viewer" || true; viewer=; }

play
measure "full screen"
stop

# In a window while another window has the focus, then hidden as a window manager hides a
# minimised window (Xvfb has none).
play --window
window=$(DISPLAY="$display" xdotool search --name '^VeskViewer$' | head -n 1)
DISPLAY="$display" xmessage -geometry +0+0 other >/dev/null 2>&1 &
other=$!
sleep 1
DISPLAY="$display" xdotool search --name '^xmessage$' windowfocus --sync
measure "in a window without the focus"
DISPLAY="$display" xdotool windowunmap --sync "$window"
sleep 0.5
measure "hidden"
kill "$other"
stop
