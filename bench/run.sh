#!/usr/bin/env bash
# Builds the benchmarks in Release, makes the benchmark data (the 128 MiB
# synthetic archive and the car lists) and runs every benchmark: the Google
# Benchmark figures first, then the whole-process comparisons, each pair of
# commands run in turn so that a drift of the machine's speed touches both.
#
#   bash bench/run.sh            everything
#   RUNS=21 bash bench/run.sh    more runs per whole-process comparison
#   IMPORT_RUNS=9 bash bench/run.sh   more runs of the import comparison
#                                (default 5: each run writes 4000 files)
#   ONLY=import bash bench/run.sh     the import comparison alone
#   JOBS=6 bash bench/run.sh     build with 6 jobs (default: every CPU)
#
# The build is the preset bench of CMakePresets.json in build-bench/
# (VELK_BENCH_BUILD_DIR to change it), the
# data to build-bench/bench/bench-data/. Extra arguments go to the Google
# Benchmark program (--benchmark_filter=Scan, say).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/preset.sh

bash tools/install-deps.sh bench

build_dir=${VELK_BENCH_BUILD_DIR:-build-bench}
runs=${RUNS:-11}
import_runs=${IMPORT_RUNS:-5}
only=${ONLY:-}
case "$only" in "" | import) ;; *) echo "bench: ONLY takes import, not $only" >&2; exit 2 ;; esac
preset_configure bench "$build_dir" >/dev/null
preset_build bench "$build_dir" \
  --target velk-benchdata velk_bench velk-scan velk-startup velk-bare-window \
  velk-import plain-car-files

bin="$build_dir/bench"
data="$bin/bench-data"
"$build_dir/tools/velk-benchdata" "$data"
export QT_QPA_PLATFORM=offscreen

# Every program timed here starts with an empty home of its own: start-up
# searches the home for the game, and the real one would make the figures
# depend on the machine.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source tools/isolate-home.sh
isolate_home "$work/scratch"

if [ -z "$only" ]; then
  echo
  echo "== Google Benchmark (median of 5 repetitions)"
  "$bin/velk_bench" --data="$data" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true "$@" 2> >(grep -v XDG_RUNTIME_DIR >&2)
fi

# ---- whole-process comparisons ---------------------------------------------

have_time=0
[ -x /usr/bin/time ] && have_time=1

# One run of a command (a shell command line): its wall seconds and (with
# GNU time) its peak resident memory in KiB, appended to $1.wall and $1.peak.
# The output goes to a file, not /dev/null: grep stops at its first match
# when it writes there.
run_once() {
  local tag=$1 cmd=$2
  local start end status=0
  start=$EPOCHREALTIME
  if [ $have_time = 1 ]; then
    eval "/usr/bin/time -f %M -o \"\$work/$tag.rss\" $cmd" >"$work/$tag.out" 2>&1 || status=$?
  else
    eval "$cmd" >"$work/$tag.out" 2>&1 || status=$?
  fi
  end=$EPOCHREALTIME
  # A run that failed measured nothing: the comparison stops here.
  if [ "$status" -ne 0 ]; then
    echo "bench: exit status $status from: $cmd" >&2
    sed 's/^/  /' "$work/$tag.out" >&2
    exit 1
  fi
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }' >>"$work/$tag.wall"
  if [ $have_time = 1 ]; then cat "$work/$tag.rss" >>"$work/$tag.peak"; fi
}

median() { sort -g "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# compare LABEL "COMMAND A" "COMMAND B": A and B in turn, one warm-up each,
# then $runs pairs; prints the medians and the median of the pairwise ratios.
compare() {
  local label=$1 a=$2 b=$3
  rm -f "$work"/A.* "$work"/B.* "$work/ratio"
  run_once A "$a"
  run_once B "$b"
  rm -f "$work"/A.* "$work"/B.*
  for ((i = 0; i < runs; i++)); do
    run_once A "$a"
    run_once B "$b"
  done
  paste "$work/A.wall" "$work/B.wall" | awk '{ print $1 / $2 }' >"$work/ratio"
  echo
  echo "== $label"
  echo "   A: $a"
  echo "   B: $b"
  echo "   A prints: $(grep -v QStandardPaths "$work/A.out" | tr '\n' ' ')"
  echo "   B prints: $(grep -v QStandardPaths "$work/B.out" | tr '\n' ' ')"
  printf '   wall s median: A %s  B %s   A/B median of %d pairs: %s\n' \
    "$(median "$work/A.wall")" "$(median "$work/B.wall")" "$runs" "$(median "$work/ratio")"
  if [ $have_time = 1 ]; then
    local pa pb
    pa=$(median "$work/A.peak")
    pb=$(median "$work/B.peak")
    printf '   peak MiB median: A %.1f  B %.1f   A - B: %.1f MiB\n' \
      "$(awk -v k="$pa" 'BEGIN { print k / 1024 }')" "$(awk -v k="$pb" 'BEGIN { print k / 1024 }')" \
      "$(awk -v a="$pa" -v b="$pb" 'BEGIN { print (a - b) / 1024 }')"
  fi
}

q() { printf '%q' "$1"; }
b=$(q "$bin")
d=$(q "$data")
scan="$b/velk-scan $d/archive.twt"
if [ -z "$only" ]; then
  compare "The scan of the archive against stores holding its 4000 cars, beside grep" \
    "$scan $d/lists/dup-installed.txt $d/lists/dup-available.txt" \
    "grep -c -a -i '^// op' $d/archive.twt"
  # The archive written 8 times over: 1 GiB, read from the page cache. The
  # scan's aim: at most half grep's time and three times a plain read's.
  big="$data/archive-1g.twt"
  if [ ! -f "$big" ] || [ "$(stat -c %s "$big")" -ne $((8 * $(stat -c %s "$data/archive.twt"))) ]; then
    for _ in 1 2 3 4 5 6 7 8; do cat "$data/archive.twt"; done >"$big"
  fi
  g=$(q "$big")
  compare "The scan of the 1 GiB archive against stores holding its 4000 cars, beside grep" \
    "$b/velk-scan $g $d/lists/dup-installed.txt $d/lists/dup-available.txt" \
    "grep -c -a -i '^// op' $g"
  compare "The scan of the 1 GiB archive, beside reading it with dd" \
    "$b/velk-scan $g $d/lists/dup-installed.txt $d/lists/dup-available.txt" \
    "dd if=$g of=/dev/null bs=1M"
  compare "The scan against stores of 8194 cars, beside stores of the archive's 4000" \
    "$scan $d/lists/full-installed.txt $d/lists/full-available.txt" \
    "$scan $d/lists/dup-installed.txt $d/lists/dup-available.txt"
  # Every car of the full lists has its own files in data/cars/; their
  # marks follow the first paint, timed on their own below.
  compare "Start-up with two lists of 4097 cars that all have their files, beside two empty lists" \
    "$b/velk-startup $d/game-full/carma2.exe" \
    "$b/velk-startup $d/game-empty/carma2.exe"
  compare "Start-up and the marks of the 8194 cars after the first paint, beside start-up alone" \
    "$b/velk-startup --marks $d/game-full/carma2.exe" \
    "$b/velk-startup $d/game-full/carma2.exe"
  # The floor for start-up: the window's controls alone, shown once, no data.
  compare "Start-up with two empty lists, beside the bare window" \
    "$b/velk-startup $d/game-empty/carma2.exe" \
    "$b/velk-bare-window"
fi

# The import of the archive's 4000 cars into a game with two empty lists,
# their car files written, beside a plain C loop that writes the same files
# the same way, in the same batches of at most 256 open files (each a
# temporary file, written, its writeback started; then the batch flushed
# with fsync and closed; then each linked to its name and its temporary name
# unlinked; one flush of the directory at the end). Each run writes into a fresh directory of its own under
# import-work/, on the build's file system (not /tmp, which may be a tmpfs
# where fsync costs nothing), and removes it. The plain loop's input is one
# pack of the car files that one import made.
iw="$bin/import-work"
rm -rf "$iw"
mkdir -p "$iw"
kept=$("$bin/velk-import" --keep "$data/game-empty" "$data/archive.twt" "$iw" | sed -n 's/^kept: //p')
"$bin/plain-car-files" --pack "$kept/data" "$iw/cars.pack" >/dev/null
rm -rf "$kept"
i=$(q "$iw")
runs_before=$runs
runs=$import_runs
compare "The import of 4000 new cars with their car files, beside the plain C loop" \
  "$b/velk-import $d/game-empty $d/archive.twt $i" \
  "$b/plain-car-files $i/cars.pack $i"
runs=$runs_before
rm -rf "$iw"
[ $have_time = 1 ] || echo "(peak memory needs GNU time: apt-get install time)"
