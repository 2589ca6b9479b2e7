#!/usr/bin/env bash
# Builds the libraries the web build links (SDL2, libpng, libjpeg-turbo, libwebp, libogg, libvorbis, zlib, SQLite, pugixml)
# from Debian's source packages with Emscripten, once per web build tree: Emscripten's own ports download their
# sources, which these machines cannot. Header-only FlatBuffers and RapidJSON are copied from Debian's -dev
# packages. Everything lands in BUILD_DIR/deps (sources in src/, results in prefix/); a library whose stamp is
# there is not built again, so this is cheap after the first run (SDL2's configure alone takes minutes).
#
#   cmake/web/build-deps.sh BUILD_DIR [JOBS]
set -euo pipefail
build_dir=$(realpath -m "$1")
jobs=${2:-$(nproc)}
deps=$build_dir/deps
src=$deps/src
prefix=$deps/prefix
stamps=$deps/stamps
mkdir -p "$src" "$prefix/include" "$prefix/lib" "$stamps"
# Debian's acorn, for the optimizer of -O2 links, is not on the search path of a Node.js from outside Debian.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
# Every library runs beside the game's worker threads, so all of them are compiled for shared memory.
cflags="-O2 -pthread"

log() { echo "web deps: $*"; }

# deb-src lines for the suites apt already uses, so `apt-get source` finds Debian's sources.
ensure_deb_src() {
  local list=/etc/apt/sources.list.d/pentavo-deb-src.sources
  if grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then return 0; fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "web deps: apt has no deb-src lines; as root run: sed 's/^Types: deb\$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > $list && apt-get update" >&2
    return 1
  fi
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > "$list"
  else
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' > /etc/apt/sources.list.d/pentavo-deb-src.list
  fi
  apt-get update -qq
}

# The unpacked source of Debian package $1 (newest version whose files the archive still has), as a path.
fetch_source() {
  local pkg=$1 dir
  dir=$(find "$src" -maxdepth 1 -mindepth 1 -type d -name "$pkg-[0-9]*" | head -1)
  if [ -n "$dir" ]; then echo "$dir"; return 0; fi
  local versions
  versions=$(apt-cache showsrc "$pkg" | awk '/^Version:/{print $2}' | sort -rV | uniq)
  for v in $versions; do
    if (cd "$src" && apt-get source -qq "$pkg=$v" >/dev/null 2>&1); then
      find "$src" -maxdepth 1 -mindepth 1 -type d -name "$pkg-[0-9]*" | head -1
      return 0
    fi
  done
  echo "web deps: no source of $pkg could be fetched" >&2
  return 1
}

# cmake_lib NAME PACKAGE [CMAKE ARGS...]: configure, build and install one CMake project into the prefix.
cmake_lib() {
  local name=$1 pkg=$2; shift 2
  [ -f "$stamps/$name" ] && return 0
  local dir; dir=$(fetch_source "$pkg")
  log "building $name from $(basename "$dir")"
  emcmake cmake -S "$dir" -B "$deps/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cflags" -DBUILD_SHARED_LIBS=OFF "$@" >"$deps/build-$name.log" 2>&1 \
    || { tail -30 "$deps/build-$name.log"; return 1; }
  cmake --build "$deps/build/$name" -j "$jobs" >>"$deps/build-$name.log" 2>&1 \
    && cmake --install "$deps/build/$name" >>"$deps/build-$name.log" 2>&1 \
    || { tail -30 "$deps/build-$name.log"; return 1; }
  touch "$stamps/$name"
}

# SQLite's source package has no amalgamation: make sqlite3.c with its own (native) build, compile it with emcc.
sqlite_lib() {
  [ -f "$stamps/sqlite" ] && return 0
  local dir; dir=$(fetch_source sqlite3)
  log "building sqlite from $(basename "$dir")"
  local amal=$deps/build/sqlite
  mkdir -p "$amal"
  (cd "$amal" && "$dir/configure" >/dev/null && make -j "$jobs" sqlite3.c sqlite3.h >/dev/null) >"$deps/build-sqlite.log" 2>&1 \
    || { tail -30 "$deps/build-sqlite.log"; return 1; }
  # No WAL in a browser: its index needs shared memory between processes, and the saves are copied to
  # IndexedDB after each commit, which wants the whole database in one file. Asked for WAL, SQLite then keeps
  # its rollback journal (journal_mode stays "delete").
  emcc $cflags -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_OMIT_WAL -DSQLITE_DEFAULT_MEMSTATUS=0 \
    -c "$amal/sqlite3.c" -o "$amal/sqlite3.o"
  emar rcs "$prefix/lib/libsqlite3.a" "$amal/sqlite3.o"
  cp "$amal/sqlite3.h" "$dir/src/sqlite3ext.h" "$prefix/include/" 2>/dev/null || cp "$amal/sqlite3.h" "$prefix/include/"
  touch "$stamps/sqlite"
}

# zlib's CMake file wants Windows resources that Debian's source leaves out: compile its few C files directly.
zlib_lib() {
  [ -f "$stamps/zlib" ] && return 0
  local dir; dir=$(fetch_source zlib)
  log "building zlib from $(basename "$dir")"
  local out=$deps/build/zlib objs=()
  mkdir -p "$out"
  # A CMake run over this source renames zconf.h; bring it back.
  [ -f "$dir/zconf.h" ] || cp "$dir/zconf.h.included" "$dir/zconf.h"
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do
    emcc $cflags -DHAVE_UNISTD_H -c "$dir/$f.c" -o "$out/$f.o"
    objs+=("$out/$f.o")
  done
  rm -f "$prefix/lib/libz.a"
  emar rcs "$prefix/lib/libz.a" "${objs[@]}"
  cp "$dir/zlib.h" "$dir/zconf.h" "$prefix/include/"
  touch "$stamps/zlib"
}

# libjpeg-turbo without its SIMD code (x86 assembly, which a browser cannot run) and without the TurboJPEG API:
# the engine calls the libjpeg API. CMake's type-size probe misreads a WebAssembly object (it finds 9 for every
# type), so the two sizes its source asks for are given: wasm32 is ILP32.
jpeg_lib() {
  cmake_lib jpeg libjpeg-turbo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
    -DWITH_JAVA=OFF -DCMAKE_INSTALL_LIBDIR="$prefix/lib" -DCMAKE_INSTALL_INCLUDEDIR="$prefix/include" \
    -DHAVE_SIZE_T=TRUE -DSIZE_T=4 -DHAVE_UNSIGNED_LONG=TRUE -DUNSIGNED_LONG=4
}

# Ogg Vorbis for the sounds (the browser's own OpenAL, Emscripten's on Web Audio, plays them). libogg's CMake file
# finds no 16-bit type under emcc, so both are compiled directly: the decoder's C files, with the type header
# configure would write.
ogg_vorbis_libs() {
  [ -f "$stamps/ogg_vorbis" ] && return 0
  local ogg vorbis; ogg=$(fetch_source libogg); vorbis=$(fetch_source libvorbis)
  log "building libogg and libvorbis from $(basename "$ogg") and $(basename "$vorbis")"
  local out=$deps/build/ogg_vorbis
  mkdir -p "$out/include/ogg" "$prefix/include/ogg" "$prefix/include/vorbis"
  sed -e 's/@INCLUDE_INTTYPES_H@/0/; s/@INCLUDE_STDINT_H@/1/; s/@INCLUDE_SYS_TYPES_H@/0/' \
      -e 's/@SIZE16@/int16_t/; s/@USIZE16@/uint16_t/; s/@SIZE32@/int32_t/; s/@USIZE32@/uint32_t/' \
      -e 's/@SIZE64@/int64_t/; s/@USIZE64@/uint64_t/' "$ogg/include/ogg/config_types.h.in" > "$out/include/ogg/config_types.h"
  cp "$ogg/include/ogg/ogg.h" "$ogg/include/ogg/os_types.h" "$out/include/ogg/config_types.h" "$prefix/include/ogg/"
  cp "$vorbis/include/vorbis/codec.h" "$vorbis/include/vorbis/vorbisfile.h" "$prefix/include/vorbis/"
  local objs=()
  for f in bitwise framing; do
    emcc $cflags -I"$prefix/include" -c "$ogg/src/$f.c" -o "$out/ogg_$f.o"
    objs+=("$out/ogg_$f.o")
  done
  rm -f "$prefix/lib/libogg.a" "$prefix/lib/libvorbis.a" "$prefix/lib/libvorbisfile.a"
  emar rcs "$prefix/lib/libogg.a" "${objs[@]}"
  objs=()
  for f in mdct smallft block envelope window lsp lpc analysis synthesis psy info floor1 floor0 res0 mapping0 \
           registry codebook sharedbook lookup bitrate; do
    emcc $cflags -w -I"$prefix/include" -I"$vorbis/lib" -c "$vorbis/lib/$f.c" -o "$out/vorbis_$f.o"
    objs+=("$out/vorbis_$f.o")
  done
  emar rcs "$prefix/lib/libvorbis.a" "${objs[@]}"
  emcc $cflags -w -I"$prefix/include" -I"$vorbis/lib" -c "$vorbis/lib/vorbisfile.c" -o "$out/vorbisfile.o"
  emar rcs "$prefix/lib/libvorbisfile.a" "$out/vorbisfile.o"
  touch "$stamps/ogg_vorbis"
}

header_libs() {
  [ -f "$stamps/headers" ] && return 0
  cp -r /usr/include/rapidjson /usr/include/flatbuffers "$prefix/include/"
  touch "$stamps/headers"
}

ensure_deb_src
header_libs
# SDL2's configure is by far the longest step: it runs beside the others.
cmake_lib sdl2 libsdl2 -DSDL_PTHREADS=ON -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF &
sdl2_job=$!
zlib_lib
cmake_lib png libpng1.6 -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF \
  -DZLIB_ROOT="$prefix" -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
jpeg_lib
# libwebp's library alone (the page's pictures are lossless WebP), without its tools and SIMD paths.
cmake_lib webp libwebp -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF \
  -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF \
  -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF -DWEBP_ENABLE_SIMD=OFF
sqlite_lib
cmake_lib pugixml pugixml -DPUGIXML_BUILD_TESTS=OFF
ogg_vorbis_libs
wait "$sdl2_job"
log "ready in $prefix"
