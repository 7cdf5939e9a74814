#!/usr/bin/env bash
# Builds what playing needs (the viewer and the stand-in data writer, no tests) in
# build-play/ and plays the show: on the files in DIR when given (the original data, for
# instance), else on the stand-in data, made on first use. Options after DIR go to veskviewer.
# usage: scripts/play.sh [DIR] [VESKVIEWER OPTIONS]   (DIR relative to where this is run)
set -euo pipefail
data=
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  if [ ! -d "$1" ]; then
    echo "play.sh: $1 is not a folder" >&2
    exit 1
  fi
  data="$(cd "$1" && pwd)"
  shift
  if [ ! -f "$data/datas.pac" ]; then
    echo "play.sh: $data holds no datas.pac: give the folder with the show's files (datas.pac, its alpha map, Musiques.mo3)" >&2
    exit 1
  fi
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/install-deps.sh play
scripts/build-play.sh veskviewer vesk-makedata
if [ -z "$data" ]; then
  data="$root/build-play/data"
  [ -f "$data/datas.pac" ] || build-play/bin/vesk-makedata "$data"
fi
exec build-play/bin/veskviewer --data "$data" "$@"
