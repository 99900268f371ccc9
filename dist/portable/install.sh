#!/bin/sh
# Installs this portable VELK for you alone, without root:
#
#   ./install.sh [--prefix DIR]
#
# It copies this folder's files to ~/.local/lib/velk, links velk and
# velk-cli into ~/.local/bin, and puts the menu entry, the icons, the man
# pages and the shell completions under ~/.local/share ($XDG_DATA_HOME when
# it is set). With --prefix DIR (an absolute path) everything goes under DIR
# instead (DIR/lib/velk, DIR/bin, DIR/share).
#
# Every file, link and folder it makes is recorded, with a hash of its bytes,
# in lib/velk/installed-files; uninstall.sh removes exactly those, and only
# while they are as install.sh left them. A file or link of another program
# where install.sh would write (a velk in ~/.local/bin of another install, a
# menu entry you changed) stops it before any change, named. Installing
# again, a newer version or the same, replaces the files of the earlier
# install only: what else you keep in those folders stays.
set -eu
here=$(cd "$(dirname "$0")" && pwd -P)
# shellcheck source=dist/portable/options.sh
. "$here/options.sh"
# shellcheck source=dist/portable/records.sh
. "$here/records.sh"
velk_options install.sh "$@"
velk_places install
desktop=org.velk.velk.desktop
records=$app/installed-files

# ---- this folder ------------------------------------------------------------------
if [ -d "$app" ] && [ "$(cd "$app" && pwd -P)" = "$here" ]; then
  printf '%s\n' "install: this is the installed folder itself ($app); run the install.sh of the unpacked archive" >&2
  exit 1
fi
case $app/ in
  "$here"/*) printf '%s\n' "install: $app is inside this folder; install elsewhere" >&2; exit 1 ;;
esac
# The lists below hold one path a line.
case $here in
  *[[:cntrl:]]*)
    printf '%s\n' "install: the path of this folder holds a control character: $(velk_shown "$here"); move it" >&2
    exit 1 ;;
esac
bad=$(cd "$here" && find . \( -name '*[[:cntrl:]]*' -o -name '*\\*' \) | head -n1)
if [ -n "$bad" ]; then
  printf '%s\n' "install: a name in this folder holds a control character or a backslash: $(velk_shown "${bad#./}")" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-install.XXXXXX")
trap 'rm -f "$work"/*; rmdir "$work"' EXIT
trap 'exit 1' HUP INT TERM

# ---- what an earlier install wrote ---------------------------------------------
: >"$work/old"
if [ -e "$records" ] || [ -L "$records" ]; then
  if [ -L "$records" ] || [ ! -f "$records" ]; then
    printf '%s\n' "install: $records is not a file of VELK's; move it away, then run this again" >&2
    exit 1
  fi
  if ! velk_check_records install "$records"; then
    printf '%s\n' "install: nothing was changed; remove that install first (its uninstall.sh), then run this again" >&2
    exit 1
  fi
  cp "$records" "$work/old"
fi

# ---- what this install writes ------------------------------------------------------
# new holds the record of each file and link to write; from, line for line
# beside it, what it is made of: the file to copy, or where the link points.
: >"$work/new"
: >"$work/from"
plan() {  # plan KIND HASH TARGET FROM
  printf '%s %s %s\n' "$1" "$2" "$3" >>"$work/new"
  printf '%s\n' "$4" >>"$work/from"
}

# The folder's files, hashed in one go. Icons, the AppStream file, man pages
# and completions go under share/ too, at the same place.
if ! (cd "$here" && find . -type f ! -path ./installed-files -print0 | xargs -0 sha256sum --) \
     >"$work/hashes"; then
  printf '%s\n' "install: the files of $here cannot all be read" >&2
  exit 1
fi
while IFS= read -r line; do
  hash=${line%%  *}
  rel=${line#*  ./}
  plan file "$hash" "$app/$rel" "$here/$rel"
  case $rel in
    share/icons/* | share/metainfo/* | share/man/* | share/bash-completion/* | share/zsh/* | share/fish/*)
      plan file "$hash" "$share/${rel#share/}" "$here/$rel" ;;
  esac
done <"$work/hashes"
(cd "$here" && find . -type l) >"$work/links"
while IFS= read -r rel; do
  rel=${rel#./}
  to=$(readlink "$here/$rel")
  case $to in *[[:cntrl:]]*) printf '%s\n' "install: the link $rel points at a name with a control character" >&2; exit 1 ;; esac
  plan link "$(velk_hash_text "$to")" "$app/$rel" "$to"
done <"$work/links"
for program in velk velk-cli; do
  plan link "$(velk_hash_text "$app/bin/$program")" "$bindir/$program" "$app/bin/$program"
done

# The menu entry starts the program by its link. A path with characters the
# entry would have to escape keeps the plain name, found through PATH.
exec_path=$bindir/velk
case $exec_path in
  *[!A-Za-z0-9/._+,=:@\ -]*) exec_path=velk ;;
  *\ *) exec_path="\"$exec_path\"" ;;
esac
sed "s|^Exec=velk |Exec=$exec_path |" "$here/share/applications/$desktop" >"$work/desktop"
plan file "$(velk_hash_file "$work/desktop")" "$share/applications/$desktop" "$work/desktop"

# ---- what is in the way ----------------------------------------------------------
# need_dir DIR: notes DIR and each folder above it that is missing, to be
# made; anything else than a folder where one must be is in the way.
need_dir() {
  d=$1
  while [ -n "$d" ] && [ "$d" != "${last_needed:-}" ] && [ ! -d "$d" ]; do
    if [ -e "$d" ] || [ -L "$d" ]; then printf '%s\n' "$d" >>"$work/conflicts"; fi
    printf 'dir - %s\n' "$d" >>"$work/dirs"
    d=${d%/*}
  done
  last_needed=$1
}
: >"$work/dirs"
: >"$work/conflicts"
velk_path_of "$work/new" >"$work/targets"
while IFS= read -r t; do need_dir "${t%/*}"; done <"$work/targets"
# What stands where this install writes must be what the earlier install
# wrote there; a folder never is.
velk_found_all "$work/targets" "$work" >"$work/found"
{ grep -vxF -f "$work/old" "$work/found" || true; grep '^dir ' "$work/found" || true; } |
  velk_path_of - >>"$work/conflicts"
if [ -s "$work/conflicts" ]; then
  LC_ALL=C sort -u "$work/conflicts" | while IFS= read -r f; do
    printf '%s\n' "install: $f is in the way: it is not as an install of VELK left it (another program's, or changed since); move it away, then run this again" >&2
  done
  printf '%s\n' "install: nothing was changed" >&2
  exit 1
fi

# ---- the writing -------------------------------------------------------------------
# The folders made, parents first: this install's and the earlier's.
{ LC_ALL=C sort -u "$work/dirs"; grep '^dir ' "$work/old" || true; } >"$work/made"

# make_dirs WHICH: makes the missing folders of made that are WHICH (app:
# the installed folder and those above it; all: every one).
make_dirs() {
  velk_path_of "$work/made" | LC_ALL=C sort -u | while IFS= read -r d; do
    if [ "$1" = app ]; then case $app/ in "$d"/*) ;; *) continue ;; esac; fi
    [ -d "$d" ] || mkdir "$d"
  done
}

# write_records LIST...: installed-files, from the lists of records, each
# record once, put in place by a rename.
write_records() {
  LC_ALL=C sort -u "$@" >"$work/records"
  tmp=$(mktemp "$app/.installed-files.XXXXXX")
  cp "$work/records" "$tmp"
  chmod 644 "$tmp"
  mv -f "$tmp" "$records"
}

# Before any file is written, the record names both what the earlier
# install wrote and what this one writes: an install stopped halfway is
# still undone by uninstall.sh, or finished by the next install.
make_dirs app
write_records "$work/old" "$work/new" "$work/made"
make_dirs all

# put_one KIND FROM TARGET: writes TARGET beside itself and renames it into
# place (a link standing there is replaced, not written through).
put_one() {
  tmp=$(mktemp "${3%/*}/.${3##*/}.XXXXXX")
  if { if [ "$1" = link ]; then ln -sf "$2" "$tmp"; else cp -p "$2" "$tmp"; fi; } &&
     mv -f "$tmp" "$3"; then
    return 0
  fi
  rm -f "$tmp"
  printf '%s\n' "install: could not write $3; run this again once the cause is mended" >&2
  exit 1
}
while IFS= read -r rec && IFS= read -r from <&3; do
  target=${rec#* }
  target=${target#* }
  put_one "${rec%% *}" "$from" "$target"
done <"$work/new" 3<"$work/from"

# The files of the earlier install that this one does not write (a newer
# version may lay out other files) go, while they are as that install left
# them; then the folders made that are left empty.
velk_record_paths 'file|link' "$work/new" >"$work/new-paths"
velk_record_paths 'file|link' "$work/old" | LC_ALL=C comm -23 - "$work/new-paths" >"$work/gone"
velk_found_all "$work/gone" "$work" >"$work/found"
{ grep -xF -f "$work/old" "$work/found" || true; } | velk_path_of - | tr '\n' '\0' | xargs -0 rm -f --
{ grep -vxF -f "$work/old" "$work/found" || true; } | velk_path_of - | while IFS= read -r f; do
  printf '%s\n' "install: kept $f, a file of the earlier install that was changed since"
done
velk_path_of "$work/made" | LC_ALL=C sort -ru | while IFS= read -r d; do
  if [ -d "$d" ] && [ ! -L "$d" ]; then rmdir "$d" 2>/dev/null || true; fi
done
velk_path_of "$work/made" | while IFS= read -r d; do
  if [ -d "$d" ]; then printf 'dir - %s\n' "$d"; fi
done >"$work/kept-dirs"

# The files written reach the disk before the record names only them.
tr '\n' '\0' <"$work/new-paths" | xargs -0 sync -- 2>/dev/null || sync
write_records "$work/new" "$work/kept-dirs"

# Icon caches notice the new icons. (The menu entry names no file types,
# so there is no MIME cache to update.)
if [ -d "$share/icons/hicolor" ]; then touch "$share/icons/hicolor" 2>/dev/null || true; fi

printf '%s\n' "VELK is installed: $bindir/velk (the menu entry VELK) and $bindir/velk-cli."
printf '%s\n' "Remove it with: $app/uninstall.sh"
case ":${PATH:-}:" in
  *":$bindir:"*) ;;
  *) printf '%s\n' "Note: $bindir is not on your PATH; add it to start velk and velk-cli by name." ;;
esac
if [ -d "$share/zsh/vendor-completions" ]; then
  printf '%s\n' "zsh: add  fpath+=($share/zsh/vendor-completions)  to ~/.zshrc before compinit for velk-cli's completion."
fi
