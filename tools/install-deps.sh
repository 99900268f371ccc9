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

echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
# Through env: sudo does not pass the caller's environment on.
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
