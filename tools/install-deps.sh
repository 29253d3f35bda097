#!/usr/bin/env bash
# Installs every Debian package the kit needs to build, test and benchmark.
# Does nothing when all of them are already present.
set -euo pipefail

packages=(
  # build and test
  build-essential cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev
  # player, renderer, sound
  libsdl2-dev libgl1-mesa-dev libglu1-mesa-dev libegl-dev libegl1-mesa-dev libgl1-mesa-dri
  libopenal-dev libopenal1 libvorbis-dev
  # scripts
  liblua5.4-dev
  # editor
  qt6-base-dev libqt6opengl6-dev
  # the editor's importers: WebP and Targa for Qt, models through Assimp, sounds through
  # libsndfile
  qt6-image-formats-plugins libassimp-dev libsndfile1-dev
  # shipping a game: the archive's compression, and the sandbox the exported game is
  # tested in
  zlib1g-dev bubblewrap
  # asset generation
  libfreetype-dev fonts-dejavu-core
  # third-party peers used by the tests and the benchmarks
  jlha-utils lhasa imagemagick sox libsox-fmt-base assimp-utils
  xvfb xauth xdotool x11-utils hyperfine
  # full screen under Xvfb needs a window manager to grant it
  openbox
  # the X core fonts that message boxes under Xvfb draw with
  xfonts-base
  # the web player (tools/web/build-web.sh) and its check in a headless browser
  emscripten chromium
  # a locale with a decimal comma, to prove numbers never follow the user's locale
  locales
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
sudo=
if [ "$(id -u)" -ne 0 ]; then sudo=sudo; fi
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# npm drives the browser check; a Node.js from elsewhere may already bring it.
if ! command -v npm >/dev/null; then
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends npm
fi
# The web player's libraries are built from Debian's source packages (apt-get source).
if ! grep -rqs '^Types: deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  $sudo tee /etc/apt/sources.list.d/debian-src.sources >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  $sudo apt-get update -qq
fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ ! -d "$root/tools/web/node_modules/puppeteer-core" ]; then
  (cd "$root/tools/web" && npm ci --no-audit --no-fund >/dev/null)
fi
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
