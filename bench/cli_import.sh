#!/usr/bin/env bash
# A mod pack of N car files (1000 unless given) imported into a game with an
# empty line-up by velk-cli: in one call, and in one call per file. Each run
# starts from a fresh game; both end with the same data/AVAILABLE.TXT.
#
#   bash bench/cli_import.sh [N]
#
# The build is the preset bench of CMakePresets.json in build-bench/
# (VELK_BENCH_BUILD_DIR to change it; JOBS, the jobs at once).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/preset.sh

bash tools/install-deps.sh bench >/dev/null

count=${1:-1000}
build_dir=${VELK_BENCH_BUILD_DIR:-build-bench}
preset_configure bench "$build_dir" >/dev/null
preset_build bench "$build_dir" --target velk-cli >/dev/null
cli="$PWD/$build_dir/cli/velk-cli"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A game with an empty line-up and a pack of car files beside it.
make_game() {
  local game=$1
  mkdir -p "$game/data" "$game/pack"
  printf 'MZ' >"$game/carma2.exe"
  printf '0\r\n' >"$game/data/opponent.txt"
  for ((i = 0; i < count; i++)); do
    printf '// OPPONENT \r\nDriver %d\r\nD\r\nPack Car %d\r\n1\r\n2\r\n3\r\np.txt\r\n8\r\n9\r\n10\r\n11\r\n' \
      "$i" "$i" >"$game/pack/car$(printf %05d "$i").C2C"
  done
}

make_game "$work/one"
make_game "$work/each"

echo "== $count car files, one velk-cli call"
/usr/bin/time -f "%e s wall, %U s user, %S s system" \
  "$cli" --game "$work/one" import "$work/one/pack/"*.C2C >/dev/null

echo "== $count car files, one velk-cli call per file"
/usr/bin/time -f "%e s wall, %U s user, %S s system" bash -c '
  cli=$1; game=$2
  for f in "$game/pack/"*.C2C; do "$cli" --game "$game" import "$f" >/dev/null; done
' _ "$cli" "$work/each"

cmp "$work/one/data/AVAILABLE.TXT" "$work/each/data/AVAILABLE.TXT"
echo "both give the same data/AVAILABLE.TXT"
