#!/bin/sh
# Removes what install.sh installed:
#
#   ./uninstall.sh [--prefix DIR]
#
# the files it listed in lib/velk/installed-files (links, menu entry, icons,
# man pages, completions), then the folder ~/.local/lib/velk (DIR/lib/velk
# with --prefix). It may run from that folder itself. The history of lists
# that VELK keeps, and the games, are not touched.
set -eu
here=$(cd "$(dirname "$0")" && pwd -P)

usage() { echo "usage: $0 [--prefix DIR]" >&2; exit 2; }
prefix=
while [ $# -gt 0 ]; do
  case $1 in
    --prefix) [ $# -ge 2 ] || usage; prefix=$2; shift 2 ;;
    --prefix=*) prefix=${1#--prefix=}; shift ;;
    -h|--help) sed -n '2,/^set -eu/{/^set -eu/d;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
    *) usage ;;
  esac
done
if [ -n "$prefix" ]; then
  app=$(cd "$prefix" 2>/dev/null && pwd -P || echo "$prefix")/lib/velk
elif [ -f "$here/installed-files" ]; then
  app=$here
else
  [ -n "${HOME:-}" ] || { echo "uninstall: HOME is not set" >&2; exit 1; }
  app=$HOME/.local/lib/velk
fi
if [ ! -f "$app/installed-files" ]; then
  echo "uninstall: VELK is not installed in $app (no installed-files there)" >&2
  exit 1
fi

while IFS= read -r f; do
  [ -n "$f" ] && rm -f "$f"
done <"$app/installed-files"
rm -rf "$app"
echo "VELK is removed."
