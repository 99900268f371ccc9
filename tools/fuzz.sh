#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan; the preset fuzz of
# CMakePresets.json) in build-fuzz/ and runs
# each one over its seed corpus (fuzz/corpus/<target>/, fuzz/corpus/fuzz_list/
# for both list targets) and then for FUZZ_SECONDS seconds (default 45),
# from the seed FUZZ_SEED (default 1). Prints each target's executions and
# time; fails on any crash, sanitizer report or property failure.
#   FUZZ_SECONDS=10 bash tools/fuzz.sh            all targets, 10 s each
#   bash tools/fuzz.sh fuzz_import                 one target
# Crashing inputs are kept in build-fuzz/artifacts/<target>/; new inputs the
# fuzzer finds go to build-fuzz/corpus/<target>/ (the seeds stay untouched).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/preset.sh

fuzz_seconds=${FUZZ_SECONDS:-45}
# A fixed seed by default, so that a run (in CI as anywhere) can be repeated
# input for input; FUZZ_SEED=0 lets libFuzzer pick a new one each run, for
# longer hunts.
fuzz_seed=${FUZZ_SEED:-1}
build_dir=build-fuzz
targets=(fuzz_list_installed fuzz_list_available fuzz_carfile fuzz_import fuzz_linereader
  fuzz_gamereading fuzz_pack)
if [ $# -gt 0 ]; then targets=("$@"); fi

# clang and its sanitizer and libFuzzer runtimes are in the test list.
bash tools/install-deps.sh test

preset_configure fuzz "$build_dir"
preset_build fuzz "$build_dir" --target velk_fuzzers

# The targets make their scratch directories under TMPDIR: one of ours,
# removed at the end whatever happens. The list and car file writers flush
# every file to disk, so memory-backed /dev/shm gives several times the
# executions, when a folder can be made there; FUZZ_TMPDIR picks another
# place.
if [ -n "${FUZZ_TMPDIR:-}" ]; then
  scratch=$(mktemp -d "$FUZZ_TMPDIR/velk-fuzz.XXXXXX")
elif ! scratch=$(mktemp -d /dev/shm/velk-fuzz.XXXXXX 2>/dev/null); then
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/velk-fuzz.XXXXXX")
fi
trap 'rm -rf "$scratch"' EXIT

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

failed=()
summary=()
for t in "${targets[@]}"; do
  max_len=65536
  # Long enough to cross many of the reader's blocks, also at its line cap.
  if [ "$t" = fuzz_linereader ]; then max_len=98304; fi
  work="$build_dir/corpus/$t"
  seeds="fuzz/corpus/$t"
  case "$t" in fuzz_list_*) seeds=fuzz/corpus/fuzz_list ;; esac
  artifacts="$build_dir/artifacts/$t"
  log="$build_dir/logs/$t.log"
  mkdir -p "$work" "$artifacts" "$(dirname "$log")"
  echo "== $t: seeds, then ${fuzz_seconds} s (max_len $max_len)"
  start=$(date +%s)
  status=0
  TMPDIR="$scratch" "$build_dir/fuzz/$t" \
    -seed="$fuzz_seed" -max_total_time="$fuzz_seconds" -max_len="$max_len" -rss_limit_mb=2048 -timeout=60 \
    -dict=fuzz/velk.dict -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$work" "$seeds" >"$log" 2>&1 || status=$?
  end=$(date +%s)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ "$status" -ne 0 ]; then
    failed+=("$t")
    echo "-- $t FAILED (exit $status); log $log, input in $artifacts/"
    echo "   again: $build_dir/fuzz/$t $artifacts/<file>"
    grep -E 'property failed|ERROR: |SUMMARY: |runtime error' "$log" | head -20 || true
    tail -n 40 "$log"
  fi
  line=$(printf '%-22s %12s executions %5d s' "$t" "${execs:-?}" "$((end - start))")
  summary+=("$line")
  echo "$line"
done

echo "== fuzz summary"
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets failed: ${failed[*]}"
  exit 1
fi
echo "all ${#targets[@]} fuzz targets passed"
