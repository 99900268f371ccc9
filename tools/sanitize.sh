#!/usr/bin/env bash
# Builds the whole test suite (core and window tests) with g++ and
# AddressSanitizer + UndefinedBehaviorSanitizer (the preset sanitize of
# CMakePresets.json) in build-sanitize/ and runs it with CTest. Any
# sanitizer report, a leak included, fails the run. VELK_ASAN_BUILD_DIR
# names another build folder; JOBS, the jobs at once (default: every CPU).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/preset.sh

build_dir=${VELK_ASAN_BUILD_DIR:-build-sanitize}
jobs=$(build_jobs)

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1}
# System libraries of the X display keep some memory until exit (lsan.supp).
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

preset_configure sanitize "$build_dir"
# The tests are listed by running them, so the options above apply here too.
preset_build sanitize "$build_dir"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j"$jobs"
