#!/usr/bin/env bash
# Installs the Debian packages one step needs, saying which before it does:
#   play     building the viewer and the stand-in data, and playing
#   test     building everything and running every test (play's packages and more)
#   capture  building vesk-capture and the stand-in data, making videos (ffmpeg) and the
#            README's contact sheet (ImageMagick)
#   bench    the processor-use script (an X server without a screen)
#   web      building the browser version and testing it in headless Chromium
#   arm64    the arm64 cross build (its libraries beside this machine's, through multi-arch)
#            and running its programs under qemu
#   windows  cross-building the Windows version, packing it and testing it under Wine
# usage: scripts/install-deps.sh play|test|capture|bench|web|arm64|windows
set -euo pipefail
play=(
  build-essential cmake pkg-config
  libsdl2-dev libopenmpt-dev libjpeg62-turbo-dev zlib1g-dev
  libfreetype-dev fonts-dejavu-core fonts-dejavu-extra
  xfonts-base
)
case "${1:-}" in
  play) packages=("${play[@]}") ;;
  test)
    packages=(
      "${play[@]}"
      libgtest-dev libgmock-dev libbenchmark-dev
      xvfb xdotool x11-utils imagemagick
      assimp-utils lib3ds-dev clang libmpfr-dev
      help2man desktop-file-utils dpkg-dev lintian
      ffmpeg
    )
    ;;
  capture) packages=("${play[@]}" ffmpeg imagemagick) ;;
  bench) packages=(xvfb x11-utils xdotool) ;;
  web) packages=("${play[@]}" emscripten node-acorn chromium python3 patch) ;;
  arm64)
    packages=(
      crossbuild-essential-arm64 qemu-user
      libsdl2-dev:arm64 libopenmpt-dev:arm64 libjpeg62-turbo-dev:arm64 zlib1g-dev:arm64 libfreetype-dev:arm64
      libgtest-dev:arm64 libgmock-dev:arm64
    )
    ;;
  windows)
    packages=("${play[@]}" g++-mingw-w64-x86-64-posix googletest wine wine64 zip patch
      xvfb xdotool x11-utils imagemagick icoutils)
    ;;
  *)
    echo "usage: scripts/install-deps.sh play|test|capture|bench|web|arm64|windows" >&2
    exit 2
    ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "install-deps: installing for '$1': ${missing[*]}" >&2
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
if [ "$1" = arm64 ] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  "${sudo_cmd[@]}" dpkg --add-architecture arm64
fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
