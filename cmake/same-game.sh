#!/usr/bin/env bash
# The same game everywhere: runs the same things in every build tree given (the first is the reference) and
# fails unless their output is byte-identical: the dumps of an arcade and a puzzle script (tests/samegame), the
# level generator's collections and the arcade bot's games. A cross build's programs run through its emulator.
#   cmake/same-game.sh build build-clang-libcxx build-arm64 build-armhf
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 2 ] || { echo "usage: same-game.sh REFERENCE_BUILD OTHER_BUILD..." >&2; exit 2; }
# The generator's seed of the build (tools/levelgen), the bot's games: enough to cross every random draw path.
level_seed=20240611
bot_seeds=40

run_tree() {
  local tree out emu
  tree=$(cd "$1" && pwd)
  out=$tree/same-game
  emu=$(sed -n 's/^PENTAVO_QEMU:FILEPATH=//p' "$tree/CMakeCache.txt")
  rm -rf "$out"
  mkdir -p "$out/dumps"
  for script in arcade puzzle; do
    (cd "$out/dumps" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null \
      $emu "$tree/hosts/desktop/pentavo" --headless --window 720x1280 --seed 5 --today 2024-06-01 \
      --assets "$tree/res" --data-dir "$out/data-$script" --script "$root/tests/samegame/$script.txt" \
      >/dev/null 2>"$out/$script.err") || { echo "$tree: the $script script failed:" >&2; cat "$out/$script.err" >&2; return 1; }
  done
  $emu "$tree/tools/levelgen/pentavo-levelgen" --seed "$level_seed" --jobs 2 --output "$out/levels" >/dev/null
  $emu "$tree/tools/arcadebot/pentavo-arcadebot" --shapes "$root/assets/data/arcade.txt" --seeds "$bot_seeds" \
    --games >"$out/arcadebot.txt"
}

for tree in "$@"; do
  start=$SECONDS
  run_tree "$tree"
  echo "$tree: $(find "$tree/same-game/dumps" -name '*.json' | wc -l) dumps, $(find "$tree/same-game/levels" -type f | wc -l) level files, the bot's games ($((SECONDS - start)) s)"
done
ref=$1
shift
status=0
for tree in "$@"; do
  for part in dumps levels arcadebot.txt; do
    if ! diff -r -q "$ref/same-game/$part" "$tree/same-game/$part" >&2; then
      echo "$tree differs from $ref in $part" >&2
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo "the same bytes in every build: $ref $*"
exit $status
