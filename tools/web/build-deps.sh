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

# libogg's and libvorbis' CMake checks cannot run under emscripten ("No 16 bit type found"):
# their few sources are compiled directly, with the type header their configure would write.
if [ ! -f "$prefix/lib/libogg.a" ]; then
  unpack libogg libogg-1.3.5
  mkdir -p "$prefix/include/ogg" "$prefix/lib" ogg-build
  cp libogg-1.3.5/include/ogg/ogg.h libogg-1.3.5/include/ogg/os_types.h "$prefix/include/ogg/"
  cat > "$prefix/include/ogg/config_types.h" <<'H'
#ifndef __CONFIG_TYPES_H__
#define __CONFIG_TYPES_H__
#include <stdint.h>
typedef int16_t ogg_int16_t;
typedef uint16_t ogg_uint16_t;
typedef int32_t ogg_int32_t;
typedef uint32_t ogg_uint32_t;
typedef int64_t ogg_int64_t;
typedef uint64_t ogg_uint64_t;
#endif
H
  for f in bitwise framing; do
    nice emcc -O2 -I"$prefix/include" -c "libogg-1.3.5/src/$f.c" -o "ogg-build/$f.o"
  done
  emar rcs "$prefix/lib/libogg.a" ogg-build/*.o
fi

if [ ! -f "$prefix/lib/libvorbisfile.a" ]; then
  unpack libvorbis libvorbis-1.3.7
  mkdir -p "$prefix/include/vorbis" vorbis-build
  cp libvorbis-1.3.7/include/vorbis/*.h "$prefix/include/vorbis/"
  for f in analysis bitrate block codebook envelope floor0 floor1 info lookup lpc lsp mapping0 \
           mdct psy registry res0 sharedbook smallft synthesis window; do
    nice emcc -O2 -I"$prefix/include" -Ilibvorbis-1.3.7/lib -c "libvorbis-1.3.7/lib/$f.c" \
      -o "vorbis-build/$f.o"
  done
  emar rcs "$prefix/lib/libvorbis.a" vorbis-build/*.o
  nice emcc -O2 -I"$prefix/include" -Ilibvorbis-1.3.7/lib -c libvorbis-1.3.7/lib/vorbisfile.c \
    -o vorbis-build/vorbisfile.o
  emar rcs "$prefix/lib/libvorbisfile.a" vorbis-build/vorbisfile.o
fi

# pkg-config files for the kit's CMake, which finds these libraries through pkg-config.
mkdir -p "$prefix/lib/pkgconfig"
pc() {
  printf 'Name: %s\nDescription: %s built for the browser from Debian sources\nVersion: %s\nCflags: -I%s\nLibs: -L%s %s\n' \
    "$1" "$1" "$2" "$prefix/include" "$prefix/lib" "$3" > "$prefix/lib/pkgconfig/$1.pc"
}
pc lua5.4 5.4.4 -llua
pc ogg 1.3.5 -logg
pc vorbis 1.3.7 "-lvorbis -logg"
pc vorbisfile 1.3.7 "-lvorbisfile -lvorbis -logg"
echo "web libraries in $prefix"
