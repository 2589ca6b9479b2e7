#!/usr/bin/env bash
# libpng and libjpeg-turbo from Debian's sources, built static with the fuzz build's instrumentation, so that the
# picture fuzzers get coverage feedback from inside the decoders (Debian's shared libraries give none: the fuzzer
# would see only the engine's few branches around them). Same sources as the -dev packages the engine compiles
# against. Prints the pkg-config folder to configure the fuzz build with (see README.md here).
#
#   tests/fuzz/image/build-picture-libs.sh OUT_DIR [JOBS]
set -euo pipefail
out=$(realpath -m "$1")
jobs=${2:-4}
src=$out/src
prefix=$out/prefix
mkdir -p "$src" "$prefix"
flags="-O1 -g -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer"

# The unpacked source of Debian package $1 (needs deb-src lines; cmake/web/build-deps.sh adds them).
source_of() {
  local pkg=$1 dir
  dir=$(find "$src" -maxdepth 1 -mindepth 1 -type d -name "$pkg-[0-9]*" | head -1)
  if [ -z "$dir" ]; then
    (cd "$src" && apt-get source -qq "$pkg" >/dev/null 2>&1) || { echo "picture libs: no source of $pkg" >&2; return 1; }
    dir=$(find "$src" -maxdepth 1 -mindepth 1 -type d -name "$pkg-[0-9]*" | head -1)
  fi
  echo "$dir"
}

build() {
  local name=$1 dir=$2; shift 2
  [ -f "$out/$name.stamp" ] && return 0
  echo "picture libs: building $name from $(basename "$dir")" >&2
  CC=clang CXX=clang++ cmake -S "$dir" -B "$out/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_C_FLAGS_RELEASE=" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_INSTALL_LIBDIR="$prefix/lib" -DCMAKE_INSTALL_INCLUDEDIR="$prefix/include" \
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON "$@" >"$out/build-$name.log" 2>&1
  cmake --build "$out/build/$name" -j "$jobs" >>"$out/build-$name.log" 2>&1
  cmake --install "$out/build/$name" >>"$out/build-$name.log" 2>&1
  touch "$out/$name.stamp"
}

build jpeg "$(source_of libjpeg-turbo)" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
  -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF
build png "$(source_of libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF
echo "$prefix/lib/pkgconfig"
