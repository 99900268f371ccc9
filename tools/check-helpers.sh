# shellcheck shell=bash
# Sourced by the scripts that check VELK as it is shipped (check-desktop.sh,
# check-portable.sh, tests/portable_install_test.sh): each check said as it
# passes or fails, a part skipped said with its reason, and the end.
#
#   checks_named NAME      the name the lines below begin with
#   check WHAT COMMAND...  runs COMMAND: "NAME: ok: WHAT", or
#                          "NAME: FAILED: WHAT" and the end fails
#   checks_skipped REASON  says that the checks are skipped and why, and
#                          exits 77, which tools/test.sh reports as skipped
#                          with REASON (it names the file to leave REASON in
#                          as VELK_SKIP_REASON); in CI (CI=true), where
#                          nothing may be skipped, exits 1
#   checks_done            "NAME: all checks passed", or "NAME: some checks
#                          failed" and exit 1

checks_name=check
checks_failed=0

checks_named() { checks_name=$1; }

check() {
  local what=$1
  shift
  if "$@"; then
    echo "$checks_name: ok: $what"
  else
    echo "$checks_name: FAILED: $what" >&2
    checks_failed=1
  fi
}

checks_skipped() {
  echo "$checks_name: $1" >&2
  if [ "${CI:-}" = true ]; then
    echo "$checks_name: CI runs every check; failing" >&2
    exit 1
  fi
  echo "$checks_name: skipped" >&2
  if [ -n "${VELK_SKIP_REASON:-}" ]; then printf '%s\n' "$1" >"$VELK_SKIP_REASON"; fi
  exit 77
}

checks_done() {
  if [ "$checks_failed" -ne 0 ]; then
    echo "$checks_name: some checks failed" >&2
    exit 1
  fi
  echo "$checks_name: all checks passed"
}
