#!/bin/sh
# Installs this portable VELK for you alone, without root:
#
#   ./install.sh [--prefix DIR]
#
# It copies this folder to ~/.local/lib/velk, links velk and velk-cli into
# ~/.local/bin, and puts the menu entry, the icons, the man pages and the
# shell completions under ~/.local/share ($XDG_DATA_HOME when it is set).
# With --prefix DIR everything goes under DIR instead (DIR/lib/velk, DIR/bin,
# DIR/share). What it puts outside the copied folder is listed in
# lib/velk/installed-files, and uninstall.sh removes exactly that. Installing
# again, a newer version or the same, replaces the earlier install.
set -eu
src=$(cd "$(dirname "$0")" && pwd -P)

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
  mkdir -p "$prefix"
  prefix=$(cd "$prefix" && pwd -P)
  bindir=$prefix/bin app=$prefix/lib/velk share=$prefix/share
else
  [ -n "${HOME:-}" ] || { echo "install: HOME is not set" >&2; exit 1; }
  bindir=$HOME/.local/bin app=$HOME/.local/lib/velk share=${XDG_DATA_HOME:-$HOME/.local/share}
fi

# A program of another install in the way is left alone: stop before any
# change.
for program in velk velk-cli; do
  if [ -e "$bindir/$program" ] && [ ! -L "$bindir/$program" ]; then
    echo "install: $bindir/$program is a program of another install, not a link; remove it and run this again" >&2
    exit 1
  fi
done

# The files an earlier install put outside its folder go first (a newer
# version may lay out other files).
if [ -f "$app/installed-files" ]; then
  while IFS= read -r f; do
    [ -n "$f" ] && rm -f "$f"
  done <"$app/installed-files"
fi

# The folder itself: a full copy beside the old one, then put in its place.
if [ "$src" != "$(cd "$app" 2>/dev/null && pwd -P || true)" ]; then
  mkdir -p "$(dirname "$app")"
  rm -rf "$app.new" "$app.old"
  cp -a "$src" "$app.new"
  [ -e "$app" ] && mv "$app" "$app.old"
  mv "$app.new" "$app"
  rm -rf "$app.old"
fi

manifest=$app/installed-files
: >"$manifest.new"
put() {  # put SOURCE TARGET: copies a file of the folder, notes the target
  mkdir -p "$(dirname "$2")"
  rm -f "$2"
  cp "$1" "$2"
  echo "$2" >>"$manifest.new"
}

mkdir -p "$bindir"
for program in velk velk-cli; do
  ln -sfn "$app/bin/$program" "$bindir/$program"
  echo "$bindir/$program" >>"$manifest.new"
done

# The menu entry starts the program by its link. A path with characters the
# entry would have to escape keeps the plain name, found through PATH.
desktop=org.velk.velk.desktop
exec_path=$bindir/velk
case $exec_path in
  *[!A-Za-z0-9/._+,=:@\ -]*) exec_path=velk ;;
  *\ *) exec_path="\"$exec_path\"" ;;
esac
mkdir -p "$share/applications"
rm -f "$share/applications/$desktop"
sed "s|^Exec=velk |Exec=$exec_path |" "$app/share/applications/$desktop" \
  >"$share/applications/$desktop"
echo "$share/applications/$desktop" >>"$manifest.new"

# Icons, the AppStream file, man pages and completions: whatever the folder
# holds of them, at the same place under share/.
(cd "$app/share" && find icons metainfo man bash-completion zsh fish -type f 2>/dev/null) |
  while IFS= read -r f; do put "$app/share/$f" "$share/$f"; done
mv "$manifest.new" "$manifest"

# Icon caches notice the new icons. (The menu entry names no file types,
# so there is no MIME cache to update.)
[ -d "$share/icons/hicolor" ] && touch "$share/icons/hicolor" 2>/dev/null || true

echo "VELK is installed: $bindir/velk (the menu entry VELK) and $bindir/velk-cli."
echo "Remove it with: $app/uninstall.sh"
case ":${PATH:-}:" in
  *":$bindir:"*) ;;
  *) echo "Note: $bindir is not on your PATH; add it to start velk and velk-cli by name." ;;
esac
if [ -d "$share/zsh/vendor-completions" ]; then
  echo "zsh: add  fpath+=($share/zsh/vendor-completions)  to ~/.zshrc before compinit for velk-cli's completion."
fi
