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
for tool in dirname dpkg-query stat sleep; do ln -s "$(command -v $tool)" "$work/bin/$tool"; done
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

# Missing, with sudo: apt-get runs through it (a sudo of ours records it;
# it fails with 100 as often as sudo-fails says, and then, when take-lock is
# there, a program takes the lock for one look).
cat >"$work/bin/sudo" <<FAKE_SUDO
#!$bash
echo "\$*" >>"$work/sudo.log"
fails=\$(<"$work/sudo-fails")
if [ "\$fails" -gt 0 ]; then
  echo \$((fails - 1)) >"$work/sudo-fails"
  if [ -e "$work/take-lock" ]; then echo 1 >"$work/held"; fi
  exit 100
fi
FAKE_SUDO
# The lock: our lslocks reports apt-get, process 4321, holding a lock file
# of the package manager for as many looks as held says (-1: for ever).
lock_file=
for f in /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock; do
  if [ -e "$f" ]; then lock_file=$f; break; fi
done
cat >"$work/bin/lslocks" <<FAKE_LSLOCKS
#!$bash
held=\$(<"$work/held")
[ "\$held" -eq 0 ] && exit 0
[ "\$held" -gt 0 ] && echo \$((held - 1)) >"$work/held"
echo "$(stat -c '%i %Hd:%Ld' "$lock_file") 4321 apt-get"
FAKE_LSLOCKS
chmod +x "$work/bin/sudo" "$work/bin/lslocks"
# run_sudo [VAR=VALUE...]: the script on the missing list, with sudo; $log is
# what ran through sudo, the seconds apt-get may wait for its lock as N.
run_sudo() {
  : >"$work/sudo.log"
  status=0
  out=$(env PATH="$work/bin" "$@" "$bash" "$script" "$work/missing.txt" 2>&1) || status=$?
  log=$(sed -E 's/(DPkg::Lock::Timeout=)[0-9]+/\1N/' "$work/sudo.log")
}
update_line="env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=N update -qq"
install_line="env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=N install -y -qq velk-not-a-package-1 velk-not-a-package-2"

echo 0 >"$work/held"
echo 0 >"$work/sudo-fails"
run_sudo
expect "sudo: exit 0" test "$status" -eq 0
expect "sudo: apt-get update, then install of the missing packages" test \
  "$log" = "$update_line
$install_line"
expect "sudo: apt-get waits for dpkg's lock at most the 300 s" \
  grep -qE 'apt-get -o DPkg::Lock::Timeout=(300|299) update' "$work/sudo.log"
expect "sudo, no lock held: no word of waiting" bash -c '! grep -q waiting <<<"$1"' _ "$out"

# The lock held for two looks: said, waited for, then both calls.
echo 2 >"$work/held"
run_sudo
expect "lock held a while: exit 0" test "$status" -eq 0
expect "lock held a while: names the program it waits for" grep -qF \
  "install-deps: the package manager is in use by apt-get (process 4321); waiting for it (at most 300 s)" <<<"$out"
expect "lock held a while: then update and install" test "$log" = "$update_line
$install_line"
expect "lock held a while: looked at until it was free" test "$(<"$work/held")" -eq 0

# The lock held for ever: a bounded wait, then a failure that names the
# holder; apt-get never runs.
echo -1 >"$work/held"
run_sudo VELK_LOCK_TIMEOUT=1
expect "lock held for ever: exit 1" test "$status" -eq 1
expect "lock held for ever: says who holds it and how long it waited" grep -qF \
  "install-deps: the package manager is still in use by apt-get (process 4321) after 1 s; run this again when it has finished" <<<"$out"
expect "lock held for ever: apt-get not run" test -z "$log"

# apt-get update fails because a program took the lock just before it ran:
# waited for, and run again.
echo 0 >"$work/held"
echo 1 >"$work/sudo-fails"
touch "$work/take-lock"
run_sudo
expect "lock taken before update: exit 0" test "$status" -eq 0
expect "lock taken before update: update again, then install" test "$log" = "$update_line
$update_line
$install_line"
rm "$work/take-lock"

# apt-get fails with no lock held: its status, nothing run again.
echo 1 >"$work/sudo-fails"
run_sudo
expect "apt-get fails: its exit status" test "$status" -eq 100
expect "apt-get fails: not run again, nothing installed" test "$log" = "$update_line"

status=0
PATH=$work/bin VELK_LOCK_TIMEOUT=soon "$bash" "$script" "$work/missing.txt" >/dev/null 2>&1 || status=$?
expect "VELK_LOCK_TIMEOUT not a number: exit 2" test "$status" -eq 2

# An unknown list.
status=0
PATH=$work/bin "$bash" "$script" no-such-list >/dev/null 2>&1 || status=$?
expect "unknown list: exit 2" test "$status" -eq 2

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
