# Sourced by the browser-version scripts (after scripts/install-deps.sh web): sets up the node
# that emscripten and CMake's cross-compiling emulator run.
# A node other than Debian's does not look in Debian's module folder, where emcc's acorn is.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
# The libraries' cache, outside the clone; the build's node wrapper lives there too, since
# build-web's tests run it.
export VESK_WEB_CACHE="${VESK_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/veskviewer-web}"
mkdir -p "$VESK_WEB_CACHE"
# Node 18 and later define a fetch that emscripten 3.1.6 output mistakes for a browser's.
VESK_NODE_EMULATOR="$VESK_WEB_CACHE/node"
if node --no-experimental-fetch -e 0 2>/dev/null; then
  printf '#!/bin/sh\nexec node --no-experimental-fetch "$@"\n' >"$VESK_NODE_EMULATOR"
else
  printf '#!/bin/sh\nexec node "$@"\n' >"$VESK_NODE_EMULATOR"
fi
chmod +x "$VESK_NODE_EMULATOR"
export VESK_NODE_EMULATOR
export EM_NODE_JS="$VESK_NODE_EMULATOR"
