#!/usr/bin/env bash
# Prints the folder of the desktop tools the browser and Windows builds need (vesk-makedata
# makes their stand-in data, vesk-capture checks them, vesk-icon draws the Windows icon):
# VESK_HOST_BIN when a desktop build is at hand, else built here into build-host-tools.
set -euo pipefail
if [ -n "${VESK_HOST_BIN:-}" ]; then
  echo "$VESK_HOST_BIN"
  exit 0
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$root" -B "$root/build-host-tools" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_TESTS=OFF -DVESK_PACKAGING=OFF >/dev/null
cmake --build "$root/build-host-tools" -j"${VESK_JOBS:-$(nproc)}" --target vesk-makedata vesk-capture vesk-icon >&2
echo "$root/build-host-tools/bin"
