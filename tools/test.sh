#!/usr/bin/env bash
# The test command (README, CI): installs what is missing, builds VELK with
# its tests and runs the whole suite, then the same suite built with ASan
# and UBSan (tools/sanitize.sh), then the fuzz targets (tools/fuzz.sh,
# FUZZ_SECONDS each), then the installed layout, its validators and the
# Debian package with lintian and the end-to-end test of the packaged program
# (tools/check-desktop.sh), then the portable build, installed and driven as
# a normal user in a fresh Debian root without Qt (tools/check-portable.sh).
# VELK_QUICK=1 runs only the plain suite; CI (CI=true) always runs every
# part. Exits non-zero when any part fails. A part that cannot run here
# (check-portable.sh needs root) exits 77 and names its reason, and the
# summary shows it as skipped with that reason; in CI such a part fails.
#
# The plain suite is the preset tests of CMakePresets.json, built in
# build-tests/ (VELK_BUILD_DIR names another folder); JOBS sets the jobs at
# once of the builds and of CTest (default: every CPU).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/preset.sh

quick=${VELK_QUICK:-0}
if [ "${CI:-}" = true ]; then quick=0; fi

bash tools/install-deps.sh test

# Nothing the tests do reaches the real home: a fresh home, XDG directories
# and TMPDIR, removed on exit.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/velk-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
source tools/isolate-home.sh
isolate_home "$scratch"
mkdir -p "$scratch/tmp"
export TMPDIR="$scratch/tmp"
export QT_QPA_PLATFORM=offscreen

build_dir=${VELK_BUILD_DIR:-build-tests}
jobs=$(build_jobs)

# Each part stops at its first failing step (errexit does not apply to the
# part's call below, hence the &&).
plain_suite() {
  preset_configure tests "$build_dir" &&
    preset_build tests "$build_dir" &&
    ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j"$jobs" 2>&1 |
    tee "$scratch/ctest.log"
}
sanitized_suite() { bash tools/sanitize.sh; }
fuzz_targets() { bash tools/fuzz.sh; }
desktop_files() { bash tools/check-desktop.sh; }
portable_build() { bash tools/check-portable.sh; }

parts=(plain_suite)
if [ "$quick" != 1 ]; then parts+=(sanitized_suite fuzz_targets desktop_files portable_build); fi

results=()
failed=0
for part in "${parts[@]}"; do
  echo "==== $part"
  start=$(date +%s)
  # A part that skips leaves its reason in this file (tools/check-helpers.sh).
  export VELK_SKIP_REASON=$scratch/$part.skipped
  code=0
  "$part" || code=$?
  seconds=$(( $(date +%s) - start ))
  case $code in
    0) results+=("$(printf '%-16s %-7s %5d s' "$part" passed "$seconds")") ;;
    77) results+=("$(printf '%-16s skipped (%s)' "$part" \
                     "$(cat "$VELK_SKIP_REASON" 2>/dev/null || echo 'no reason given')")") ;;
    *) results+=("$(printf '%-16s %-7s %5d s' "$part" FAILED "$seconds")"); failed=1 ;;
  esac
done
unset VELK_SKIP_REASON

echo "==== summary"
printf '%s\n' "${results[@]}"
echo "plain suite: $(grep -s -E 'tests passed|tests failed' "$scratch/ctest.log" | tail -1 || echo 'no result')"
# Tests that could not run here (the file-system tests without root) say
# why in their output; CTest lists them as skipped.
skipped=$(grep -s -E '^ *[0-9]+ - .* \(Skipped\)$' "$scratch/ctest.log" || true)
if [ -n "$skipped" ]; then
  echo "plain suite: $(wc -l <<<"$skipped") tests skipped:"
  echo "$skipped"
fi
exit "$failed"
