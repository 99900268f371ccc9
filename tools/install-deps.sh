#!/usr/bin/env bash
# Installs the Debian packages a task needs when some are missing.
#
#   bash tools/install-deps.sh run|test|bench|package ...
#   bash tools/install-deps.sh          every list
#
# Each name is a list in tools/packages/NAME.txt (a path to a list file works
# too): one package a line, "#" comments, and "@OTHER" to take in another
# list. It asks dpkg which packages are missing and does nothing when none
# are. As root it runs apt-get update and apt-get install; as another user it
# runs them through sudo when there is one, and otherwise prints the line to
# run as root and exits with 1.
#
# While another program holds the package manager's lock (an upgrade, another
# apt-get, dpkg), it waits for it, at most VELK_LOCK_TIMEOUT seconds (300)
# in all, then fails with 1 and names the program.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

[ $# -eq 0 ] && set -- run test bench package

packages=()
seen_lists=" "
read_list() {
  local name=$1 file line
  case "$name" in
    */*) file=$name ;;
    *) file=$here/packages/$name.txt ;;
  esac
  if [ ! -f "$file" ]; then
    echo "install-deps: no package list $file" >&2
    exit 2
  fi
  case "$seen_lists" in *" $file "*) return 0 ;; esac
  seen_lists+="$file "
  while IFS= read -r line || [ -n "$line" ]; do
    line=${line%%#*}
    line=${line//[[:space:]]/}
    [ -z "$line" ] && continue
    if [ "${line:0:1}" = "@" ]; then
      read_list "${line:1}"
    else
      packages+=("$line")
    fi
  done <"$file"
}
for name in "$@"; do read_list "$name"; done

missing=()
checked=" "
for p in "${packages[@]}"; do
  case "$checked" in *" $p "*) continue ;; esac
  checked+="$p "
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

install_line="apt-get update && apt-get install -y ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo_cmd=()
elif command -v sudo >/dev/null 2>&1; then
  sudo_cmd=(sudo)
else
  echo "install-deps: these Debian packages are missing: ${missing[*]}" >&2
  echo "install-deps: there is no sudo here; run this as root, then try again:" >&2
  echo >&2
  echo "    $install_line" >&2
  echo >&2
  exit 1
fi

# ---- the package manager's lock ----------------------------------------------
# dpkg and apt take a lock on these files (fcntl); lslocks lists who holds
# which, by inode, for any user. apt-get install waits for dpkg's locks
# itself (DPkg::Lock::Timeout), apt-get update fails at once on its lists'
# lock: the script waits before each call and runs a call again that failed
# while a lock was held.
lock_timeout=${VELK_LOCK_TIMEOUT:-300}
case "$lock_timeout" in
  '' | *[!0-9]*) echo "install-deps: VELK_LOCK_TIMEOUT takes seconds, not $lock_timeout" >&2; exit 2 ;;
esac
deadline=$((SECONDS + lock_timeout))
lock_files=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock
            /var/cache/apt/archives/lock)

# The program holding one of the locks, as "apt-get (process 1234)", or
# nothing.
lock_holder() {
  local ids=" " f inode dev pid command
  for f in "${lock_files[@]}"; do
    [ -e "$f" ] && ids+="$(stat -c '%i:%Hd:%Ld' "$f" 2>/dev/null) "
  done
  command -v lslocks >/dev/null 2>&1 || return 0
  while read -r inode dev pid command; do
    case "$ids" in *" $inode:$dev "*)
      echo "$command (process $pid)"
      return 0 ;;
    esac
  done < <(lslocks --noheadings --raw --output INODE,MAJ:MIN,PID,COMMAND 2>/dev/null || true)
}

wait_for_lock() {
  local holder said=0
  while holder=$(lock_holder) && [ -n "$holder" ]; do
    if [ $said -eq 0 ]; then
      echo "install-deps: the package manager is in use by $holder; waiting for it" \
           "(at most ${lock_timeout} s)" >&2
      said=1
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "install-deps: the package manager is still in use by $holder after" \
           "${lock_timeout} s; run this again when it has finished" >&2
      exit 1
    fi
    sleep 1
  done
}

# apt_get ARGS...: apt-get as root, once the locks are free; again when it
# failed while a program held a lock, until the deadline.
apt_get() {
  local status left
  while :; do
    wait_for_lock
    left=$((deadline - SECONDS))
    [ $left -ge 1 ] || left=1
    status=0
    # Through env: sudo does not pass the caller's environment on.
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
      apt-get -o DPkg::Lock::Timeout=$left "$@" || status=$?
    [ $status -eq 0 ] && return 0
    if [ -z "$(lock_holder)" ]; then exit $status; fi
  done
}

echo "Installing: ${missing[*]}"
apt_get update -qq
apt_get install -y -qq "${missing[@]}"
