#!/usr/bin/env bash
# Builds the player's libraries for WebAssembly from Debian's source packages (SDL2, Lua 5.4,
# libogg, libvorbis) into build-web/prefix. Emscripten's own SDL2 port downloads from the
# internet, which the build machines cannot reach; Debian's sources come through apt.
# OpenAL is Emscripten's built-in implementation and needs nothing here.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/emenv.sh"
deps="$WEB_DIR/deps"
prefix="$WEB_DIR/prefix"
mkdir -p "$deps" "$prefix"
cd "$deps"

fetch() {
  local pkg=$1
  if ! ls "${pkg}"_*.orig.tar.* >/dev/null 2>&1; then
    apt-get source --download-only "$pkg" >/dev/null
  fi
}
unpack() {
  local pkg=$1 dir=$2
  [ -d "$dir" ] || tar xf "$(ls "${pkg}"_*.orig.tar.* | head -1)"
}

for p in libsdl2 lua5.4 libogg libvorbis; do fetch "$p"; done

if [ ! -f "$prefix/lib/libSDL2.a" ]; then
  unpack libsdl2 SDL2-2.26.5
  # No threads: the page runs on the browser's main thread without SharedArrayBuffer.
  emcmake cmake -S SDL2-2.26.5 -B sdl2-build -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF >/dev/null
  nice cmake --build sdl2-build -j2
  cmake --install sdl2-build >/dev/null
fi

if [ ! -f "$prefix/lib/liblua.a" ]; then
  unpack lua5.4 lua-5.4.4
  (cd lua-5.4.4/src && nice make -j2 CC=emcc AR="emar rcu" RANLIB=emranlib \
     MYCFLAGS="-DLUA_USE_POSIX" liblua.a >/dev/null)
  mkdir -p "$prefix/include" "$prefix/lib"
  cp lua-5.4.4/src/{lua.h,luaconf.h,lualib.h,lauxlib.h} "$prefix/include/"
  cp lua-5.4.4/src/liblua.a "$prefix/lib/"
fi

if [ ! -f "$prefix/lib/libogg.a" ]; then
  unpack libogg libogg-1.3.5
  emcmake cmake -S libogg-1.3.5 -B ogg-build -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DINSTALL_DOCS=OFF >/dev/null
  nice cmake --build ogg-build -j2
  cmake --install ogg-build >/dev/null
fi

if [ ! -f "$prefix/lib/libvorbisfile.a" ]; then
  unpack libvorbis libvorbis-1.3.7
  emcmake cmake -S libvorbis-1.3.7 -B vorbis-build -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DCMAKE_PREFIX_PATH="$prefix" \
    -DOGG_INCLUDE_DIR="$prefix/include" -DOGG_LIBRARY="$prefix/lib/libogg.a" >/dev/null
  nice cmake --build vorbis-build -j2
  cmake --install vorbis-build >/dev/null
fi
echo "web libraries in $prefix"
