#!/usr/bin/env bash
# Builds the web version into build-web/site: the native build's asset tree (pictures, layouts, sounds, levels are
# made by native tools), the web libraries from Debian's sources (once per tree), then the game with Emscripten.
# Installs what is missing like ./play does. Used by ./play --web and ./test.
set -euo pipefail
cd "$(dirname "$0")/../.."
source cmake/ensure-deps.sh
pentavo_ensure_deps
pentavo_ensure_deps cmake/web/debian-packages.txt
jobs=${PENTAVO_JOBS:-$(nproc)}
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target pentavo pentavo_assets pentavo_assets_small pentavo_levels pentavo-assets
cmake/web/build-deps.sh build-web "$jobs"
# Debian's acorn, for the optimizer of -O2 links, is not on the search path of a Node.js from outside Debian.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
tool="$PWD/build/tools/assetbuilder/pentavo-assets"
if [ ! -f build-web/build.ninja ] || ! grep -qx "PENTAVO_ASSET_TOOL:FILEPATH=$tool" build-web/CMakeCache.txt ||
   ! grep -qx "PENTAVO_WEB_RES_SMALL:PATH=$PWD/build/res-small" build-web/CMakeCache.txt; then
  emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release -DPENTAVO_WEB_RES="$PWD/build/res" \
    -DPENTAVO_WEB_RES_SMALL="$PWD/build/res-small" -DPENTAVO_ASSET_TOOL="$tool" >/dev/null
fi
cmake --build build-web -j "$jobs"
