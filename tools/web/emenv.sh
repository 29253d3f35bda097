# Sourced by the web build scripts: a usable Debian emscripten.
# Debian's emscripten ships a frozen, read-only cache; the ports and libraries we build
# need a writable copy, which EM_CONFIG points at.
WEB_DIR=${WEB_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build-web}
EM_HOME="$WEB_DIR/em"
if [ ! -f "$EM_HOME/config" ]; then
  mkdir -p "$EM_HOME"
  cp -r /usr/share/emscripten/cache "$EM_HOME/cache"
  sed -e "s|^FROZEN_CACHE *=.*|FROZEN_CACHE = False|" /usr/share/emscripten/.emscripten > "$EM_HOME/config"
  printf "\nCACHE = '%s'\n" "$EM_HOME/cache" >> "$EM_HOME/config"
fi
export EM_CONFIG="$EM_HOME/config"
export EM_CACHE="$EM_HOME/cache"
# emcc's JS helpers require Debian's node modules (acorn, terser, ...).
export NODE_PATH=/usr/share/nodejs
