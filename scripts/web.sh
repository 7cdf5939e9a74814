#!/usr/bin/env bash
# Builds the browser version into build-web/site and serves it on 127.0.0.1, printing the
# address: scripts/web.sh [--port N] [--build-only]. Installs what it needs; the libraries
# are built once into a cache outside the clone (scripts/web-deps.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
port=8000
serve=1
while [ $# -gt 0 ]; do
  case "$1" in
    --port) port="${2:-}"; shift 2 || shift ;;
    --build-only) serve=0; shift ;;
    *) echo "usage: scripts/web.sh [--port N] [--build-only]" >&2; exit 2 ;;
  esac
done
if ! [[ "$port" =~ ^[0-9]+$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
  echo "scripts/web.sh: the port must be a number from 1 to 65535" >&2
  exit 2
fi
# Why nothing can serve on 127.0.0.1:PORT, as the server would bind it; nothing when it can.
port_problem() {
  python3 - "$1" <<'EOF'
import errno, socket, sys
with socket.socket() as s:
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        s.bind(("127.0.0.1", int(sys.argv[1])))
    except OSError as e:
        print("is taken" if e.errno == errno.EADDRINUSE else "cannot be opened (%s)" % e.strerror)
EOF
}
# Said before the build and again before serving, in one line with a free port to try.
check_port() {
  local problem next
  problem="$(port_problem "$port")"
  [ -z "$problem" ] && return 0
  for ((next = port + 1; next <= 65535 && next <= port + 100; ++next)); do
    [ -z "$(port_problem "$next")" ] && break
  done
  echo "scripts/web.sh: port $port on 127.0.0.1 $problem; try --port $next" >&2
  exit 1
}
[ "$serve" -eq 0 ] || check_port
scripts/install-deps.sh web
source scripts/web-env.sh
jobs="${VESK_JOBS:-$(nproc)}"
# The desktop tools make the page's stand-in data and check the page.
VESK_HOST_BIN="$(scripts/host-tools.sh)"
prefix="$(scripts/web-deps.sh)"
export EM_PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
# Built against other libraries (a newer set in the cache): CMake keeps what it found, so
# the folder starts afresh.
if [ "$(cat build-web/libraries 2>/dev/null)" != "$prefix" ]; then
  rm -rf build-web
fi
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_CROSSCOMPILING_EMULATOR="$VESK_NODE_EMULATOR" \
  -DVESK_HOST_BIN="$VESK_HOST_BIN" >/dev/null
echo "$prefix" >build-web/libraries
cmake --build build-web -j"$jobs"
[ "$serve" -eq 1 ] || exit 0
check_port
echo "The show in a browser: http://127.0.0.1:$port/veskviewer.html"
exec python3 - "$port" <<'EOF'
import functools, http.server, sys
sys.path.insert(0, "web")
from chromium import IsolatingHandler
handler = functools.partial(IsolatingHandler, directory="build-web/site")
try:
    http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), handler).serve_forever()
except KeyboardInterrupt:
    pass
EOF
