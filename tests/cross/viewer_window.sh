#!/usr/bin/env bash
# The Windows viewer under Wine on Xvfb, in a plain and a non-ASCII working folder holding
# the data and with --data naming a non-ASCII folder: its window's first frame is the
# capture's, F12 writes that frame as a PNG into the working folder, and Escape ends it with
# status 0, leaving a settings file whose comment names where its keys are described. An
# error that ends it shows one message box with the problem and the remedy, read back from
# the box: a bad option, a --data folder that is not there, a damaged pack.
#   tests/cross/viewer_window.sh NATIVE_BIN_DIR TARGET_BIN_DIR DATA_DIR [RUNNER ...]
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "usage: tests/cross/viewer_window.sh NATIVE_BIN_DIR TARGET_BIN_DIR DATA_DIR [RUNNER ...]" >&2
  exit 2
fi
native="$1"
viewer="$(cd "$2" && pwd)/veskviewer.exe"
read_box="$(cd "$2" && pwd)/read_message_box.exe"
data="$(cd "$3" && pwd)"
shift 3
scratch="$(mktemp -d "${TMPDIR:-/tmp}/viewer-window.XXXXXX")"
server=0
viewer_pid=0
kept=0
finish() {
  [ "$viewer_pid" -eq 0 ] || kill "$viewer_pid" 2>/dev/null || true
  if [ "$server" -gt 0 ]; then
    kill "$server" 2>/dev/null || true
    for _ in $(seq 50); do
      kill -0 "$server" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$server" 2>/dev/null || true
  fi
  [ "$kept" -eq 1 ] || rm -rf "$scratch"
}
trap finish EXIT
# A failure keeps the scratch folder, its grabs and the viewer's output, to look into.
fail() {
  echo "viewer_window: $* (files in $scratch)" >&2
  kept=1
  exit 1
}

# The test card holds still for the show's first eight seconds: any frame then is the first.
"$native/vesk-capture" --data "$data" --out "$scratch/capture" --seconds 1 --at 0 --png >"$scratch/capture.log" 2>&1 ||
  fail "the native capture failed: $(cat "$scratch/capture.log")"
reference="$(ls "$scratch"/capture/*.png)"

# Its own display number, so that servers of other test runs never meet this one; nothing of
# ours left open in it, so that a test runner waiting for the output's end never waits for it.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$scratch/display" >/dev/null 2>&1 </dev/null &
server=$!
for _ in $(seq 300); do
  grep -q . "$scratch/display" 2>/dev/null && break
  sleep 0.1
done
grep -q . "$scratch/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$scratch/display")"

# How many pixels differ between two pictures.
differing() {  # expected, actual
  compare -metric AE "$@" null: 2>&1 | cut -d' ' -f1 || true
}
# A Wine session an earlier test left, started without a display, would be joined and its
# desktop has no screen: it ends first.
if [ "$(basename "${1:-}")" = wine ]; then
  wineserver -w
fi
# The settings file of Wine's user, in its Roaming folder: there but empty, so that no run is
# a first start, which would warn of the flashes over the frame; written afresh by the first run.
settings="$(winepath -u "$("$@" cmd /c echo %APPDATA% | tr -d '\r')")/VeskViewer/veskviewer.conf"
mkdir -p "$(dirname "$settings")"
: >"$settings"
# Each run: the working folder, the folder holding the data (the same when it is given no --data).
for run in "plain|plain" "Jürgen 山田|Jürgen 山田" "without data|Ωmega é 🎵"; do
  folder="${run%%|*}"
  work="$scratch/$folder"
  mkdir -p "$work" "$scratch/${run#*|}"
  cp "$data"/* "$scratch/${run#*|}/"
  given=()
  [ "$folder" = "${run#*|}" ] || given=(--data "../${run#*|}")
  (cd "$work" && exec "$@" "$viewer" --window --scale 1 --no-sound "${given[@]}" >"$scratch/out.log" 2>&1 </dev/null) &
  viewer_pid=$!
  window=""
  for _ in $(seq 200); do
    window="$(xdotool search --name '^VeskViewer$' 2>/dev/null | head -1)" && [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || fail "in '$folder': no window appeared ($(cat "$scratch/out.log"))"
  # Under Wine the window is black for a while before its first frame shows.
  wrong=""
  for _ in $(seq 300); do
    import -window root -crop "$(xwininfo -id "$window" | awk '/Width:/ {w = $2} /Height:/ {h = $2}
      /Absolute upper-left X:/ {x = $4} /Absolute upper-left Y:/ {y = $4} END {print w "x" h "+" x "+" y}')" \
      -depth 8 "$scratch/shot.png" 2>/dev/null || true
    [ "$(identify -format %k "$scratch/shot.png" 2>/dev/null)" -gt 1 ] 2>/dev/null && break
    sleep 0.1
  done
  [ "$(identify -format %wx%h "$scratch/shot.png")" = 320x240 ] || fail "in '$folder': the window is not 320x240"
  wrong="$(differing "$reference" "$scratch/shot.png")"
  [ "$wrong" = 0 ] || fail "in '$folder': the window's first frame is another ($wrong pixels differ)"
  xdotool windowfocus --sync "$window" key F12
  shot=""
  for _ in $(seq 100); do
    shot="$(ls "$work"/veskviewer-*.png 2>/dev/null | head -1)" && [ -n "$shot" ] && break
    sleep 0.1
  done
  [ -n "$shot" ] || fail "in '$folder': F12 wrote no PNG into the working folder ($(cat "$scratch/out.log"))"
  sleep 0.5
  wrong="$(differing "$reference" "$shot")"
  [ "$wrong" = 0 ] || fail "in '$folder': F12's PNG is another frame ($wrong pixels differ)"
  xdotool windowfocus --sync "$window" key Escape
  status=0
  wait "$viewer_pid" || status=$?
  viewer_pid=0
  [ "$status" -eq 0 ] || fail "in '$folder': Escape ended the viewer with status $status ($(cat "$scratch/out.log"))"
done

head -1 "$settings" | grep -qF 'See README.txt, section "Settings".' ||
  fail "the settings file's comment names no README section: $(head -1 "$settings")"

# Each case: arguments, what the working folder holds, the status, a line the box shows.
work="$scratch/errors"
mkdir -p "$work"
# An empty pack: every picture, scene and texture of the show is missing from it.
: >"$scratch/damaged.pac"
cases=(
  "--scale 9|data|2|veskviewer: --scale takes a whole number from 1 to 8"
  "--data 山田-missing|data|1|veskviewer: no such folder: 山田-missing"
  "--window|damaged|1|more messages"
)
for case in "${cases[@]}"; do
  IFS='|' read -r arguments holds expected said <<<"$case"
  rm -rf "${work:?}"/*
  if [ "$holds" = data ]; then cp "$data"/* "$work/"; else cp "$scratch/damaged.pac" "$work/datas.pac"; fi
  read -r -a words <<<"$arguments"
  (cd "$work" && exec "$@" "$viewer" --no-sound "${words[@]}" >"$scratch/out.log" 2>&1 </dev/null) &
  viewer_pid=$!
  "$@" "$read_box" VeskViewer >"$scratch/box.txt" 2>&1 || fail "'$arguments': no message box ($(cat "$scratch/out.log"))"
  tr -d '\r' <"$scratch/box.txt" | grep -qF "$said" || fail "'$arguments': the box does not say '$said': $(cat "$scratch/box.txt")"
  # One box only: none follows the first.
  if "$@" "$read_box" VeskViewer 3 >"$scratch/second.txt" 2>/dev/null; then
    fail "'$arguments': a second box followed: $(cat "$scratch/second.txt")"
  fi
  status=0
  wait "$viewer_pid" || status=$?
  viewer_pid=0
  [ "$status" -eq "$expected" ] || fail "'$arguments': status $status, not $expected ($(cat "$scratch/out.log"))"
done
echo "viewer_window: first frame, F12 and Escape as on Linux, in a plain and a non-ASCII folder and with" \
  "--data; one message box for an ending error"
