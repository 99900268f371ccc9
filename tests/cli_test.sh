#!/usr/bin/env bash
# The program's command line as a whole process, with no display at all:
# --help and --version answer on standard output with 0, an unknown option
# gives the usage on standard error and 2, a GAME_EXE that names no file is
# named with 2; the generators of made-up games answer --help with their usage.
#
#   bash tests/cli_test.sh PROGRAM VERSION [DEMO_PROGRAM [BENCHDATA_PROGRAM]]
set -uo pipefail
program=$1 version=$2 demo=${3:-} benchdata=${4:-}
passes=0 failures=0
expect() {  # expect DESCRIPTION CONDITION...
  if "${@:2}"; then
    echo "ok: $1"
    passes=$((passes + 1))
  else
    echo "FAILED: $1" >&2
    failures=$((failures + 1))
  fi
}
run() {  # run ARGS...: sets out, err, status
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@" 2>"$work/err")
  status=$?
  err=$(cat "$work/err")
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run --version
expect "--version: exit 0" test "$status" -eq 0
expect "--version: prints the version" test "$out" = "velk $version"
expect "--version: nothing on standard error" test -z "$err"

run --help
expect "--help: exit 0" test "$status" -eq 0
expect "--help: prints the usage" grep -q "^Usage: velk \[options\] \[GAME_EXE\]" <<<"$out"

run --no-such-option
expect "unknown option: exit 2" test "$status" -eq 2
expect "unknown option: nothing on standard output" test -z "$out"
expect "unknown option: names it, then the usage" \
  bash -c 'grep -q "no-such-option" <<<"$1" && grep -q "^Usage: velk" <<<"$1"' _ "$err"

# A GAME_EXE that names no file: no window, exit 2, the path named.
mkdir "$work/game"
for given in "$work/no/such/carma2.exe" "$work/game" ""; do
  run "$given"
  expect "GAME_EXE '$given': exit 2" test "$status" -eq 2
  expect "GAME_EXE '$given': nothing on standard output" test -z "$out"
  if [ -n "$given" ]; then
    expect "GAME_EXE '$given': named on standard error" grep -qF -- "$given" <<<"$err"
  else
    expect "GAME_EXE '': said to be empty" grep -q "empty path" <<<"$err"
  fi
done

# The two generators of made-up games take their folder first: an option in
# its place is answered, never taken for a folder's name.
generator_checks() {  # generator_checks NAME PROGRAM USAGE_LINE_START
  local name=$1 gen=$2 usage=$3 status
  (cd "$work" && "$gen" --help >"$work/gen.out" 2>"$work/gen.err")
  status=$?
  expect "$name --help: exit 0" test "$status" -eq 0
  expect "$name --help: prints its usage" grep -qi "^$usage" "$work/gen.out"
  expect "$name --help: makes no folder named --help" test ! -e "$work/--help"
  (cd "$work" && "$gen" --bogus >/dev/null 2>"$work/gen.err")
  status=$?
  expect "$name --bogus: exit 2" test "$status" -eq 2
  expect "$name --bogus: makes no folder" test ! -e "$work/--bogus"
}
if [ -n "$demo" ]; then
  generator_checks velk-demo "$demo" "Usage: velk-demo DIR"
  (cd "$work" && "$demo" --bogus >/dev/null 2>"$work/demo.err")
  expect "velk-demo --bogus: names the option" grep -q -- "--bogus" "$work/demo.err"
fi
if [ -n "$benchdata" ]; then
  generator_checks velk-benchdata "$benchdata" "usage: velk-benchdata DIR"
fi

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
