#!/usr/bin/env bash
# tools/install-deps.sh for a normal user, on a PATH of our own so that no
# package is ever installed: nothing happens when nothing is missing; with
# sudo it runs apt-get through sudo; without sudo it prints the line to run
# as root and fails.
set -euo pipefail
script=$(cd "$(dirname "$0")/.." && pwd)/tools/install-deps.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash=$(command -v bash)

mkdir -p "$work/bin"
for tool in dirname dpkg-query; do ln -s "$(command -v $tool)" "$work/bin/$tool"; done
# A normal user's id.
printf '#!%s\n[ "${1:-}" = -u ] && echo 1000 || echo "uid=1000(player)"\n' "$bash" >"$work/bin/id"
chmod +x "$work/bin/id"
printf 'dpkg\n' >"$work/installed.txt"
printf '# a comment\n@%s\nvelk-not-a-package-1\n  velk-not-a-package-2  # trailing\n' \
  "$work/installed.txt" >"$work/missing.txt"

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

# Nothing missing: nothing done, nothing printed.
status=0
out=$(PATH=$work/bin "$bash" "$script" "$work/installed.txt" 2>&1) || status=$?
expect "nothing missing: exit 0" test "$status" -eq 0
expect "nothing missing: silent" test -z "$out"

# Missing and no sudo: the exact line for root, and an error.
status=0
out=$(PATH=$work/bin "$bash" "$script" "$work/missing.txt" 2>&1) || status=$?
expect "no sudo: exit 1" test "$status" -eq 1
expect "no sudo: prints the apt-get line" grep -qF \
  "apt-get update && apt-get install -y velk-not-a-package-1 velk-not-a-package-2" <<<"$out"
expect "no sudo: names only what is missing" bash -c '! grep -q "install -y.*dpkg" <<<"$1"' _ "$out"

# Missing, with sudo: apt-get runs through it (a sudo of ours records it).
printf '#!%s\necho "$*" >>"%s/sudo.log"\n' "$bash" "$work" >"$work/bin/sudo"
chmod +x "$work/bin/sudo"
status=0
out=$(PATH=$work/bin "$bash" "$script" "$work/missing.txt" 2>&1) || status=$?
expect "sudo: exit 0" test "$status" -eq 0
expect "sudo: apt-get update, then install of the missing packages" test \
  "$(cat "$work/sudo.log")" = "apt-get update -qq
env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq velk-not-a-package-1 velk-not-a-package-2"

# An unknown list.
status=0
PATH=$work/bin "$bash" "$script" no-such-list >/dev/null 2>&1 || status=$?
expect "unknown list: exit 2" test "$status" -eq 2

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
