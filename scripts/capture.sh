#!/usr/bin/env bash
# Builds vesk-capture in build-play/, makes the stand-in data there on first use and runs the
# capture on it from the current folder with the given options, for instance
# `scripts/capture.sh --video show.mp4`. A --data DIR among the options captures DIR instead.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
(
  cd "$root"
  scripts/install-deps.sh capture
  scripts/build-play.sh vesk-capture vesk-makedata
  [ -f build-play/data/datas.pac ] || build-play/bin/vesk-makedata build-play/data
)
exec "$root/build-play/bin/vesk-capture" --data "$root/build-play/data" "$@"
