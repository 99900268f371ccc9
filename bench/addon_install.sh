#!/usr/bin/env bash
# The install of an add-on of 500 files and 50 MB (a car folder, its
# pictures, its .C2C; bytes that pack about 2.6 to 1) into a fresh game,
# beside its floor: bsdtar -x of the same archive into an empty folder
# followed by a flush (fsync) of each file. For a zip and for a tar.gz; the
# aim: at most 1.5 times the floor. Then the install's peak memory for an
# add-on of one file of 200 MB, beside the 50 MB one: the install holds one
# file's buffer, not the archive or the file.
#
#   bash bench/addon_install.sh          RUNS=21 for more pairs (default 11)
#
# Each run writes into a fresh folder of its own under the build's folder
# (not /tmp, which may be a tmpfs where a flush costs nothing) and removes
# it; both sides remove their folder inside the time measured. The build is
# the preset bench of CMakePresets.json in build-bench/
# (VELK_BENCH_BUILD_DIR to change it; JOBS, the jobs at once).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/preset.sh

bash tools/install-deps.sh bench >/dev/null

runs=${RUNS:-11}
build_dir=${VELK_BENCH_BUILD_DIR:-build-bench}
preset_configure bench "$build_dir" >/dev/null
preset_build bench "$build_dir" --target velk-addon-install >/dev/null
program="$PWD/$build_dir/bench/velk-addon-install"

work=$(mktemp -d)
place="$PWD/$build_dir/bench/addon-work"
rm -rf "$place"
mkdir -p "$place"
trap 'rm -rf "$work" "$place"' EXIT
source tools/isolate-home.sh
isolate_home "$work/home"

# The archives.
"$program" --make-tree "$work/tree" 500 104857 >/dev/null
bsdtar -a -cf "$work/addon.zip" -C "$work/tree" .
bsdtar -a -cf "$work/addon.tar.gz" -C "$work/tree" .
rm -rf "$work/tree"
"$program" --make-tree "$work/big" 2 209715200 >/dev/null
bsdtar -a -cf "$work/big.zip" -C "$work/big" .
rm -rf "$work/big"

have_time=0
[ -x /usr/bin/time ] && have_time=1

# One run of a command line: its wall seconds, and its peak resident memory
# in KiB with GNU time, appended to $work/TAG.wall and $work/TAG.peak.
run_once() {
  local tag=$1 cmd=$2 start end status=0
  start=$EPOCHREALTIME
  if [ $have_time = 1 ]; then
    eval "/usr/bin/time -f %M -o \"\$work/$tag.rss\" $cmd" >"$work/$tag.out" 2>&1 || status=$?
  else
    eval "$cmd" >"$work/$tag.out" 2>&1 || status=$?
  fi
  end=$EPOCHREALTIME
  if [ "$status" -ne 0 ]; then
    echo "bench: exit status $status from: $cmd" >&2
    sed 's/^/  /' "$work/$tag.out" >&2
    exit 1
  fi
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }' >>"$work/$tag.wall"
  if [ $have_time = 1 ]; then cat "$work/$tag.rss" >>"$work/$tag.peak"; fi
}

median() { sort -g "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# compare LABEL "COMMAND A" "COMMAND B": one warm-up each, then $runs pairs
# A B A B ...; the medians, and the median of the pairwise ratios.
compare() {
  local label=$1 a=$2 b=$3
  rm -f "$work"/A.* "$work"/B.*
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
  printf '   wall s median: A %s  B %s   A/B median of %d pairs: %s\n' \
    "$(median "$work/A.wall")" "$(median "$work/B.wall")" "$runs" "$(median "$work/ratio")"
  if [ $have_time = 1 ]; then
    printf '   peak MiB median: A %.1f  B %.1f\n' \
      "$(awk -v k="$(median "$work/A.peak")" 'BEGIN { print k / 1024 }')" \
      "$(awk -v k="$(median "$work/B.peak")" 'BEGIN { print k / 1024 }')"
  fi
}

q() { printf '%q' "$1"; }
floor="bash -c 'd=\$(mktemp -d -p \"\$1\") && bsdtar -xf \"\$2\" -C \"\$d\" &&
  find \"\$d\" -type f -exec sync -- {} + && rm -rf \"\$d\"' _"
for kind in zip tar.gz; do
  a=$(q "$work/addon.$kind")
  compare "The install of an add-on of 500 files and 50 MB ($kind), beside bsdtar -x and a flush of each file" \
    "$(q "$program") $a $(q "$place")" \
    "$floor $(q "$place") $a"
done

if [ $have_time = 1 ]; then
  rm -f "$work"/P.*
  run_once P "$(q "$program") $(q "$work/addon.zip") $(q "$place")"
  run_once P "$(q "$program") $(q "$work/big.zip") $(q "$place")"
  echo
  echo "== The install's peak memory: 500 files and 50 MB, beside one file of 200 MB"
  awk '{ printf "   %s MiB\n", $1 / 1024 }' "$work/P.peak"
else
  echo "(peak memory needs GNU time: apt-get install time)"
fi
