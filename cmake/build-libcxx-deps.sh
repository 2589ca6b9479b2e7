#!/usr/bin/env bash
# Builds the C++ libraries the clang-libcxx preset links against libc++, into build-libcxx-deps/prefix:
# GoogleTest and GoogleMock from Debian's /usr/src/googletest, Google Benchmark and pugixml from `apt-get source`
# (Debian's libraries of those are built against libstdc++, whose symbols libc++ does not provide). C libraries
# (SDL, SQLite, libpng...) are used as Debian ships them. Skips what is already built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deps=$root/build-libcxx-deps
prefix=$deps/prefix
jobs=${PENTAVO_JOBS:-$(nproc)}
mkdir -p "$deps/src"
flags=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
       -DCMAKE_CXX_FLAGS=-stdlib=libc++ -DCMAKE_EXE_LINKER_FLAGS=-stdlib=libc++
       -DCMAKE_SHARED_LINKER_FLAGS=-stdlib=libc++ -DCMAKE_POSITION_INDEPENDENT_CODE=ON
       -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib)

# build NAME SOURCE_DIR [CMAKE ARGS...]: configure, build and install one library unless its stamp is there.
build() {
  local name=$1 src=$2
  shift 2
  [ -f "$deps/$name.done" ] && return 0
  echo "libc++ build of $name"
  cmake -S "$src" -B "$deps/build-$name" "${flags[@]}" "$@" >/dev/null
  cmake --build "$deps/build-$name" -j "$jobs" >/dev/null
  cmake --install "$deps/build-$name" >/dev/null
  touch "$deps/$name.done"
}

# fetch PACKAGE: Debian's source of PACKAGE (the version of the installed binary package), unpacked once.
fetch() {
  local dir
  dir=$(find "$deps/src" -maxdepth 1 -mindepth 1 -type d -name "$1-*" | head -n 1)
  if [ -z "$dir" ]; then
    (cd "$deps/src" && apt-get source -qq "$1" >/dev/null 2>&1) || { echo "apt-get source $1 failed" >&2; exit 1; }
    dir=$(find "$deps/src" -maxdepth 1 -mindepth 1 -type d -name "$1-*" | head -n 1)
  fi
  echo "$dir"
}

build googletest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
build benchmark "$(fetch benchmark)" -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
  -DBENCHMARK_ENABLE_WERROR=OFF -DGIT_VERSION=0.0.0
build pugixml "$(fetch pugixml)" -DBUILD_SHARED_LIBS=OFF
