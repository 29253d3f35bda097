#!/usr/bin/env bash
# Builds the player for the browser with Debian's emscripten into build-web/, and leaves what
# `vrw export --web` copies in build-web/player: engine.js, engine.wasm and the page template.
# Does nothing but say so when emscripten is not installed.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if ! command -v emcmake >/dev/null; then
  echo "build-web: emscripten is not installed; the web player is not built"
  exit 0
fi
bash "$root/tools/web/build-deps.sh"
source "$root/tools/web/emenv.sh"
prefix="$WEB_DIR/prefix"
# The libraries built from Debian's sources, found by CMake and by pkg-config.
export EM_PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
emcmake cmake -S "$root" -B "$WEB_DIR/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVRW_WERROR=ON \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" >/dev/null
nice cmake --build "$WEB_DIR/cmake" -j "${JOBS:-2}" --target engine
mkdir -p "$WEB_DIR/player"
cp "$WEB_DIR/cmake/player/engine.js" "$WEB_DIR/cmake/player/engine.wasm" "$root/tools/web/index.html" \
  "$WEB_DIR/player/"
echo "web player in $WEB_DIR/player"
