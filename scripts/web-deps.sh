#!/usr/bin/env bash
# Builds the libraries the show is built against on another system, as static libraries from
# Debian's source packages: SDL2, libjpeg-turbo and libopenmpt with zlib, Ogg Vorbis and mpg123
# (as the desktop's), and for Windows FreeType too, which the tools draw text with.
#   scripts/web-deps.sh [web]   WebAssembly; expects scripts/web-env.sh to have been sourced
#   scripts/web-deps.sh windows 64-bit Windows with MinGW-w64 (cmake/mingw-w64.cmake)
# They go into a cache outside the clone (VESK_WEB_CACHE, VESK_WINDOWS_CACHE) keyed by the
# toolchain's version, the packages' versions and this script. Prints the install prefix.
set -euo pipefail
jobs="${VESK_JOBS:-$(nproc)}"
root="$(cd "$(dirname "$0")/.." && pwd)"
target="${1:-web}"

# source package -> the binary package whose candidate version names it
declare -A binary_of=(
  [libsdl2]=libsdl2-2.0-0 [libjpeg-turbo]=libjpeg62-turbo [zlib]=zlib1g
  [libogg]=libogg0 [libvorbis]=libvorbis0a [mpg123]=libmpg123-0 [libopenmpt]=libopenmpt0
  [freetype]=libfreetype6
)
order=(zlib libogg libvorbis mpg123 libjpeg-turbo libsdl2 libopenmpt)
case "$target" in
  web)
    key="emscripten-$(emcc -dumpversion)"
    cache="$VESK_WEB_CACHE"
    ;;
  windows)
    toolchain="$root/cmake/mingw-w64.cmake"
    host=x86_64-w64-mingw32
    order+=(freetype)
    key="mingw-w64-$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix) $(sha256sum "$toolchain" | cut -c1-64)"
    cache="${VESK_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/veskviewer-windows}"
    ;;
  *)
    echo "usage: scripts/web-deps.sh [web|windows]" >&2
    exit 2
    ;;
esac
declare -A version_of
for src in "${order[@]}"; do
  version_of[$src]="$(apt-cache show --no-all-versions "${binary_of[$src]}" | sed -n 's/^Version: //p')"
  key+=" $src=${version_of[$src]}"
done
key+=" $(sha256sum "$0" | cut -c1-64)"
dir="$cache/$(printf '%s' "$key" | sha256sum | cut -c1-16)"
prefix="$dir/prefix"
# One build at a time in a cache shared by several runs (CI jobs, a developer): the others
# wait, then find the libraries done.
mkdir -p "$cache"
exec 9>"$cache/lock"
if ! flock -n 9; then
  echo "waiting for another run building the $target libraries in $cache" >&2
  flock 9
fi
if [ -f "$dir/done" ]; then
  echo "$prefix"
  exit 0
fi
rm -rf "$dir"
mkdir -p "$dir/src" "$prefix"
printf '%s\n' "$key" >"$dir/key"
log="$dir/build.log"
echo "building the $target libraries into $dir (log: $log)" >&2

# Sources: a deb-src list only for this download, removed afterwards.
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
src_list=/etc/apt/sources.list.d/veskviewer-$target-src.list
[ -f /etc/apt/sources.list.d/debian.sources ] && src_list="${src_list%.list}.sources"
remove_src_list() {
  "${sudo_cmd[@]}" rm -f "$src_list"
  "${sudo_cmd[@]}" apt-get update -qq || true
}
trap remove_src_list EXIT
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources
else
  sed -n 's/^deb /deb-src /p' /etc/apt/sources.list
fi | "${sudo_cmd[@]}" tee "$src_list" >/dev/null
"${sudo_cmd[@]}" apt-get update -qq
cd "$dir/src"
# Some mirrors lack the upstream signature files apt lists beside the tarballs, or a security
# update's sources: the tarballs are checked against the source index's checksums here and
# unpacked by hand, and when the binary's own version cannot be had the newest that can is.
fetch_source() {  # source package, wanted version
  local src="$1" version dsc
  for version in "$2" $(apt-cache showsrc "$src" | sed -n 's/^Version: //p' | sort -urV); do
    rm -f "${src}"_*
    apt-get source --download-only -qq "$src=$version" >>"$log" 2>&1 || true
    dsc="$(ls "${src}"_*.dsc 2>/dev/null)" || continue
    if sed -n '/^Checksums-Sha256:/,/^[^ ]/p' "$dsc" | awk 'NF == 3 && $3 !~ /\.asc$/ {print $1 "  " $3}' |
      sha256sum -c --quiet >>"$log" 2>&1; then
      echo "$src=$version" >>"$dir/sources"
      return 0
    fi
  done
  echo "no source package for $src could be fetched" >&2
  return 1
}
# Each library's steps are told on one line apiece, with the time each took.
step() {  # library, what is done, command...
  local library="$1" what="$2" started=$SECONDS
  shift 2
  "$@"
  echo "  $library: $what ($((SECONDS - started)) s)" >&2
}
unpack_source() {  # source package
  local src="$1"
  fetch_source "$src" "${version_of[$src]}"
  mkdir "$src"
  tar -xf "$(ls "${src}"_*.orig.tar.*)" -C "$src" --strip-components=1
  # Further upstream tarballs (FreeType's demos and documentation) go where dpkg-source puts them.
  for component in "${src}"_*.orig-*.tar.*; do
    [ -f "$component" ] && [ "${component%.asc}" = "$component" ] || continue
    component_dir="$src/$(sed 's/.*\.orig-\(.*\)\.tar\..*/\1/' <<<"$component")"
    mkdir -p "$component_dir"
    tar -xf "$component" -C "$component_dir" --strip-components=1
  done
  tar -xf "$(ls "${src}"_*.debian.tar.*)" -C "$src"
  if [ -f "$src/debian/patches/series" ]; then
    sed 's/#.*//' "$src/debian/patches/series" | while read -r patch _; do
      [ -n "$patch" ] && patch -d "$src" -p1 -s <"$src/debian/patches/$patch"
    done
  fi
}
for src in "${order[@]}"; do
  step "$src" "source fetched, unpacked and patched" unpack_source "$src"
done
trap - EXIT
remove_src_list

flags="-O2"
if [ "$target" = web ]; then
  # The page's memory is shared with its sound thread: every object must allow that.
  flags+=" -pthread"
  # emconfigure and emcmake look for packages here beside emscripten's own.
  export EM_PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
  cmake_cmd=(emcmake cmake -DCMAKE_CROSSCOMPILING_EMULATOR="$VESK_NODE_EMULATOR")
  configure_cmd=(emconfigure ./configure --host=wasm32-unknown-none)
  make_cmd=(emmake make)
else
  # Only the libraries built here, never the build machine's.
  export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
  cmake_cmd=(cmake -DCMAKE_TOOLCHAIN_FILE="$toolchain")
  configure_cmd=(./configure --host="$host" CC="$host-gcc-posix" CXX="$host-g++-posix")
  make_cmd=(make)
fi
# Configure checks build static libraries rather than linking programs, which halves the
# time they take; the final link still refuses any missing symbol.
cmake_build() {  # folder, cmake options...
  local folder="$1"
  shift
  "${cmake_cmd[@]}" -S "$folder" -B "$folder/build-$target" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DCMAKE_TRY_COMPILE_TARGET_TYPE=STATIC_LIBRARY \
    -DCMAKE_C_FLAGS_RELEASE="$flags" -DCMAKE_CXX_FLAGS_RELEASE="$flags" \
    -DBUILD_SHARED_LIBS=OFF "$@" >>"$log" 2>&1
  cmake --build "$folder/build-$target" -j"$jobs" >>"$log" 2>&1
  cmake --install "$folder/build-$target" >>"$log" 2>&1
}
autotools_build() {  # folder, configure options...
  local folder="$1"
  shift
  (cd "$folder" && CFLAGS="$flags" CXXFLAGS="$flags" "${configure_cmd[@]}" \
    --prefix="$prefix" --disable-shared --enable-static "$@" >>"$log" 2>&1 &&
    "${make_cmd[@]}" -j"$jobs" >>"$log" 2>&1 && "${make_cmd[@]}" install >>"$log" 2>&1)
}
zlib_build() {
  if [ "$target" = web ]; then
    (cd zlib && CFLAGS="$flags" emconfigure ./configure --static --prefix="$prefix" >>"$log" 2>&1 &&
      emmake make -j"$jobs" libz.a >>"$log" 2>&1 && emmake make install >>"$log" 2>&1)
  else
    (cd zlib && CHOST="$host" CC="$host-gcc-posix" CFLAGS="$flags" ./configure --static --prefix="$prefix" >>"$log" 2>&1 &&
      make -j"$jobs" libz.a >>"$log" 2>&1 && make install >>"$log" 2>&1)
  fi
}
built="configured, built and installed"
step zlib "$built" zlib_build
step libogg "$built" cmake_build libogg -DINSTALL_DOCS=OFF
step libvorbis "$built" cmake_build libvorbis
step mpg123 "$built" autotools_build mpg123 --with-cpu=generic_fpu --with-audio=dummy --disable-modules --enable-network=no \
  --with-default-audio=dummy
step libjpeg-turbo "$built" cmake_build libjpeg-turbo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
# Its configure only compiles its checks (see cmake_build), so a library check cannot fail:
# iconv is taken from the C library, where emscripten has it. On Windows without joysticks:
# SDL's DirectInput code defines the DirectDraw interface identifiers the show's stand-in
# defines too.
sdl_windows=()
[ "$target" = windows ] && sdl_windows=(-DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF)
step libsdl2 "$built" cmake_build libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_SYSTEM_ICONV=OFF \
  "${sdl_windows[@]}"
step libopenmpt "$built" autotools_build libopenmpt --without-portaudio --without-portaudiocpp --without-pulseaudio --without-sdl2 \
  --without-sndfile --without-flac --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc
if [ "$target" = windows ]; then
  step freetype "$built" cmake_build freetype -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
    -DFT_REQUIRE_ZLIB=ON
fi
rm -rf "$dir/src"
touch "$dir/done"
echo "$prefix"
