#!/bin/sh
# Removes what install.sh installed:
#
#   ./uninstall.sh [--prefix DIR]
#
# It removes each file and link that lib/velk/installed-files records while
# it is still as install.sh wrote it (the same bytes, the same target), then
# each folder install.sh made that is left empty; ~/.local/lib/velk
# (DIR/lib/velk with --prefix) is the installed folder. What was changed
# since, or put in place of VELK's, and the folders that hold it, stay and
# are named. It may run from the installed folder itself. The history of
# lists that VELK keeps, and the games, are not touched.
set -eu
here=$(cd "$(dirname "$0")" && pwd -P)
if [ ! -f "$here/options.sh" ] || [ ! -f "$here/records.sh" ]; then
  printf '%s\n' "uninstall: options.sh and records.sh belong beside $0; run the uninstall.sh of the installed folder" >&2
  exit 1
fi
# shellcheck source=dist/portable/options.sh
. "$here/options.sh"
# shellcheck source=dist/portable/records.sh
. "$here/records.sh"
velk_options uninstall.sh "$@"
if [ "$prefix_given" -eq 0 ] && [ -f "$here/installed-files" ]; then
  app=$here
else
  velk_places uninstall
fi
records=$app/installed-files
if [ ! -f "$records" ] || [ -L "$records" ]; then
  printf '%s\n' "uninstall: VELK is not installed in $app (no installed-files there)" >&2
  exit 1
fi
if ! velk_check_records uninstall "$records"; then
  printf '%s\n' "uninstall: nothing was removed" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-uninstall.XXXXXX")
trap 'rm -f "$work"/*; rmdir "$work"' EXIT
trap 'exit 1' HUP INT TERM
nl='
'
kept=$nl

# The files and links: those as install.sh wrote them go, the others stay.
velk_record_paths 'file|link' "$records" >"$work/files"
velk_record_paths dir "$records" | LC_ALL=C sort -r >"$work/dirs"
velk_found_all "$work/files" "$work" >"$work/found"
{ grep -xF -f "$records" "$work/found" || true; } | velk_path_of - | tr '\n' '\0' | xargs -0 rm -f --
{ grep -vxF -f "$records" "$work/found" || true; } | velk_path_of - | LC_ALL=C sort >"$work/kept"
while IFS= read -r f; do
  printf '%s\n' "uninstall: kept $f: it is not as VELK installed it (changed since, or another program's)"
  kept=$kept$f$nl
done <"$work/kept"
rm -f "$records"

# The folders, deepest first: a folder is empty once those below it are
# gone. A folder is named only when what keeps it is not named already.
while IFS= read -r d; do
  [ -n "$d" ] || continue
  [ -e "$d" ] || [ -L "$d" ] || continue
  if [ -L "$d" ] || [ ! -d "$d" ]; then
    printf '%s\n' "uninstall: kept $d: it is not the folder VELK made"
    kept=$kept$d/$nl
    continue
  fi
  rmdir "$d" 2>/dev/null && continue
  case $kept in
    *"$nl$d/"*) ;;
    *) printf '%s\n' "uninstall: kept $d: it holds files VELK did not install" ;;
  esac
  kept=$kept$d/$nl
done <"$work/dirs"

if [ "$kept" = "$nl" ]; then
  echo "VELK is removed."
else
  echo "VELK is removed; what is named above was kept."
fi
