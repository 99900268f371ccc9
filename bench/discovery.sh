#!/usr/bin/env bash
# Start-up with the search for the game beside start-up without it, as whole
# processes: velk-discover HOME GAME_EXE and velk-discover --skip HOME
# GAME_EXE in turn, on the made-up home of bench/DiscoveryHome.h (20 Wine
# prefixes, 3 Steam libraries) and the benchmark game with two empty lists.
# Prints both medians and the median of the pairwise ratios.
#
#   bash bench/discovery.sh          RUNS=41 for more pairs (21)
#
# The build is the preset bench of CMakePresets.json in build-bench/
# (VELK_BENCH_BUILD_DIR to change it; JOBS, the jobs at once).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/preset.sh

bash tools/install-deps.sh bench

build_dir=${VELK_BENCH_BUILD_DIR:-build-bench}
runs=${RUNS:-21}
preset_configure bench "$build_dir" >/dev/null
preset_build bench "$build_dir" --target velk-benchdata velk-discover >/dev/null
"$build_dir/tools/velk-benchdata" "$build_dir/bench/bench-data" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build_dir/bench/velk-discover" --make-home "$work"
# The made-up home is searched by velk-discover itself; start-up's own
# search, in both commands, finds an empty home of its own.
export QT_QPA_PLATFORM=offscreen
source tools/isolate-home.sh
isolate_home "$work/scratch"
program=$build_dir/bench/velk-discover
exe=$build_dir/bench/bench-data/game-empty/carma2.exe

wall() {  # wall seconds of one run of the command line $@
  local start=$EPOCHREALTIME
  "$@" >"$work/out" 2>&1
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.6f\n", b - a }'
}
with=() without=()
wall "$program" "$work/home" "$exe" >/dev/null
grep -q "games found: 2" "$work/out" || { echo "the search did not find both games" >&2; exit 1; }
wall "$program" --skip "$work/home" "$exe" >/dev/null
for ((i = 0; i < runs; i++)); do
  with+=("$(wall "$program" "$work/home" "$exe")")
  without+=("$(wall "$program" --skip "$work/home" "$exe")")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratios=()
for ((i = 0; i < runs; i++)); do
  ratios+=("$(awk -v a="${with[i]}" -v b="${without[i]}" 'BEGIN { print a / b }')")
done
echo "start-up with the search:    median $(median "${with[@]}") s"
echo "start-up without the search: median $(median "${without[@]}") s"
echo "with / without, median of $runs pairs: $(median "${ratios[@]}")"
